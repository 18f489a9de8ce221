/*
 * Builds DIBs for drawing tests and compares their results. generated_dib writes an info header,
 * optional masks and a colour table into `header`, and patterned bytes into `bits`. generated_dibs
 * runs it over a fixed set of depths, bottom-up and top-down. rle_dibs hand-encodes run-length
 * data, and corpus_dib splits a BMP file at its pixel offset. SoftSurface owns a background-filled
 * buffer with a softgdi::Surface pointing into it, and first_difference compares two such 32-bit
 * buffers pixel by pixel.
 */
#include "softgdi_test_util.h"

#include <cstdio>

namespace testing_support {

// The FormatError result is dropped, so callers get the DibFormat whatever the parse reports.
bmp::DibFormat TestDib::format() const {
    bmp::DibFormat f;
    bmp::parse_format(header_block(), f);
    return f;
}

TestDib generated_dib(const DibShape& s, const std::string& name) {
    InfoHeader ih;
    ih.width = s.width;
    ih.height = s.height;
    ih.bitCount = s.bitCount;
    ih.compression = s.compression;
    ih.clrUsed = s.clrUsed;
    TestDib d;
    d.name = name;
    d.header = ih.bytes();
    // Three masks follow the 40-byte header only for compression 3, and they come before any
    // colour table.
    if (s.compression == 3)
        for (std::uint32_t m : s.masks) put32(d.header, d.header.size(), m);
    if (s.bitCount <= 8) {
        // Entries are 4 bytes each, and clrUsed 0 means the full 2^bitCount: 4 bits with clrUsed 0
        // gives 16 entries (64 bytes), while clrUsed 5 gives 20 bytes.
        const std::uint32_t n = s.clrUsed ? s.clrUsed : (1u << s.bitCount);
        const Bytes colours = pattern(n * 4, s.seed + 100);
        d.header.insert(d.header.end(), colours.begin(), colours.end());
    }
    // Rows pad to whole 32-bit words. Width 13 at 24 bits is 312 bits, which rounds to 10 words,
    // or 40 bytes; the 64-bit product keeps wide shapes from overflowing.
    const std::uint64_t stride = (static_cast<std::uint64_t>(s.width) * s.bitCount + 31) / 32 * 4;
    // A negative, top-down height stores as many rows as its positive twin.
    const std::uint64_t rows = s.height < 0 ? -static_cast<std::int64_t>(s.height) : s.height;
    d.bits = pattern(static_cast<std::size_t>(stride * rows), s.seed);
    return d;
}

std::vector<TestDib> generated_dibs() {
    struct Case {
        const char* name;
        DibShape shape;
    };
    // Fields run bitCount, compression, width, height, clrUsed, masks, seed. Odd widths leave
    // padding at row ends: 13 pixels at 1 bit fill 2 bytes of a 4-byte row.
    const Case cases[] = {
        {"1bpp", {1, 0, 13, 7, 0, {}, 1}},
        {"1bpp-clrused1", {1, 0, 19, 5, 1, {}, 2}},
        {"4bpp", {4, 0, 13, 7, 0, {}, 3}},
        {"4bpp-clrused5", {4, 0, 9, 6, 5, {}, 4}},
        {"8bpp", {8, 0, 13, 7, 0, {}, 5}},
        {"8bpp-clrused20", {8, 0, 11, 9, 20, {}, 6}},
        {"16bpp-555", {16, 0, 13, 7, 0, {}, 7}},
        {"16bpp-565", {16, 3, 13, 7, 0, {0xF800, 0x07E0, 0x001F}, 8}},
        {"16bpp-444", {16, 3, 10, 6, 0, {0x0F00, 0x00F0, 0x000F}, 9}},
        {"16bpp-bgr565", {16, 3, 10, 6, 0, {0x001F, 0x07E0, 0xF800}, 10}},
        {"24bpp", {24, 0, 13, 7, 0, {}, 11}},
        {"32bpp", {32, 0, 13, 7, 0, {}, 12}},
        {"32bpp-bitfields-888", {32, 3, 13, 7, 0, {0xFF0000, 0x00FF00, 0x0000FF}, 13}},
        {"32bpp-bitfields-10-10-10", {32, 3, 9, 5, 0, {0x3FF00000, 0x000FFC00, 0x000003FF}, 14}},
    };
    std::vector<TestDib> out;
    // Each case yields two DIBs, as given and with height negated, so 14 cases give 28.
    for (const Case& c : cases) {
        out.push_back(generated_dib(c.shape, c.name));
        DibShape td = c.shape;
        td.height = -td.height;
        out.push_back(generated_dib(td, std::string(c.name) + "-topdown"));
    }
    return out;
}

std::vector<TestDib> rle_dibs() {
    std::vector<TestDib> out;
    auto make = [&](const char* name, std::uint16_t bpp, std::int32_t w, std::int32_t h, const Bytes& data) {
        InfoHeader ih;
        ih.width = w;
        ih.height = h;
        ih.bitCount = bpp;
        // Compression 1 for 8 bits and 2 for 4 bits; the table always has 2^bpp entries, from seed
        // 77, and sizeImage is the data length. In 4 bits an absolute run packs two indices per
        // byte and pads to even length, so 5 indices take 3 bytes plus one pad.
        ih.compression = bpp == 8 ? 1 : 2;
        ih.sizeImage = static_cast<std::uint32_t>(data.size());
        TestDib d;
        d.name = name;
        d.header = ih.bytes();
        const Bytes colours = pattern((1u << bpp) * 4, 77);
        d.header.insert(d.header.end(), colours.begin(), colours.end());
        d.bits = data;
        out.push_back(d);
    };
    // Row 0: run of 3, absolute 5 (padded), run of 2; end of line.
    // Row 1: delta (+2, +1) skips to row 2 at x 2; run of 4; end of line.
    // Row 3: absolute 4, run of 6; end of bitmap (rows 4 and 5 untouched).
    make("rle8", 8, 10, 6,
         {3, 7, 0, 5, 1, 2, 3, 4, 5, 0, 2, 9, 0, 0, 0, 2, 2, 1, 4, 200, 0, 0,
          0, 4, 10, 20, 30, 40, 6, 250, 0, 0, 0, 1});
    // The same shapes in 4 bits: runs alternate two indices.
    make("rle4", 4, 10, 6,
         {3, 0x7A, 0, 5, 0x12, 0x34, 0x50, 0, 2, 0x9C, 0, 0, 0, 2, 2, 1, 4, 0xEF, 0, 0,
          0, 3, 0x12, 0x30, 7, 0x56, 0, 0, 0, 1});
    return out;
}

bool corpus_dib(const std::string& relative, TestDib& out) {
    const Bytes file = read_file(corpus_dir() + "/" + relative);
    // The 18 bytes cover the 14-byte file header and the info header's size field. bfOffBits at
    // byte 10 must lie between 14 and the file size, so either half may come out empty.
    if (file.size() < 18 || file[0] != 'B' || file[1] != 'M') return false;
    const std::uint32_t off = get32(file.data() + 10);
    if (off < 14 || off > file.size()) return false;
    out.name = relative;
    out.header.assign(file.begin() + 14, file.begin() + off);
    out.bits.assign(file.begin() + off, file.end());
    return true;
}

SoftSurface::SoftSurface(int width, int height)
    : pixels(static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height), kBackground) {
    // The stride is exactly width * 4, and the Surface points into `pixels`, so that vector must
    // keep its size.
    surface = softgdi::Surface{pixels.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4};
}

std::string first_difference(const std::vector<std::uint8_t>& have, const std::vector<std::uint8_t>& want, int width) {
    if (have.size() != want.size()) return "sizes differ";
    std::size_t count = 0, first = have.size();
    // Compares whole 4-byte pixels, counting every mismatch and keeping the byte offset of the
    // first one.
    for (std::size_t i = 0; i < have.size(); i += 4) {
        if (std::memcmp(&have[i], &want[i], 4) != 0) {
            if (first == have.size()) first = i;
            ++count;
        }
    }
    if (!count) return "";
    auto px = [](const std::vector<std::uint8_t>& v, std::size_t i) {
        return v[i] | (v[i + 1] << 8) | (v[i + 2] << 16) | (static_cast<std::uint32_t>(v[i + 3]) << 24);
    };
    char buf[160];
    const std::size_t p = first / 4;
    // The pixel index becomes coordinates by the row width: width 10 and byte 124 give pixel 31 at
    // (1, 3). px prints B, G, R, A as 0xAARRGGBB.
    std::snprintf(buf, sizeof buf, "%zu pixels differ; first at (%zu, %zu): have %08X, want %08X", count,
                  p % static_cast<std::size_t>(width), p / static_cast<std::size_t>(width), px(have, first),
                  px(want, first));
    return buf;
}

}  // namespace testing_support
