// The software device context on its own: the semantics the real GDI shows
// (see the differential test on Windows), written out as small fixtures.
#include <gtest/gtest.h>

#include <cstring>

#include "softgdi_test_util.h"

using namespace testing_support;

namespace {

// A 1-pixel-wide 24-bit picture whose stored row r has blue value r + 1.
TestDib column(int rows) {
    // Width 1 at 24 bits makes each stored row 4 bytes: three colour bytes and a pad byte. The
    // loop sets blue to r + 1 and zeroes green and red, leaving the pad byte as generated; for
    // negative rows stored row 0 is the top.
    TestDib d = generated_dib({24, 0, 1, rows, 0, {}, 1}, "column");
    for (int r = 0; r < (rows < 0 ? -rows : rows); ++r) {
        d.bits[4 * r] = static_cast<std::uint8_t>(r + 1);
        d.bits[4 * r + 1] = d.bits[4 * r + 2] = 0;
    }
    return d;
}

// The blue bytes of column x, top to bottom; 0x5A where nothing was drawn.
std::vector<int> blues(const SoftSurface& s, int x) {
    std::vector<int> out;
    // Indexes with width * 4 bytes per row, the SoftSurface layout, and byte 0 of a pixel is blue.
    for (int y = 0; y < s.surface.height; ++y) out.push_back(s.pixels[(y * s.surface.width + x) * 4]);
    return out;
}

TEST(SoftGdi, SetDIBitsDrawsOnlyTheBandAndCountsFromTheBottom) {
    struct Case {
        const char* name;
        int rows;  // negative: top-down
        softgdi::SetBitsArgs args;
        std::size_t skipRows;  // the array handed in starts at this stored row
        std::vector<int> want;
    };
    const Case cases[] = {
        {"bottom-up whole", 4, {0, 0, 1, 4, 0, 0, 0, 4}, 0, {4, 3, 2, 1, 0x5A}},
        {"bottom-up band 1..2", 4, {0, 0, 1, 4, 0, 0, 1, 2}, 1, {0x5A, 3, 2, 0x5A, 0x5A}},
        {"bottom-up ySrc 1 is the second row from the bottom", 4, {0, 0, 1, 1, 0, 1, 0, 4}, 0, {2, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"top-down whole", -4, {0, 0, 1, 4, 0, 0, 0, 4}, 0, {1, 2, 3, 4, 0x5A}},
        {"top-down ySrc counts from the bottom too", -4, {0, 0, 1, 1, 0, 1, 0, 4}, 0, {3, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"top-down band 2..3 is the top two rows", -4, {0, 0, 1, 4, 0, 0, 2, 2}, 0, {1, 2, 0x5A, 0x5A, 0x5A}},
        {"source below the picture", 4, {0, 0, 1, 4, 0, -2, 0, 4}, 0, {2, 1, 0x5A, 0x5A, 0x5A}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestDib d = column(c.rows);
        SoftSurface s(1, 5);
        // Each stored row is 4 bytes, so skipping skipRows rows drops 4 * skipRows bytes from the
        // front of the array.
        const softgdi::Block bits{d.bits.data() + 4 * c.skipRows, d.bits.size() - 4 * c.skipRows};
        EXPECT_NE(softgdi::set_dibits_to_surface(s.surface, c.args, d.header_block(), bits), 0);
        EXPECT_EQ(blues(s, 0), c.want);
    }
}

TEST(SoftGdi, StretchPicksPixelsAsTheReferenceGdiDoes) {
    struct Case {
        const char* name;
        softgdi::StretchArgs args;
        std::vector<int> want;  // blue of surface rows 0..5
    };
    // Column of 4 rows: blue 4, 3, 2, 1 from the top.
    const Case cases[] = {
        {"2x", {0, 0, 1, 6, 0, 0, 1, 3}, {3, 3, 2, 2, 1, 1}},
        {"shrink 4 to 2 keeps rows 0 and 2 from the top", {0, 0, 1, 2, 0, 0, 1, 4}, {4, 2, 0x5A, 0x5A, 0x5A, 0x5A}},
        {"mirrored: negative height ends at yDest", {0, 2, 1, -2, 0, 0, 1, 2}, {0x5A, 1, 2, 0x5A, 0x5A, 0x5A}},
        {"source partly outside: those rows untouched", {0, 0, 1, 6, 0, -1, 1, 3}, {2, 2, 1, 1, 0x5A, 0x5A}},
    };
    // Destination x, y, width and height precede source x, y, width and height, and source y
    // counts from the bottom. In 2x the source is the bottom three rows, blues 3, 2, 1 from the
    // top, each doubled. Height -2 at yDest 2 fills rows 1 and 2 with the bottom two rows upside
    // down, and with ySrc -1 the lowest source row is missing, so rows 4 and 5 stay background.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestDib d = column(4);
        SoftSurface s(1, 6);
        softgdi::stretch_dibits_to_surface(s.surface, c.args, d.header_block(), d.bits_block());
        EXPECT_EQ(blues(s, 0), c.want);
    }
    // Columns: 4 -> 2 keeps columns 1 and 3; a negative width fills xDest - 3 .. xDest.
    TestDib row = generated_dib({24, 0, 4, 1, 0, {}, 1}, "row");
    // Width 4 at 24 bits gives a 12-byte row with no padding, so the blue of column x is byte 3x.
    for (int x = 0; x < 4; ++x) row.bits[3 * x] = static_cast<std::uint8_t>(x + 1);
    SoftSurface s(10, 1);
    softgdi::stretch_dibits_to_surface(s.surface, {0, 0, 2, 1, 0, 0, 4, 1}, row.header_block(), row.bits_block());
    // The shrink puts columns 1 and 3 (blues 2 and 4) at x 0 and 1; width -4 at xDest 8 fills x 5
    // to 8 with blues 4, 3, 2, 1 and never touches x 9.
    softgdi::stretch_dibits_to_surface(s.surface, {8, 0, -4, 1, 0, 0, 4, 1}, row.header_block(), row.bits_block());
    std::vector<int> got;
    for (int x = 0; x < 10; ++x) got.push_back(s.pixels[4 * x]);
    EXPECT_EQ(got, (std::vector<int>{2, 4, 0x5A, 0x5A, 0x5A, 4, 3, 2, 1, 0x5A}));
}

TEST(SoftGdi, ConvertsEveryDepth) {
    // One pixel per case: the header's colour table or masks decide its colour.
    struct Case {
        const char* name;
        DibShape shape;
        Bytes pixel;      // the first stored row's first bytes
        Bytes table;      // replaces the colour table when not empty
        std::uint32_t want;  // 0xAARRGGBB on the surface
    };
    // Two entries of B, G, R and a reserved byte: index 0 draws as 0x00302010 and index 1 as
    // 0x00605040. Every case using this table has clrUsed 2, so it is the whole table.
    const Bytes t2 = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    const Case cases[] = {
        {"1 bit, index 1", {1, 0, 1, 1, 2, {}, 1}, {0x80, 0, 0, 0}, t2, 0x00605040},
        {"4 bits, index beyond biClrUsed is black", {4, 0, 1, 1, 2, {}, 1}, {0x50, 0, 0, 0}, t2, 0x00000000},
        {"8 bits, index 0", {8, 0, 1, 1, 2, {}, 1}, {0, 0, 0, 0}, t2, 0x00302010},
        {"16 bits 5-5-5 replicates the top bits", {16, 0, 1, 1, 0, {}, 1}, {0x1F, 0x7C, 0, 0}, {}, 0x00FF00FF},
        {"16 bits 4-4-4 masks", {16, 3, 1, 1, 0, {0x0F00, 0x00F0, 0x000F}, 1}, {0x21, 0x03, 0, 0}, {}, 0x00332211},
        {"24 bits, alpha written 0", {24, 0, 1, 1, 0, {}, 1}, {1, 2, 3, 0}, {}, 0x00030201},
        {"32 bits keep their fourth byte", {32, 0, 1, 1, 0, {}, 1}, {1, 2, 3, 0x80}, {}, 0x80030201},
        {"32 bits, a mask in the top byte", {32, 3, 1, 1, 0, {0xFF000000, 0x00FF0000, 0x0000FF00}, 1}, {0, 1, 2, 3}, {},
         0x00030201},
        {"32 bits 10-10-10 masks drop it", {32, 3, 1, 1, 0, {0x3FF00000, 0x000FFC00, 0x3FF}, 1},
         {0xFF, 0x03, 0, 0xC0}, {}, 0x000000FF},
    };
    // 1 bit 0x80 sets the top bit, the first pixel, giving index 1; 4 bits 0x50 holds index 5 in
    // the high nibble, past both entries. 5-5-5 bytes 1F 7C read 0x7C1F: red and blue are 31,
    // widened to 0xFF by repeating their top bits. 4-4-4 bytes 21 03 read 0x0321, widened to 0x33,
    // 0x22, 0x11. 10-10-10 bytes FF 03 00 C0 read 0xC00003FF: only blue's ten bits are set, and
    // the top two bits fall in no mask.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib d = generated_dib(c.shape, c.name);
        // The replacement goes over the last bytes of the header, which is the end of the colour
        // table.
        if (!c.table.empty()) std::copy(c.table.begin(), c.table.end(), d.header.end() - static_cast<long>(c.table.size()));
        std::copy(c.pixel.begin(), c.pixel.end(), d.bits.begin());
        SoftSurface s(1, 1);
        ASSERT_NE(softgdi::set_dibits_to_surface(s.surface, {0, 0, 1, 1, 0, 0, 0, 1}, d.header_block(), d.bits_block()), 0);
        std::uint32_t have;
        // Read as a native uint32, so the expected values assume a little-endian host, where B, G,
        // R, A bytes read as 0xAARRGGBB.
        std::memcpy(&have, s.pixels.data(), 4);
        EXPECT_EQ(have, c.want) << std::hex << "have " << have << ", want " << c.want;
    }
}

TEST(SoftGdi, RunLengthDataSkipsCutsAndRefuses) {
    // rle_dibs()[0] is the 8-bit image.
    const TestDib rle = rle_dibs()[0];  // 10 x 6; rows 1, 4, 5 and parts of 2 are skipped
    const bmp::DibFormat f = rle.format();
    SoftSurface unscaled(10, 6), stretched(10, 6);
    // Both calls draw the whole 10 x 6 picture at the origin; because it is stored bottom-up, the
    // surface's top row is stored row 5.
    softgdi::set_dibits_to_surface(unscaled.surface, {0, 0, 10, 6, 0, 0, 0, 6}, rle.header_block(), rle.bits_block());
    softgdi::stretch_dibits_to_surface(stretched.surface, {0, 0, 10, 6, 0, 0, 10, 6}, rle.header_block(),
                                       rle.bits_block());
    // Top surface row shows stored row 5, which the data never reaches.
    EXPECT_EQ(unscaled.pixels[0], kBackground) << "skipped pixels stay untouched unscaled";
    // Each colour check compares a blue byte on the surface with the low byte of a parsed colour
    // entry.
    EXPECT_EQ(stretched.pixels[0], f.colours[0] & 0xFF) << "and show colour 0 stretched";
    // Bottom row: run of 3 of index 7.
    EXPECT_EQ(unscaled.pixels[(5 * 10) * 4], f.colours[7] & 0xFF);

    // An absolute run longer than the row is refused; an encoded one is cut.
    TestDib bad = rle;
    // An absolute run of 12 indices on a 10-pixel row, then end of bitmap.
    bad.bits = {0, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1};
    // Offset 20 of the info header is biSizeImage, set here to the new data length of 16.
    put32(bad.header, 20, static_cast<std::uint32_t>(bad.bits.size()));
    EXPECT_EQ(softgdi::set_dibits_to_surface(unscaled.surface, {0, 0, 10, 6, 0, 0, 0, 6}, bad.header_block(),
                                             bad.bits_block()),
              0);
    TestDib longRun = rle;
    // A run of 40 of index 3 on the bottom row, then end of bitmap. On the 12-wide surface it
    // stops at the picture's width of 10, so x 9 has index 3 and x 10 is untouched.
    longRun.bits = {40, 3, 0, 1};
    SoftSurface cut(12, 6);
    EXPECT_NE(softgdi::set_dibits_to_surface(cut.surface, {0, 0, 12, 6, 0, 0, 0, 6}, longRun.header_block(),
                                             longRun.bits_block()),
              0);
    EXPECT_EQ(cut.pixels[(5 * 12 + 9) * 4], f.colours[3] & 0xFF);
    EXPECT_EQ(cut.pixels[(5 * 12 + 10) * 4], kBackground);
}

// Nothing is written outside the surface, whatever the rectangles.
TEST(SoftGdi, ClipsToTheSurface) {
    const TestDib d = generated_dib({24, 0, 13, 7, 0, {}, 3}, "rgb24");
    // Each buffer row is 36 bytes, of which the surface uses the first 24, and spare rows sit
    // above and below; all start as 0xEE.
    const int w = 6, hgt = 5, stride = 4 * (w + 3);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stride) * (hgt + 2), 0xEE);
    const softgdi::Surface s{buffer.data() + stride, w, hgt, stride};
    const softgdi::StretchArgs stretches[] = {
        {-5, -5, 40, 40, 0, 0, 13, 7}, {3, 3, -40, -40, 0, 0, 13, 7}, {INT32_MIN, 0, INT32_MAX, 9, 0, 0, 13, 7},
        {0, 0, 6, 5, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}};
    // These rectangles reach past every edge, have negative sizes, or span INT32_MIN to INT32_MAX,
    // where position plus size overflows int32.
    for (const auto& a : stretches) softgdi::stretch_dibits_to_surface(s, a, d.header_block(), d.bits_block());
    // Width and height of 0xFFFFFFFF from a negative destination.
    softgdi::set_dibits_to_surface(s, {-3, -2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 7}, d.header_block(),
                                   d.bits_block());
    for (int y = 0; y < hgt + 2; ++y)
        for (int x = 0; x < stride; ++x) {
            // Inside means buffer rows 1 to hgt and the first 4 * w bytes of each; every other
            // byte must still be 0xEE.
            const bool inside = y >= 1 && y <= hgt && x < 4 * w;
            if (!inside) {
                ASSERT_EQ(buffer[static_cast<std::size_t>(y) * stride + x], 0xEE) << "byte " << x << " of row " << y;
            }
        }
}

TEST(SoftGdi, RefusesHeadersItCannotReadWithinTheBlock) {
    struct Case {
        const char* name;
        std::size_t headerBytes;
        std::size_t at;  // a field to overwrite
        std::uint32_t value;
        bmp::FormatError want;
    };
    const Case cases[] = {
        {"colour table cut", 40 + 1020, 0, 40, bmp::FormatError::ShortHeader},
        {"header cut", 30, 0, 40, bmp::FormatError::ShortHeader},
        {"unknown header size", 1064, 0, 44, bmp::FormatError::BadHeaderSize},
        {"zero width", 1064, 4, 0, bmp::FormatError::BadDimensions},
        {"height INT_MIN", 1064, 8, 0x80000000u, bmp::FormatError::BadDimensions},
        {"RLE8 on 4 bits", 1064, 16, 1, bmp::FormatError::BadDepth},
        {"more than 2^31 bytes of pixels", 1064, 4, 0x7FFFFFFF, bmp::FormatError::TooLarge},
        {"biClrUsed beyond the block", 1064, 32, 300, bmp::FormatError::ShortHeader},
    };
    // The 8-bit 4 x 4 DIB has a 1064-byte header block: 40 bytes plus 256 four-byte entries.
    // Offsets 4, 8, 16 and 32 hold width, height, compression and biClrUsed. Writing 40 at offset
    // 0 keeps the header size, so the cut cases change only the length. Width 0x7FFFFFFF at 8 bits
    // makes four rows of about 2^31 bytes each, and biClrUsed 300 needs 1200 bytes of table where
    // the block has 1024.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDib d = generated_dib({8, 0, 4, 4, 0, {}, 1}, "pal8");
        // This case also sets the depth to 4 at offset 14, and then put32 writes compression 1.
        if (c.name == std::string("RLE8 on 4 bits")) put16(d.header, 14, 4);
        put32(d.header, c.at, c.value);
        // Resizing to 1064 keeps the whole block; 30 cuts inside the info header and 1060 inside
        // the colour table.
        d.header.resize(c.headerBytes);
        bmp::DibFormat f;
        // Parsed a second time for the message, so a failure shows the code actually returned.
        EXPECT_EQ(bmp::parse_format(d.header_block(), f), c.want)
            << "have " << bmp::to_string(bmp::parse_format(d.header_block(), f));
    }
}

// The refusals a palette header cannot reach: bit-field masks, run lengths
// stored top-down, and the 12-byte core header's own checks.
TEST(SoftGdi, RefusesMasksRunLengthsAndCoreHeadersItCannotDraw) {
    // A 12-byte core header: size 12, 16-bit width and height, one plane, then the depth.
    // blockBytes then cuts the block or extends it with room for the colour table.
    const auto core = [](std::uint16_t width, std::uint16_t height, std::uint16_t bits, std::size_t blockBytes) {
        Bytes b;
        put32(b, 0, 12);
        put16(b, 4, width);
        put16(b, 6, height);
        put16(b, 8, 1);
        put16(b, 10, bits);
        b.resize(blockBytes);
        return b;
    };
    // Only the header block of a generated DIB is used: the info header, then masks or a colour
    // table.
    const auto info = [](const DibShape& s) { return generated_dib(s, "").header; };
    struct Case {
        const char* name;
        Bytes header;
        bmp::FormatError want;
    };
    const Case cases[] = {
        {"16 bits, a mask with a gap", info({16, 3, 4, 4, 0, {0xF800, 0x07E0, 0x0015}, 1}), bmp::FormatError::BadMasks},
        {"16 bits, a mask above bit 15", info({16, 3, 4, 4, 0, {0x1F0000, 0x07E0, 0x001F}, 1}), bmp::FormatError::BadMasks},
        {"32 bits, an empty mask", info({32, 3, 4, 4, 0, {0xFF0000, 0, 0xFF}, 1}), bmp::FormatError::BadMasks},
        {"run lengths stored top-down", info({8, 1, 4, -4, 0, {}, 1}), bmp::FormatError::BadDimensions},
        {"core header, 16 bits", core(4, 4, 16, 12), bmp::FormatError::BadDepth},
        {"core header, no rows", core(4, 0, 8, 12 + 256 * 3), bmp::FormatError::BadDimensions},
        {"core header cut", core(4, 4, 24, 8), bmp::FormatError::ShortHeader},
        {"core header, colour table cut", core(4, 4, 8, 12 + 255 * 3), bmp::FormatError::ShortHeader},
        {"core header, 8 bits", core(4, 4, 8, 12 + 256 * 3), bmp::FormatError::Ok},
    };
    // 0x0015 sets bits 0, 2 and 4, not one run; 0x1F0000 lies above a 16-bit pixel. An 8-bit core
    // header needs 256 three-byte entries after it, so 12 + 255 * 3 bytes is short while 12 + 256
    // * 3 parses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bmp::DibFormat f;
        const bmp::FormatError have = bmp::parse_format({c.header.data(), c.header.size()}, f);
        EXPECT_EQ(have, c.want) << "have " << bmp::to_string(have);
    }
}

}  // namespace
