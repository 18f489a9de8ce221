#!/usr/bin/env python3
"""A reference PNG reader of our own (zlib and the PNG filters, nothing else),
to check what dibtool writes without trusting the library that wrote it.

  png_reference.py PNG BMP [X Y]
      every pixel of PNG has the colour of BMP's pixel (X + x, Y + y), picture
      coordinates from the top; alpha is compared where the PNG has it and the
      BMP has 32 bits. BMP may be a PNG too.
  png_reference.py --kind PNG KIND
      the PNG's colour type is KIND: gray, rgb or rgba.
Exit status 0 when the check holds, 1 with the first difference otherwise.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': no PNG signature')
    pos, idat, ihdr, palette = 8, b'', None, None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack('>I', data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(kind + body) & 0xFFFFFFFF != crc:
            raise ValueError(path + ': bad CRC in ' + kind.decode('latin-1'))
        if kind == b'IHDR':
            ihdr = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = body
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            break
        pos += 12 + length
    width, height, depth, ctype, _, _, interlace = ihdr
    if depth != 8 or interlace != 0 or ctype not in (0, 2, 3, 4, 6):
        raise ValueError(path + ': only 8-bit non-interlaced PNG files are read here')
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 0xFF
            elif f == 2:
                line[i] = (line[i] + b) & 0xFF
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        out = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if ctype == 0:
                out.append((px[0], px[0], px[0], None))
            elif ctype == 4:
                out.append((px[0], px[0], px[0], px[1]))
            elif ctype == 2:
                out.append((px[0], px[1], px[2], None))
            elif ctype == 3:
                e = palette[3 * px[0]:3 * px[0] + 3]
                out.append((e[0], e[1], e[2], None))
            else:
                out.append(tuple(px))
        pixels.append(out)
    kind = {0: 'gray', 2: 'rgb', 3: 'palette', 4: 'grayalpha', 6: 'rgba'}[ctype]
    return width, height, pixels, kind


def read_bmp(path):
    f = open(path, 'rb').read()
    if f[:8] == b'\x89PNG\r\n\x1a\n':
        w, h, px, _ = read_png(path)
        return w, h, px
    if f[:2] != b'BM':
        raise ValueError(path + ': no .bmp file')
    off = struct.unpack('<I', f[10:14])[0]
    size, w, h, _, bits, comp = struct.unpack('<IiiHHI', f[14:34])
    rows = abs(h)
    stride = (w * bits + 31) // 32 * 4
    table = 14 + size
    out = []
    for y in range(rows):
        at = off + stride * (y if h < 0 else rows - 1 - y)
        line = []
        for x in range(w):
            if bits == 8:
                e = table + 4 * f[at + x]
                line.append((f[e + 2], f[e + 1], f[e], None))
            elif bits == 24:
                q = at + 3 * x
                line.append((f[q + 2], f[q + 1], f[q], None))
            elif bits == 32:
                q = at + 4 * x
                line.append((f[q + 2], f[q + 1], f[q], f[q + 3]))
            elif bits == 16 and comp == 3:
                v = struct.unpack('<H', f[at + 2 * x:at + 2 * x + 2])[0]
                r, g, b = v >> 11, (v >> 5) & 0x3F, v & 0x1F
                line.append(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2), None))
            else:
                raise ValueError(path + ': a layout this checker does not read')
        out.append(line)
    return w, rows, out


def main(argv):
    if len(argv) == 4 and argv[1] == '--kind':
        kind = read_png(argv[2])[3]
        if kind != argv[3]:
            print(f'{argv[2]}: a {kind} PNG, not {argv[3]}', file=sys.stderr)
            return 1
        print(f'{argv[2]}: a {kind} PNG')
        return 0
    if len(argv) not in (3, 5):
        print(__doc__, file=sys.stderr)
        return 2
    pw, ph, png, _ = read_png(argv[1])
    bw, bh, bmp = read_bmp(argv[2])
    ox, oy = (int(argv[3]), int(argv[4])) if len(argv) == 5 else (0, 0)
    for y in range(ph):
        for x in range(pw):
            sx, sy = ox + x, oy + y
            if not (0 <= sx < bw and 0 <= sy < bh):
                print(f'{argv[1]}: pixel ({x}, {y}) maps outside {argv[2]}', file=sys.stderr)
                return 1
            a, b = png[y][x], bmp[sy][sx]
            same = a[:3] == b[:3] and (a[3] is None or b[3] is None or a[3] == b[3])
            if not same:
                print(f'{argv[1]}: pixel ({x}, {y}) is {a}, {argv[2]} has {b} at ({sx}, {sy})', file=sys.stderr)
                return 1
    print(f'{argv[1]}: {pw} x {ph} pixels as in {argv[2]}')
    return 0


if __name__ == '__main__':
    try:
        sys.exit(main(sys.argv))
    except (ValueError, OSError, zlib.error, struct.error) as e:
        print(f'png_reference: {e}', file=sys.stderr)
        sys.exit(1)
