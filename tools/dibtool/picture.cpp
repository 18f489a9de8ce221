/*
 * Converts pictures between DIB blocks, drawn rows, PNG files and one in-memory form, Picture:
 * four bytes a pixel, red, green, blue, alpha, top row first. dib_picture and rows_picture fill a
 * Picture, and decode_png reads one from a PNG after walking its chunks. encode_png packs a
 * Picture into a PNG, and picture_dib builds bottom-up DIB blocks from one. settle_channels ends
 * each of the three fillers: it sets channels to the fewest that hold the pixels, and forces alpha
 * opaque when alpha is not kept. encode_png and picture_dib then choose their output layout from
 * that field.
 */
#include "picture.h"

#include <cstring>
#include <memory>

#include "Dibdll.h"
#include "bmp_layout.h"
#include "header.h"
#include "stb_bridge.h"

namespace dibtool {

namespace {

// PNG stores its integers big-endian, most significant byte first.
std::uint32_t load_u32_be(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// A mask's value scaled to 8 bits, the top bits repeated into the low ones.
struct Field {
    // shift counts the zero bits below the mask and width counts the run of ones just above them;
    // only that lowest run is measured. For 0xF800, shift is 11 and width is 5.
    unsigned shift = 0, width = 0;
    explicit Field(std::uint32_t mask) {
        // A zero mask leaves width at 0, so take returns 0 for that channel.
        if (!mask) return;
        while (!(mask & 1u)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1u) {
            mask >>= 1;
            ++width;
        }
    }
    std::uint8_t take(std::uint32_t v) const {
        if (!width) return 0;
        // A field 32 bits wide cannot shift 1u by 32, so its mask is formed as 0u minus 1, which
        // is all ones.
        std::uint32_t x = (v >> shift) & ((width >= 32 ? 0u : (1u << width)) - 1u);
        // Fields of 8 bits or more keep their top 8 bits: a 10-bit value of 0x3FF becomes 0xFF.
        if (width >= 8) return static_cast<std::uint8_t>(x >> (width - 8));
        std::uint32_t out = 0;
        unsigned have = 0;
        // Narrow fields are repeated until at least 8 bits are filled, then the excess is shifted
        // off. A 5-bit 31 gives 0x3FF over 10 bits, then 0xFF after dropping 2. A 5-bit 16 gives
        // 0x210, then 132.
        for (; have < 8; have += width) out = (out << width) | x;
        return static_cast<std::uint8_t>(out >> (have - 8));
    }
};

void settle_channels(Picture* p, bool alpha) {
    bool gray = true, opaque = true;
    // One pass decides both facts. The picture is gray only when red, green and blue match in
    // every pixel, and opaque only when every alpha is 0xFF. An empty picture counts as both gray
    // and opaque.
    for (std::size_t i = 0; i < p->rgba.size(); i += 4) {
        const std::uint8_t* q = &p->rgba[i];
        gray = gray && q[0] == q[1] && q[1] == q[2];
        opaque = opaque && q[3] == 0xFF;
    }
    // Alpha survives only when the caller keeps it and some pixel uses it. Otherwise every alpha
    // byte is rewritten to 0xFF.
    if (alpha && !opaque)
        p->channels = Channels::Rgba;
    else
        p->channels = gray ? Channels::Gray : Channels::Rgb;
    if (!alpha || opaque)
        for (std::size_t i = 3; i < p->rgba.size(); i += 4) p->rgba[i] = 0xFF;
}

bool size_ok(std::int64_t w, std::uint64_t h, std::string* why) {
    // A zero or negative width, or a zero height, is refused. The product is formed in 64 bits
    // before it is compared with kMaxPixels.
    if (w <= 0 || h == 0) {
        *why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " has no pixels";
        return false;
    }
    if (static_cast<std::uint64_t>(w) * h > kMaxPixels) {
        *why = "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " is above 2^28 pixels";
        return false;
    }
    return true;
}

}  // namespace

bool dib_picture(const std::uint8_t* header, std::size_t headerBytes, const std::uint8_t* bits, std::size_t bitsBytes,
                 Picture* out, std::string* why) {
    HeaderFacts h;
    // read_header supplies what the code below uses: bit depth, compression, masks, colour table
    // position and row geometry.
    if (!read_header({header, headerBytes}, &h, why)) return false;
    const unsigned d = h.bitCount;
    if (d != 1 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) {
        *why = "pixels of " + std::to_string(d) + " bits are none a picture has";
        return false;
    }
    // Compression 0 is accepted with any listed depth. The bit-field codes 3 and 6 are accepted
    // only with 16 or 32 bits, where the masks decide the channels. Every other code is refused.
    const bool fields = h.compression == 3 || h.compression == 6;
    if (!(h.compression == 0 || (fields && (d == 16 || d == 32)))) {
        *why = "its pixels are compressed (" + h.compressionName() + "); paint it to get them as a picture";
        return false;
    }
    const std::uint64_t rows = h.rows();
    if (!size_ok(h.width, rows, why)) return false;
    const std::uint64_t stride = h.stride();
    // Once this passes, all rows of stride bytes lie inside bits, so the pixel loop reads no
    // further than bitsBytes.
    if (stride * rows > bitsBytes) {
        *why = "the file holds " + std::to_string(bitsBytes) + " bytes of pixels, fewer than the " +
               std::to_string(rows) + " rows of " + std::to_string(stride) + " bytes its header describes";
        return false;
    }
    // The colour table; entries the block does not hold are black.
    std::uint8_t table[256][4] = {};
    // Entries are stored blue, green, red and are reversed here; entryBytes steps through the
    // table whatever each entry's size. The 256 slots cover every index an 8-bit pixel can hold,
    // and an entry the block does not store stays zero.
    for (std::uint64_t i = 0; i < h.entriesStored && i < 256; ++i) {
        const std::uint8_t* e = header + h.tableOffset + h.entryBytes * i;
        table[i][0] = e[2], table[i][1] = e[1], table[i][2] = e[0], table[i][3] = 0xFF;
    }
    const Field r(h.masks[0]), g(h.masks[1]), b(h.masks[2]), a(h.masks[3]);
    const std::int64_t w = h.width;
    out->width = static_cast<std::int32_t>(w);
    out->height = static_cast<std::int32_t>(rows);
    out->rgba.assign(static_cast<std::size_t>(static_cast<std::uint64_t>(w) * rows * 4), 0);
    for (std::uint64_t y = 0; y < rows; ++y) {
        // Bottom-up files keep the picture's top row last, so output row y reads file row rows-1-y
        // unless topDown is set.
        const std::uint8_t* row = bits + stride * (h.topDown() ? y : rows - 1 - y);
        std::uint8_t* o = &out->rgba[static_cast<std::size_t>(y * static_cast<std::uint64_t>(w) * 4)];
        for (std::int64_t x = 0; x < w; ++x, o += 4) {
            if (d <= 8) {
                // Pixels below 8 bits are packed leftmost in the high bits. With 4 bits, x 3 is
                // bit 12 in byte 1, shifted by 8-4-4 = 0: the low nibble. With 1 bit, x 0 is
                // shifted by 7.
                const auto bit = static_cast<std::uint64_t>(x) * d;
                const unsigned idx = (row[bit / 8] >> (8 - d - bit % 8)) & ((1u << d) - 1);
                // Only the three colour bytes come from the table; indexed pixels are always
                // opaque.
                std::memcpy(o, table[idx], 3);
                o[3] = 0xFF;
            } else if (d == 24) {
                const std::uint8_t* q = row + 3 * x;
                // 24-bit pixels are stored blue, green, red and are reversed here.
                o[0] = q[2], o[1] = q[1], o[2] = q[0], o[3] = 0xFF;
            } else {
                // 16 and 32-bit values are read little-endian and split by the Fields built from
                // the masks. Without an alpha mask the pixel is opaque.
                const std::uint32_t v = d == 16 ? bmp::load_u16(row + 2 * x) : bmp::load_u32(row + 4 * x);
                o[0] = r.take(v), o[1] = g.take(v), o[2] = b.take(v);
                o[3] = h.masks[3] ? a.take(v) : 0xFF;
            }
        }
    }
    // Alpha is kept only when the header has an alpha mask.
    settle_channels(out, h.masks[3] != 0);
    return true;
}

Picture rows_picture(const toolio::PictureRows& rows, bool alpha) {
    Picture p;
    p.width = rows.width;
    p.height = rows.height;
    p.rgba.resize(static_cast<std::size_t>(std::uint64_t(rows.width) * std::uint64_t(rows.height) * 4));
    for (std::int32_t y = 0; y < rows.height; ++y) {
        // pitch is signed and multiplied as ptrdiff_t, so successive rows may lie at lower
        // addresses as well as higher ones.
        const std::uint8_t* in = rows.top + static_cast<std::ptrdiff_t>(y) * rows.pitch;
        std::uint8_t* o = &p.rgba[static_cast<std::size_t>(std::uint64_t(y) * std::uint64_t(rows.width) * 4)];
        for (std::int32_t x = 0; x < rows.width; ++x, o += 4) {
            // 8-bit rows are gray levels, copied into all three channels. Any other depth is read
            // as 32-bit blue, green, red, alpha.
            if (rows.bitsPerPixel == 8) {
                o[0] = o[1] = o[2] = in[x];
                o[3] = 0xFF;
            } else {
                const std::uint8_t* q = in + 4 * x;
                o[0] = q[2], o[1] = q[1], o[2] = q[0], o[3] = q[3];
            }
        }
    }
    settle_channels(&p, alpha);
    return p;
}

bool encode_png(const Picture& p, std::vector<std::uint8_t>* out, std::string* why) {
    // A negative height reaches size_ok as 0 and is refused.
    if (!size_ok(p.width, static_cast<std::uint64_t>(p.height > 0 ? p.height : 0), why)) return false;
    const int n = static_cast<int>(p.channels);
    std::vector<std::uint8_t> packed;
    const std::uint8_t* pixels = p.rgba.data();
    // Gray and RGB keep only the leading bytes of each pixel. Gray keeps red alone, which equals
    // green and blue because settle_channels picks Gray only then.
    if (n != 4) {
        packed.resize(p.rgba.size() / 4 * static_cast<std::size_t>(n));
        for (std::size_t i = 0, j = 0; i < p.rgba.size(); i += 4, j += static_cast<std::size_t>(n))
            std::memcpy(&packed[j], &p.rgba[i], static_cast<std::size_t>(n));
        pixels = packed.data();
    }
    // Packed rows carry no padding, so the stride is width times the channel count.
    if (!stb::write_png(pixels, p.width, p.height, n, p.width * n, out)) {
        *why = "the PNG writer ran out of memory";
        return false;
    }
    return true;
}

bool is_png(const std::vector<std::uint8_t>& f) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return f.size() >= 8 && std::memcmp(f.data(), kSignature, 8) == 0;
}

bool decode_png(const std::vector<std::uint8_t>& file, Picture* out, std::string* why) {
    if (!is_png(file)) {
        *why = "not a PNG file (no PNG signature)";
        return false;
    }
    // Deflate packs at most 1032 bytes into one: a picture whose rows need
    // more than that many times the file cannot be in it, and is refused
    // before the reader allocates for it.
    if (file.size() >= 33 && std::memcmp(&file[12], "IHDR", 4) == 0) {
        // Files of at least 33 bytes hold the signature and a whole IHDR chunk. Width and height
        // sit at offsets 16 and 20, bit depth and colour type at 24 and 25.
        const std::uint64_t w = load_u32_be(&file[16]), h = load_u32_be(&file[20]);
        const unsigned depth = file[24], type = file[25];
        // Colour type 2 has three samples, 4 has two and 6 has four; every other type is counted
        // as one.
        const unsigned samples = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
        // Bytes a row, rounded up, plus one filter byte. A 16384 x 16384 RGBA picture at depth 8
        // needs 65537 bytes a row and 1073758208 in all, so a file below 1040463 bytes claiming it
        // is refused. Larger sides are left to the reader.
        const std::uint64_t row = (w * samples * depth + 7) / 8 + 1;
        if (w && h && w <= 16384 && h <= 16384 && row * h > 1032 * std::uint64_t{file.size()} + 1024) {
            *why = "not a PNG file this tool reads: the file ends before its picture does";
            return false;
        }
    }
    // The chunks, walked before the reader sees them. An IDAT chunk of
    // length 0 is legal and holds nothing, but the reader would copy its
    // nothing through a null pointer: such chunks are left out.
    std::vector<std::uint8_t> cleaned;
    // input points at file unless a chunk is dropped; it then moves to cleaned.
    const std::vector<std::uint8_t>* input = &file;
    std::size_t kept = 0;  // bytes of `file` up to here are in `cleaned`
    bool dropped = false;
    const auto from = [&](std::size_t k) { return file.begin() + static_cast<std::ptrdiff_t>(k); };
    // Chunks start after the 8-byte signature. Each has 12 bytes of length, type and CRC around
    // its data.
    std::size_t at = 8;
    for (; at + 12 <= file.size();) {
        // The loop condition keeps at + 12 within the file, so the subtraction in the next test
        // cannot wrap.
        const std::uint64_t length = load_u32_be(&file[at]);
        // A chunk longer than the rest of the file: cut short. The reader
        // would first allocate what the chunk claims (up to 2 GiB).
        if (length > file.size() - at - 12) {
            *why = "not a PNG file this tool reads: the file ends before its picture does";
            return false;
        }
        // At IEND, at jumps to the end, so the partial-chunk test passes. Any bytes after IEND are
        // neither walked nor removed.
        if (std::memcmp(&file[at + 4], "IEND", 4) == 0) {
            at = file.size();
            break;
        }
        if (length == 0 && std::memcmp(&file[at + 4], "IDAT", 4) == 0) {
            // Everything since the last dropped chunk is copied. Then kept moves past this chunk's
            // 12 bytes, and the tail is appended after the walk.
            cleaned.insert(cleaned.end(), from(kept), from(at));
            kept = at + 12;
            dropped = true;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    // A piece of a chunk at the end: the reader would take whatever it
    // finds there for a length and skip that far.
    if (at != file.size()) {
        *why = "not a PNG file this tool reads: the file ends before its picture does";
        return false;
    }
    if (dropped) {
        cleaned.insert(cleaned.end(), from(kept), file.end());
        input = &cleaned;
    }
    int w = 0, h = 0, n = 0;
    const char* reason = "";
    // reason stays empty unless the reader sets it. The copy below takes w*h*4 bytes from px, and
    // n is treated as a channel count, where 2 and 4 mean the file has alpha.
    std::uint8_t* px = stb::read_png(input->data(), input->size(), &w, &h, &n, &reason);
    if (!px) {
        // The reader's short codes, in words where they are common.
        const std::string code = reason;
        const std::string words = code == "outofdata"   ? "the file ends before its picture does"
                                  : code == "too large" ? "larger than 16384 pixels a side"
                                  : code == "outofmem"  ? "no memory for its picture"
                                                        : "damaged (" + code + ")";
        *why = "not a PNG file this tool reads: " + words;
        return false;
    }
    // The reader's buffer is freed through stb::free_png on every return below.
    std::unique_ptr<std::uint8_t, void (*)(std::uint8_t*)> hold(px, stb::free_png);
    if (!size_ok(w, static_cast<std::uint64_t>(h), why)) return false;
    out->width = w;
    out->height = h;
    out->rgba.assign(px, px + static_cast<std::size_t>(std::uint64_t(w) * std::uint64_t(h) * 4));
    // Gray-with-alpha and RGBA files keep their alpha when some pixel is not opaque.
    settle_channels(out, n == 2 || n == 4);
    return true;
}

bool picture_dib(const Picture& p, unsigned char** header, unsigned char** bits) {
    namespace ih = bmp::info_header;
    // Gray becomes 8 bits with a palette, RGB becomes 24 bits and RGBA becomes 32.
    const unsigned depth = p.channels == Channels::Gray ? 8 : p.channels == Channels::Rgb ? 24 : 32;
    const std::uint64_t stride = bmp::row_stride(static_cast<std::uint64_t>(p.width), depth);
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(p.height);
    // 32 bits carry alpha: a 108-byte header with bit fields says where,
    // which every reader of the format (GDI included) understands.
    constexpr std::uint64_t kV4 = 108;
    // 8-bit DIBs carry 1024 palette bytes, 256 entries of 4, after the info header. 24-bit DIBs
    // carry the info header alone.
    const std::uint64_t headerBytes = depth == 32 ? kV4 : ih::kLength + (depth == 8 ? 1024 : 0);
    if (bytes > bmp::kMaxImageBytes) return false;
    unsigned char* hb = DibAlloc(static_cast<DWORD>(headerBytes));
    unsigned char* bb = DibAlloc(static_cast<DWORD>(bytes));
    // Both blocks are released when either allocation fails, and the outputs are left unset.
    if (!hb || !bb) {
        DibFree(hb);
        DibFree(bb);
        return false;
    }
    // Zeroing leaves every header field not set below at 0, including compression for 8 and 24
    // bits. It also fills each row's padding.
    std::memset(hb, 0, static_cast<std::size_t>(headerBytes));
    std::memset(bb, 0, static_cast<std::size_t>(bytes));
    bmp::store_u32(hb + ih::kSize, static_cast<std::uint32_t>(depth == 32 ? kV4 : ih::kLength));
    if (depth == 32) {
        bmp::store_u32(hb + ih::kCompression, static_cast<std::uint32_t>(bmp::Compression::BitFields));
        // The masks place red, green, blue and alpha in bytes 2, 1, 0 and 3 of each little-endian
        // pixel, the byte order the row loop writes.
        const std::uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
        for (unsigned i = 0; i < 4; ++i) bmp::store_u32(hb + ih::kMasks + 4 * i, masks[i]);
        bmp::store_u32(hb + ih::kMasks + 16, 0x73524742u);  // 'sRGB'
    }
    bmp::store_u32(hb + ih::kWidth, static_cast<std::uint32_t>(p.width));
    // A positive height makes the DIB bottom-up, which matches the row order of the loop below.
    bmp::store_u32(hb + ih::kHeight, static_cast<std::uint32_t>(p.height));
    bmp::store_u16(hb + ih::kPlanes, 1);
    bmp::store_u16(hb + ih::kBitCount, static_cast<std::uint16_t>(depth));
    bmp::store_u32(hb + ih::kSizeImage, static_cast<std::uint32_t>(bytes));
    // The gray ramp: entry i holds i in blue, green and red, with a reserved byte of 0, so each
    // pixel value is its own gray level.
    for (unsigned i = 0; depth == 8 && i < 256; ++i) hb[ih::kLength + 4 * i] = hb[ih::kLength + 4 * i + 1] = hb[ih::kLength + 4 * i + 2] = static_cast<unsigned char>(i);
    for (std::int32_t y = 0; y < p.height; ++y) {
        // Picture row y, counted from the top, goes to DIB row height-1-y.
        unsigned char* row = bb + stride * static_cast<std::uint64_t>(p.height - 1 - y);
        const std::uint8_t* in = &p.rgba[static_cast<std::size_t>(std::uint64_t(y) * std::uint64_t(p.width) * 4)];
        for (std::int32_t x = 0; x < p.width; ++x, in += 4) {
            if (depth == 8) {
                // Gray keeps red, which equals green and blue for a picture settled as gray.
                row[x] = in[0];
            } else {
                unsigned char* o = row + static_cast<std::ptrdiff_t>(x) * (depth / 8);
                o[0] = in[2], o[1] = in[1], o[2] = in[0];
                if (depth == 32) o[3] = in[3];
            }
        }
    }
    *header = hb;
    *bits = bb;
    return true;
}

}  // namespace dibtool
