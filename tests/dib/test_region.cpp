// Region copy between images (BitBlt) and sub-images (CreateSubDib).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "dib_test_util.h"

using namespace testing_support;

namespace {

constexpr std::size_t kHeader = 40;

std::size_t stride_of(std::uint16_t bitCount, std::int32_t width) {
    return (static_cast<std::size_t>(bitCount / 8) * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
}
std::size_t rows_of(std::int32_t height) { return static_cast<std::size_t>(height < 0 ? -height : height); }

// A header block: the info header, then the colour table or masks its depth
// counts (filled with a pattern), unless the caller gives the tail.
Bytes header_block(const InfoHeader& h, const Bytes* tail = nullptr) {
    Bytes b = h.bytes();
    std::size_t n = 0;
    if (h.bitCount == 8) n = 1024;
    if (h.bitCount == 4) n = 64;
    if (h.bitCount == 1) n = 8;
    if (h.bitCount == 16 && h.compression == 3) n = 12;
    const Bytes t = tail ? *tail : pattern(n, 77);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

InfoHeader header(std::uint16_t bitCount, std::int32_t width, std::int32_t height, std::uint32_t compression = 0) {
    return info_header_of(width, height, bitCount, compression);
}

// Attaches a header and a bits block of the given bytes; a null bits pointer
// stands for "no bits block".
void attach(CDib& dib, const Bytes& headerBytes, const Bytes* bits) {
    dib.AttachDib(block_of(headerBytes), bits ? block_of(*bits) : nullptr);
}

// ---------------------------------------------------------------------------
// BitBlt

struct Span {
    std::size_t row;     // memory row, the same in both images
    std::size_t column;  // byte offset in the row, the same in both images
    std::size_t count;
};

constexpr long kFull = -1;  // the bits block holds every row its header describes

struct BltCase {
    const char* name;
    std::uint16_t srcBits, dstBits;
    std::int32_t srcW, srcH, dstW, dstH;
    std::uint32_t srcCompression, dstCompression;
    long srcBlock, dstBlock;  // bits block sizes, or kFull
    POINT srcOrigin, dstOrigin;
    SIZE extent;
    int want;
    std::vector<Span> spans;  // the bytes copied; all others keep their value
};

void PrintTo(const BltCase& c, std::ostream* os) { *os << c.name; }

class BitBltTable : public ::testing::TestWithParam<BltCase> {};

TEST_P(BitBltTable, CopiesExactlyTheSpans) {
    const BltCase& c = GetParam();
    const std::size_t srcStride = stride_of(c.srcBits, c.srcW), dstStride = stride_of(c.dstBits, c.dstW);
    const Bytes srcBytes = pattern(c.srcBlock == kFull ? srcStride * rows_of(c.srcH) : c.srcBlock, 1);
    const Bytes dstBytes = pattern(c.dstBlock == kFull ? dstStride * rows_of(c.dstH) : c.dstBlock, 2);
    CDib src, dst;
    attach(src, header_block(header(c.srcBits, c.srcW, c.srcH, c.srcCompression)), &srcBytes);
    attach(dst, header_block(header(c.dstBits, c.dstW, c.dstH, c.dstCompression)), &dstBytes);

    Bytes want = dstBytes;
    for (const Span& s : c.spans)
        std::memcpy(want.data() + s.row * dstStride + s.column, srcBytes.data() + s.row * srcStride + s.column,
                    s.count);

    EXPECT_EQ(dst.BitBlt(&src, c.srcOrigin, c.dstOrigin, c.extent, 0), c.want);
    const Bytes have = bytes_of(dst.GetBits());
    ASSERT_EQ(have.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(have[i], want[i]) << "destination byte " << i << " (row " << i / dstStride << ", column "
                                    << i % dstStride << "): have " << int(have[i]) << ", want " << int(want[i]);
    EXPECT_EQ(bytes_of(src.GetBits()), srcBytes) << "the source was written";
}

std::vector<Span> rows(std::size_t first, std::size_t last, std::size_t column, std::size_t count) {
    std::vector<Span> out;
    for (std::size_t r = first; r <= last; ++r) out.push_back({r, column, count});
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BitBltTable,
    ::testing::Values(
        BltCase{"depths_differ", 24, 8, 8, 4, 8, 4, 0, 0, kFull, kFull, {0, 0}, {0, 0}, {8, 4}, 0, {}},
        BltCase{"extent_zero_width", 24, 24, 8, 4, 8, 4, 0, 0, kFull, kFull, {0, 0}, {0, 0}, {0, 4}, 1, {}},
        BltCase{"extent_negative_height", 24, 24, 8, 4, 8, 4, 0, 0, kFull, kFull, {1, 1}, {1, 1}, {3, -2}, 1, {}},
        // 15 bytes from each of rows 20..23, at byte 30.
        BltCase{"same_origins_100x100", 24, 24, 100, 100, 100, 100, 0, 0, kFull, kFull, {10, 20}, {10, 20},
                {5, 4}, 1, rows(20, 23, 30, 15)},
        // Origins only restrict the region: columns 3 and 4, not shifted.
        BltCase{"different_origins_overlap", 24, 24, 8, 2, 8, 2, 0, 0, kFull, kFull, {0, 0}, {3, 0}, {5, 1}, 1,
                {{0, 9, 6}}},
        BltCase{"source_larger_than_destination", 24, 24, 20, 20, 4, 3, 0, 0, kFull, kFull, {0, 0}, {0, 0},
                {20, 20}, 1, rows(0, 2, 0, 12)},
        // Strides 32 and 300: each image is addressed with its own.
        BltCase{"narrow_source_wide_destination", 24, 24, 10, 3, 100, 3, 0, 0, kFull, kFull, {0, 0}, {0, 0},
                {100, 3}, 1, rows(0, 2, 0, 30)},
        BltCase{"overhanging_rectangle", 8, 8, 4, 4, 4, 4, 0, 0, kFull, kFull, {-2, -1}, {-2, -1}, {5, 3}, 1,
                rows(0, 1, 0, 3)},
        BltCase{"depth16", 16, 16, 5, 3, 5, 3, 3, 3, kFull, kFull, {1, 1}, {1, 1}, {3, 2}, 1, rows(1, 2, 2, 6)},
        BltCase{"depth32", 32, 32, 3, 3, 3, 3, 0, 0, kFull, kFull, {2, 0}, {2, 0}, {9, 9}, 1, rows(0, 2, 8, 4)},
        BltCase{"below_8_bits", 4, 4, 8, 2, 8, 2, 0, 0, 8, 8, {0, 0}, {0, 0}, {8, 2}, 1, {}},
        BltCase{"source_top_down", 24, 24, 4, -3, 4, 3, 0, 0, kFull, kFull, {0, 0}, {0, 0}, {4, 3}, 1, {}},
        BltCase{"destination_top_down", 24, 24, 4, 3, 4, -3, 0, 0, kFull, kFull, {0, 0}, {0, 0}, {4, 3}, 1, {}},
        // Compressed rows cannot be addressed: nothing is copied.
        BltCase{"source_rle8", 8, 8, 4, 4, 4, 4, 1, 0, 6, kFull, {0, 0}, {0, 0}, {4, 4}, 1, {}},
        BltCase{"destination_rle8", 8, 8, 4, 4, 4, 4, 0, 1, kFull, 6, {0, 0}, {0, 0}, {4, 4}, 1, {}},
        // The extent saturates: x + cx never wraps round to a huge rectangle.
        BltCase{"extent_saturates_low", 8, 8, 4, 2, 4, 2, 0, 0, kFull, kFull, {INT_MIN, 0}, {INT_MIN, 0},
                {-1, 2}, 1, {}},
        BltCase{"extent_saturates_high", 8, 8, 4, 2, 4, 2, 0, 0, kFull, kFull, {2, 0}, {2, 0}, {INT_MAX, 1}, 1,
                {{0, 2, 2}}},
        // Short bits blocks keep the rows they hold whole, and no more.
        BltCase{"source_block_short", 8, 8, 4, 4, 4, 4, 0, 0, 10, kFull, {0, 0}, {0, 0}, {4, 4}, 1,
                rows(0, 1, 0, 4)},
        BltCase{"destination_block_short", 8, 8, 4, 4, 4, 4, 0, 0, kFull, 13, {0, 0}, {0, 0}, {4, 4}, 1,
                rows(0, 2, 0, 4)},
        BltCase{"destination_block_empty", 8, 8, 4, 4, 4, 4, 0, 0, kFull, 0, {0, 0}, {0, 0}, {4, 4}, 1, {}},
        // 6144 bytes a pixel, 2^24 pixels a row: row 2^29 starts 3 x 2^64 bytes in,
        // which wraps to 0 in 64 bits. No block holds it, so nothing is copied.
        BltCase{"row_offset_wraps_64_bits", 49152, 49152, 1 << 24, 0x60000000, 1 << 24, 0x60000000, 0, 0, 64, 64,
                {0, 1 << 29}, {0, 1 << 29}, {1, 1}, 1, {}}),
    [](const ::testing::TestParamInfo<BltCase>& i) { return std::string(i.param.name); });

TEST(BitBlt, TwoObjectsWithoutImagesCopyNothingAndSucceed) {
    CDib a, b;
    EXPECT_EQ(a.BitBlt(&b, {0, 0}, {0, 0}, {10, 10}, 0), 1);
    EXPECT_EQ(a.GetBits(), nullptr);
}

TEST(BitBlt, HeaderWithoutBitsIsNeverReadOrWritten) {
    const Bytes bits = pattern(16, 3);
    CDib withBits, headerOnly;
    attach(withBits, header_block(header(8, 4, 4)), &bits);
    attach(headerOnly, header_block(header(8, 4, 4)), nullptr);
    EXPECT_EQ(headerOnly.BitBlt(&withBits, {0, 0}, {0, 0}, {4, 4}, 0), 1);
    EXPECT_EQ(withBits.BitBlt(&headerOnly, {0, 0}, {0, 0}, {4, 4}, 0), 1);
    EXPECT_EQ(bytes_of(withBits.GetBits()), bits);
}

TEST(BitBlt, ImageOntoItselfIsUnchanged) {
    const Bytes bits = pattern(32, 4);
    CDib dib;
    attach(dib, header_block(header(24, 2, 4)), &bits);  // stride 8
    EXPECT_EQ(dib.BitBlt(&dib, {0, 0}, {0, 0}, {2, 4}, 0), 1);
    EXPECT_EQ(bytes_of(dib.GetBits()), bits);
}

// ---------------------------------------------------------------------------
// CreateSubDib

struct SubCase {
    const char* name;
    std::uint16_t bitCount;
    std::int32_t width, height;
    RECT rect;
    std::int32_t wantWidth, wantHeight;
    std::size_t firstSourceRow;  // memory row of this image that becomes row 0
};

void PrintTo(const SubCase& c, std::ostream* os) { *os << c.name; }

class CreateSubDibTable : public ::testing::TestWithParam<SubCase> {};

TEST_P(CreateSubDibTable, CutsTheRows) {
    const SubCase& c = GetParam();
    const std::size_t stride = stride_of(c.bitCount, c.width);
    const Bytes bits = pattern(stride * rows_of(c.height), 5);
    CDib src, sub;
    attach(src, header_block(header(c.bitCount, c.width, c.height)), &bits);
    ASSERT_EQ(src.CreateSubDib(&sub, c.rect), 1);
    ASSERT_EQ(sub.Width(), static_cast<DWORD>(c.wantWidth));
    ASSERT_EQ(sub.Height(), static_cast<DWORD>(c.wantHeight));

    const std::size_t bpp = c.bitCount / 8, rowBytes = bpp * c.wantWidth;
    const std::size_t subStride = stride_of(c.bitCount, c.wantWidth);
    Bytes want(subStride * c.wantHeight, 0);
    const std::size_t left = static_cast<std::size_t>(std::max<LONG>(c.rect.left, 0));
    for (std::size_t k = 0; k < static_cast<std::size_t>(c.wantHeight); ++k)
        std::memcpy(want.data() + k * subStride, bits.data() + (c.firstSourceRow + k) * stride + left * bpp,
                    rowBytes);
    EXPECT_EQ(bytes_of(sub.GetBits()), want);
    EXPECT_EQ(bytes_of(src.GetBits()), bits) << "the source changed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateSubDibTable,
    ::testing::Values(SubCase{"whole_image", 24, 5, 3, {0, 0, 5, 3}, 5, 3, 0},
                      // Picture rows 1..2 are memory rows 4 and 3; row 0 of the cut is row 3.
                      SubCase{"inner_10x6", 8, 10, 6, {2, 1, 5, 3}, 3, 2, 3},
                      SubCase{"past_right_and_bottom", 8, 10, 6, {7, 4, 20, 20}, 3, 2, 0},
                      SubCase{"past_left_and_top", 24, 10, 6, {-5, -5, 2, 1}, 2, 1, 5},
                      SubCase{"depth16_padded", 16, 7, 4, {1, 0, 6, 4}, 5, 4, 0},
                      SubCase{"depth32", 32, 3, 3, {1, 1, 3, 2}, 2, 1, 1}),
    [](const ::testing::TestParamInfo<SubCase>& i) { return std::string(i.param.name); });

TEST(CreateSubDib, HeaderGetsNewSizesAndKeepsTheRest) {
    InfoHeader h = header(8, 10, 6);
    h.planes = 1;
    h.sizeImage = 60;
    h.xPels = 2835;
    h.yPels = 2835;
    h.clrUsed = 200;
    h.clrImportant = 7;
    const Bytes table = pattern(1024, 9);
    const Bytes bits = pattern(72, 5);  // stride 12
    CDib src, sub;
    attach(src, header_block(h, &table), &bits);
    ASSERT_EQ(src.CreateSubDib(&sub, {2, 1, 5, 3}), 1);

    InfoHeader want = h;
    want.width = 3;
    want.height = 2;
    want.sizeImage = 0;
    want.xPels = 0;
    want.yPels = 0;
    EXPECT_EQ(bytes_of(sub.GetBitmapInfo()), header_block(want, &table));
    EXPECT_EQ(sub.GetBILength(), 1064u);
}

struct RefusalCase {
    const char* name;
    Bytes headerBytes;
    long bitsSize;  // -1: no bits block
    RECT rect;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CreateSubDibRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CreateSubDibRefusal, ReturnsZeroAndLeavesTheTargetEmpty) {
    const RefusalCase& c = GetParam();
    const Bytes bits = pattern(c.bitsSize < 0 ? 0 : c.bitsSize, 6);
    CDib src, target;
    attach(src, c.headerBytes, c.bitsSize < 0 ? nullptr : &bits);
    const Bytes old = pattern(16, 8);
    attach(target, header_block(header(24, 2, 2)), &old);
    EXPECT_EQ(src.CreateSubDib(&target, c.rect), 0);
    EXPECT_EQ(target.GetBitmapInfo(), nullptr);
    EXPECT_EQ(target.GetBits(), nullptr);
}

Bytes os2_header() {
    Bytes b(12 + 768);
    put32(b, 0, 12);
    put16(b, 4, 4);
    put16(b, 6, 4);
    put16(b, 8, 1);
    put16(b, 10, 8);
    put16(b, 14, 8);  // what a 40-byte reader takes for the depth
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateSubDibRefusal,
    ::testing::Values(RefusalCase{"wholly_outside", header_block(header(24, 10, 6)), 192, {10, 0, 20, 6}},
                      RefusalCase{"empty_rectangle", header_block(header(24, 10, 6)), 192, {3, 3, 3, 5}},
                      RefusalCase{"top_down", header_block(header(24, 10, -6)), 192, {0, 0, 10, 6}},
                      RefusalCase{"depth4", header_block(header(4, 16, 2)), 16, {0, 0, 8, 2}},
                      RefusalCase{"depth1", header_block(header(1, 32, 2)), 8, {0, 0, 8, 2}},
                      RefusalCase{"rle8", header_block(header(8, 4, 4, 1)), 16, {0, 0, 4, 4}},
                      RefusalCase{"rle4", header_block(header(4, 4, 4, 2)), 16, {0, 0, 4, 4}},
                      RefusalCase{"bits_block_one_byte_short", header_block(header(24, 10, 6)), 191, {0, 0, 1, 1}},
                      RefusalCase{"no_bits_block", header_block(header(24, 10, 6)), -1, {0, 0, 10, 6}},
                      RefusalCase{"core_header", os2_header(), 16, {0, 0, 4, 4}},
                      // 4 x 0x40000000 bytes a row: no block can hold it, and nothing is allocated.
                      RefusalCase{"row_overflows_32_bits", header_block(header(32, 0x40000000, 1)), 64,
                                  {0, 0, 0x40000000, 1}},
                      // Rows of 6144 x 2^24 bytes, 0x60000000 of them: 9 x 2^68 bytes, 0 in
                      // 64 bits. Found by fuzzing: it once allocated 0 bytes and copied 2^36.
                      RefusalCase{"rows_times_stride_wrap_64_bits", header_block(header(49152, 1 << 24, 0x60000000)),
                                  13, {0, 0, 1 << 24, 0x60000000}}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(CreateSubDib, ObjectAsItsOwnTargetEndsEmpty) {
    const Bytes bits = pattern(192, 1);
    CDib dib;
    attach(dib, header_block(header(24, 10, 6)), &bits);
    EXPECT_EQ(dib.CreateSubDib(&dib, {0, 0, 10, 6}), 0);
    EXPECT_EQ(dib.GetBitmapInfo(), nullptr);
}

TEST(CreateSubDib, ShortHeaderBlockIsCopiedAndFilledWithZeros) {
    // An 8-bit image whose file held only 16 colours.
    InfoHeader h = header(8, 4, 2);
    h.clrUsed = 16;
    const Bytes table = pattern(64, 10);
    const Bytes bits = pattern(8, 5);
    CDib src, sub;
    attach(src, header_block(h, &table), &bits);
    ASSERT_EQ(src.CreateSubDib(&sub, {0, 0, 4, 2}), 1);
    const Bytes have = bytes_of(sub.GetBitmapInfo());
    ASSERT_EQ(have.size(), 1064u);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), have.begin() + kHeader));
    EXPECT_TRUE(std::all_of(have.begin() + kHeader + 64, have.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(CreateSubDib, ColourTableBehindALongerHeaderMovesBehindTheNewOne) {
    // A 108-byte header: the colour table starts at 108 and must stand at 40
    // once biSize says 40, or every colour of the cut comes out wrong.
    InfoHeader h = header(8, 4, 2);
    h.size = 108;
    Bytes block = h.bytes();
    const Bytes v4Fields = pattern(68, 11), table = pattern(1024, 12);
    block.insert(block.end(), v4Fields.begin(), v4Fields.end());
    block.insert(block.end(), table.begin(), table.end());
    const Bytes bits = pattern(8, 5);
    CDib src, sub;
    attach(src, block, &bits);
    ASSERT_EQ(src.CreateSubDib(&sub, {1, 0, 3, 2}), 1);
    const Bytes have = bytes_of(sub.GetBitmapInfo());
    ASSERT_EQ(have.size(), sub.GetBILength());
    EXPECT_EQ(get32(have.data()), 40u);
    EXPECT_EQ(Bytes(have.begin() + kHeader, have.end()), table);
}

// The masks of a bit-field source stand at byte 40 of its block, behind a
// 40-byte header or inside a longer one; the sub-image, with its 40-byte
// header, has them right behind it, 32 bits included (GetBILength() counts
// them only for 16 bits, and stays so).
TEST(CreateSubDib, BitFieldMasksEndUpAtByte40) {
    struct Case {
        std::uint16_t bitCount;
        std::uint32_t biSize;
        std::uint32_t wantBILength;
    } const cases[] = {{16, 40, 52}, {16, 56, 52}, {16, 108, 52}, {16, 124, 52},
                       {32, 40, 40}, {32, 56, 40}, {32, 108, 40}, {32, 124, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitCount) + " bits, biSize " + std::to_string(c.biSize));
        InfoHeader h = header(c.bitCount, 4, 2, 3);
        h.size = c.biSize;
        Bytes block = h.bytes();
        block.resize(std::max<std::size_t>(c.biSize, 52));
        put32(block, 40, 0x00F800F0);
        put32(block, 44, 0x000007E0);
        put32(block, 48, 0x0000001F);
        const Bytes bits = pattern(c.bitCount / 8 * 4 * 2, 5);
        CDib src, sub;
        attach(src, block, &bits);
        ASSERT_EQ(src.CreateSubDib(&sub, {0, 0, 2, 2}), 1);
        const Bytes have = bytes_of(sub.GetBitmapInfo());
        ASSERT_EQ(have.size(), 52u);
        EXPECT_EQ(get32(have.data()), 40u);
        EXPECT_EQ(get32(have.data() + 40), 0x00F800F0u);
        EXPECT_EQ(get32(have.data() + 44), 0x07E0u);
        EXPECT_EQ(get32(have.data() + 48), 0x001Fu);
        EXPECT_EQ(sub.GetBILength(), c.wantBILength);
    }
}

TEST(CreateSubDib, FillBytesAreZeroWhateverTheMemoryHeldBefore) {
    // Leave freed memory of the cut's size full of 0xAA, so that fill bytes
    // nobody writes would show it.
    const Bytes bits = pattern(4 * 8, 5);  // 8-bit, 4x8, stride 4
    CDib src;
    attach(src, header_block(header(8, 4, 8)), &bits);
    for (int round = 0; round < 4; ++round) {
        unsigned char* dirty = DibAlloc(4 * 8);
        std::memset(dirty, 0xAA, 4 * 8);
        DibFree(dirty);
        CDib sub;
        ASSERT_EQ(src.CreateSubDib(&sub, {0, 0, 3, 8}), 1);  // 3 bytes a row, stride 4
        const Bytes have = bytes_of(sub.GetBits());
        for (std::size_t row = 0; row < 8; ++row)
            EXPECT_EQ(have[row * 4 + 3], 0) << "fill byte of row " << row << ": have " << int(have[row * 4 + 3])
                                            << ", want 0";
    }
}

// ---------------------------------------------------------------------------
// Every corpus file through both operations.

LONG clamp32(std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

struct Loaded {
    InfoHeader h;  // only the fields the test decides by
    bool ordinary = false;
};

// An ordinary image: a whole 40-byte-or-longer header, uncompressed rows of
// whole-byte pixels, bottom-up, and a bits block that holds every row.
Loaded inspect(CDib& dib) {
    Loaded l;
    const Bytes hb = bytes_of(dib.GetBitmapInfo());
    if (hb.size() < kHeader) return l;
    l.h.size = get32(&hb[0]);
    l.h.width = static_cast<std::int32_t>(get32(&hb[4]));
    l.h.height = static_cast<std::int32_t>(get32(&hb[8]));
    l.h.bitCount = get16(&hb[14]);
    l.h.compression = get32(&hb[16]);
    const bool depthOk = l.h.bitCount == 8 || l.h.bitCount == 16 || l.h.bitCount == 24 || l.h.bitCount == 32;
    l.ordinary = l.h.size >= kHeader && depthOk && (l.h.compression == 0 || l.h.compression == 3) &&
                 l.h.width > 0 && l.h.width < 100000 && l.h.height > 0 &&
                 DibSize(dib.GetBits()) >= stride_of(l.h.bitCount, l.h.width) * static_cast<std::size_t>(l.h.height);
    return l;
}

TEST(RegionCorpus, EveryFileThroughBitBltAndCreateSubDib) {
    const std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus of third-party files";
    MessageCapture quiet;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        CDib src;
        if (!src.LoadFile2Dib((corpus_dir() + "/" + name).c_str())) continue;
        const Loaded l = inspect(src);
        const LONG w = static_cast<LONG>(src.Width()), h = static_cast<LONG>(src.Height());
        const RECT rects[] = {{0, 0, w, h}, {1, 1, clamp32(w - 1LL), clamp32(h - 1LL)}, {-3, -3, 2, 2},
                              {w / 2, h / 2, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}};
        for (const RECT& r : rects) {
            CDib sub;
            const int result = src.CreateSubDib(&sub, r);
            if (result) {
                EXPECT_GE(DibSize(sub.GetBits()), sub.WidthBytes() * sub.Height());
                // 32-bit bit fields carry their masks beyond GetBILength().
                const bool masks32 = sub.GetBitsCount() == 32 && get32(sub.GetBitmapInfo() + 16) == 3;
                EXPECT_EQ(DibSize(sub.GetBitmapInfo()), sub.GetBILength() + (masks32 ? 12u : 0u));
            }
            // A copy of the whole object receives a region of itself.
            CDib dst(src);
            const SIZE extent{clamp32(std::int64_t{r.right} - r.left), clamp32(std::int64_t{r.bottom} - r.top)};
            EXPECT_EQ(dst.BitBlt(&src, {r.left, r.top}, {r.left, r.top}, extent, 0), 1);
            EXPECT_EQ(bytes_of(dst.GetBits()), bytes_of(src.GetBits()));
        }
        if (!l.ordinary) continue;

        // Ordinary files cut whole give their own pixels back.
        CDib whole;
        ASSERT_EQ(src.CreateSubDib(&whole, {0, 0, w, h}), 1);
        const std::size_t stride = stride_of(l.h.bitCount, l.h.width);
        const std::size_t rowBytes = l.h.bitCount / 8 * static_cast<std::size_t>(l.h.width);
        const Bytes a = bytes_of(src.GetBits()), b = bytes_of(whole.GetBits());
        ASSERT_EQ(b.size(), stride * h);
        for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
            ASSERT_TRUE(std::equal(a.begin() + y * stride, a.begin() + y * stride + rowBytes, b.begin() + y * stride))
                << "row " << y;

        // A blank image of the same size receives an inner region, and only it.
        CDib blank;
        const Bytes zeros(stride * h, 0);
        Bytes headerBytes = bytes_of(whole.GetBitmapInfo());
        attach(blank, headerBytes, &zeros);
        ASSERT_EQ(blank.BitBlt(&src, {1, 1}, {1, 1}, {w - 2, h - 2}, 0), 1);
        const Bytes c = bytes_of(blank.GetBits());
        const std::size_t bpp = l.h.bitCount / 8;
        for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
            for (std::size_t x = 0; x < rowBytes; ++x) {
                const bool inside = y >= 1 && y + 1 < static_cast<std::size_t>(h) && x >= bpp && x < rowBytes - bpp;
                ASSERT_EQ(c[y * stride + x], inside ? a[y * stride + x] : 0) << "row " << y << " byte " << x;
            }
    }
}

}  // namespace
