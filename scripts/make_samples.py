#!/usr/bin/env python3
"""Writes the small sample bitmaps in samples/ (run again to regenerate them)."""
import os
import struct
import sys


def file_header(header_block_len, bits_len):
    off = 14 + header_block_len
    return struct.pack('<2sIHHI', b'BM', off + bits_len, 0, 0, off)


def info_header(width, height, bit_count, compression=0, clr_used=0, size_image=0):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, bit_count, compression, size_image,
                       2835, 2835, clr_used, 0)


def stride(width, bit_count):
    return (width * (bit_count // 8) + 3) & ~3


def rows(width, height, bit_count, pixel):
    """Bottom-up rows; pixel(x, y) gets y counted from the top."""
    out = bytearray()
    pad = stride(width, bit_count) - width * (bit_count // 8)
    for mem_row in range(abs(height)):
        y = abs(height) - 1 - mem_row if height > 0 else mem_row
        for x in range(width):
            out += pixel(x, y)
        out += b'\0' * pad
    return bytes(out)


def write(path, header_block, bits):
    with open(path, 'wb') as f:
        f.write(file_header(len(header_block), len(bits)) + header_block + bits)


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    w, h = 64, 48
    # 24-bit colour ramp.
    bits = rows(w, h, 24, lambda x, y: bytes((x * 4 & 255, y * 5 & 255, (x + y) * 2 & 255)))
    write(os.path.join(out_dir, 'ramp-rgb24.bmp'), info_header(w, h, 24), bits)
    # Same picture stored top-down.
    bits = rows(w, -h, 24, lambda x, y: bytes((x * 4 & 255, y * 5 & 255, (x + y) * 2 & 255)))
    write(os.path.join(out_dir, 'ramp-rgb24-topdown.bmp'), info_header(w, -h, 24), bits)
    # 8-bit palette: a gray ramp in the table, a diagonal pattern of indices.
    table = b''.join(bytes((i, i, i, 0)) for i in range(256))
    bits = rows(w - 1, h, 8, lambda x, y: bytes(((x * 3 + y * 2) & 255,)))
    write(os.path.join(out_dir, 'gray-pal8.bmp'), info_header(w - 1, h, 8) + table, bits)
    # 16-bit 5-6-5 with bit-field masks.
    masks = struct.pack('<III', 0xF800, 0x07E0, 0x001F)

    def p565(x, y):
        r, g, b = x * 31 // (w - 1), y * 63 // (h - 1), (x ^ y) & 31
        return struct.pack('<H', (r << 11) | (g << 5) | b)
    bits = rows(w - 3, h, 16, p565)
    write(os.path.join(out_dir, 'gradient-rgb565.bmp'), info_header(w - 3, h, 16, compression=3) + masks, bits)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'samples'))
