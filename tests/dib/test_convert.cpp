// 16-bit 5-6-5 images to 24 bits (Convert16To24).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dib_test_util.h"

using namespace testing_support;

namespace {

// The compression value that makes header16 append the three masks; the corpus test also compares
// a file's compression field against it to pick out 5-6-5 images.
constexpr std::uint32_t kBitFields = 3;

// A 16-bit header block with its three masks (red, green, blue).
Bytes header16(std::int32_t width, std::int32_t height, std::uint32_t compression = kBitFields,
               std::uint32_t red = 0xF800, std::uint32_t green = 0x07E0, std::uint32_t blue = 0x001F) {
    // xPels and sizeImage get values here that header24 never sets; every result header must equal
    // header24, so a conversion that copied them from the source would fail GivesExactBytes.
    InfoHeader h;
    h.bitCount = 16;
    h.width = width;
    h.height = height;
    h.compression = compression;
    h.xPels = 2835;
    h.sizeImage = 1234;
    Bytes b = h.bytes();
    // put32 writes the masks at offsets 40, 44 and 48, just past the 40-byte header, in red,
    // green, blue order; with any other compression the block carries no masks.
    if (compression == kBitFields) {
        put32(b, 40, red);
        put32(b, 44, green);
        put32(b, 48, blue);
    }
    return b;
}

// Keeps only the first n bytes of a copy; masks_missing uses it to cut header16's block back to 40
// bytes, dropping the masks.
Bytes first_bytes(Bytes b, std::size_t n) {
    b.resize(n);
    return b;
}

// Source rows of 16-bit pixels, each row padded to 4 bytes with 0xEE.
Bytes rows16(const std::vector<std::vector<std::uint16_t>>& rows) {
    // Each pixel goes out low byte first. A row of 3 pixels is 6 bytes and gets two 0xEE bytes to
    // reach 8; a result that copied source padding would then show 0xEE instead of the zero fill
    // bytes the tables expect.
    Bytes out;
    for (const auto& row : rows) {
        // start marks where this row began, so the padding is counted per row and not over the
        // whole block.
        const std::size_t start = out.size();
        for (std::uint16_t p : row) {
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
        }
        while ((out.size() - start) % 4) out.push_back(0xEE);
    }
    return out;
}

// The 40-byte header every result carries.
Bytes header24(std::int32_t width, std::int32_t height) {
    // InfoHeader with only depth, width and height set; GivesExactBytes compares every result's
    // header block with this byte for byte.
    InfoHeader h;
    h.bitCount = 24;
    h.width = width;
    h.height = height;
    return h.bytes();
}

void attach(CDib& dib, const Bytes& header, const Bytes& bits) { dib.AttachDib(block_of(header), block_of(bits)); }

// buf holds two hex digits, a space and the terminator, so each byte prints as "AB ".
std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    return s;
}

// ---------------------------------------------------------------------------

struct ConvertCase {
    const char* name;
    Bytes header;
    Bytes bits;
    std::int32_t width, height;
    // Includes each row's fill bytes, which must be zero.
    Bytes want;  // the whole result bits block
};

// Lets gtest name a failing case by its name instead of dumping the byte vectors.
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class Convert16To24Table : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Convert16To24Table, GivesExactBytes) {
    const ConvertCase& c = GetParam();
    CDib src, dst;
    attach(src, c.header, c.bits);
    ASSERT_EQ(src.Convert16To24(&dst), 1);
    EXPECT_EQ(bytes_of(dst.GetBitmapInfo()), header24(c.width, c.height));
    const Bytes have = bytes_of(dst.GetBits());
    EXPECT_EQ(have, c.want) << "have " << hex(have) << "\nwant " << hex(c.want);
    // The conversion reads the source but must leave its bits block byte for byte as attached.
    EXPECT_EQ(bytes_of(src.GetBits()), c.bits) << "the source changed";
}

// Output is blue, green, red per pixel: blue = (p & 0x1F) << 3 | 7, green = (p >> 5 & 0x3F) << 2,
// red = (p >> 11) << 3 | 7. For 0x0841: blue 1 << 3 | 7 = 15, green 2 << 2 = 8, red 1 << 3 | 7 =
// 15, the first three bytes of three_by_two. Width 5 gives 15 bytes, rounded up to a stride of 16.
INSTANTIATE_TEST_SUITE_P(
    Table, Convert16To24Table,
    ::testing::Values(
        // Black, white, red, green, blue: stride 16, one fill byte.
        ConvertCase{"channel_extremes",
                    header16(5, 1),
                    rows16({{0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F}}),
                    5,
                    1,
                    {7, 0, 7, 255, 252, 255, 7, 0, 255, 7, 252, 7, 255, 0, 7, 0}},
        // 3 x 2: stride 12, 24 bytes, bytes 9 to 11 of each row zero; row order kept.
        ConvertCase{"three_by_two",
                    header16(3, 2),
                    rows16({{0x0841, 0x1082, 0x8410}, {0x0020, 0x0001, 0x0800}}),
                    3,
                    2,
                    {15, 8, 15, 23, 16, 23, 135, 128, 135, 0, 0, 0, 7, 4, 7, 15, 0, 7, 7, 0, 15, 0, 0, 0}},
        // Top-down sources keep their negative height and their row order.
        ConvertCase{"top_down",
                    header16(1, -2),
                    rows16({{0xFFFF}, {0x0000}}),
                    1,
                    -2,
                    {255, 252, 255, 0, 7, 0, 7, 0}},
        // Any other red mask: same size, all black, fill bytes included.
        ConvertCase{"layout_555",
                    header16(3, 2, kBitFields, 0x7C00, 0x03E0, 0x001F),
                    rows16({{0xFFFF, 0x7FFF, 0x1234}, {0xFFFF, 0x0000, 0x7C00}}),
                    3,
                    2,
                    Bytes(24, 0)},
        ConvertCase{"layout_bgr565",
                    header16(2, 1, kBitFields, 0x001F, 0x07E0, 0xF800),
                    rows16({{0xFFFF, 0x1234}}),
                    2,
                    1,
                    Bytes(8, 0)},
        ConvertCase{"zero_width", header16(0, 3), Bytes{}, 0, 3, Bytes{}},
        // Rows without pixels take no pass (the benchmark BM_Convert16To24ZeroWidthTallest
        // times it); the result has an empty bits block.
        ConvertCase{"zero_width_tallest", header16(0, INT32_MAX), Bytes{}, 0, INT32_MAX, Bytes{}},
        ConvertCase{"zero_width_tallest_top_down", header16(0, -INT32_MAX), Bytes{}, 0, -INT32_MAX, Bytes{}},
        // A header block that ends before the masks reads the red mask as 0.
        ConvertCase{"masks_missing", first_bytes(header16(1, 1), 40),
                    rows16({{0xFFFF}}), 1, 1, Bytes(4, 0)}),
    [](const ::testing::TestParamInfo<ConvertCase>& i) { return std::string(i.param.name); });

TEST(Convert16To24, EveryPixelValueFollowsTheChannelRules) {
    // All 65536 values in one 256 x 256 image.
    std::vector<std::vector<std::uint16_t>> rows(256, std::vector<std::uint16_t>(256));
    // Row p / 256, column p % 256. A 256-pixel row is 768 bytes, already a multiple of 4, so no
    // fill bytes exist and pixel p's bytes sit at p * 3 in the result.
    for (unsigned p = 0; p < 65536; ++p) rows[p / 256][p % 256] = static_cast<std::uint16_t>(p);
    CDib src, dst;
    attach(src, header16(256, 256), rows16(rows));
    ASSERT_EQ(src.Convert16To24(&dst), 1);
    const Bytes have = bytes_of(dst.GetBits());
    // 256 rows of 768 bytes; checked first so the indexing below stays in range.
    ASSERT_EQ(have.size(), 256u * 768u);
    for (unsigned p = 0; p < 65536; ++p) {
        const std::uint8_t want[3] = {static_cast<std::uint8_t>((p & 0x1F) << 3 | 7),
                                      static_cast<std::uint8_t>((p >> 5 & 0x3F) << 2),
                                      static_cast<std::uint8_t>((p >> 11) << 3 | 7)};
        for (int ch = 0; ch < 3; ++ch)
            ASSERT_EQ(have[p * 3 + ch], want[ch]) << "pixel " << std::hex << p << " channel " << ch << ": have "
                                                  << int(have[p * 3 + ch]) << ", want " << int(want[ch]);
    }
}

// Source and target are one object: the conversion must read the old blocks before it replaces
// them. Width 3 gives 9 bytes plus 3 fill bytes, hence 12.
TEST(Convert16To24, InPlaceReplacesTheObjectsOwnBlocks) {
    const Bytes bits = rows16({{0xF800, 0x07E0, 0x001F}});
    CDib dib;
    attach(dib, header16(3, 1), bits);
    ASSERT_EQ(dib.Convert16To24(&dib), 1);  // the sanitizer build catches a read of freed blocks
    EXPECT_EQ(bytes_of(dib.GetBitmapInfo()), header24(3, 1));
    EXPECT_EQ(bytes_of(dib.GetBits()), (Bytes{7, 0, 255, 7, 252, 7, 255, 0, 7, 0, 0, 0}));
}

TEST(Convert16To24, FillBytesAreZeroWhateverTheMemoryHeldBefore) {
    const Bytes bits = rows16({{0xFFFF}, {0xFFFF}, {0xFFFF}});  // 1 x 3: 3 bytes a row, stride 4
    CDib src;
    attach(src, header16(1, 3), bits);
    // Four rounds, so one allocation that happens not to reuse the dirty block does not hide the
    // case.
    for (int round = 0; round < 4; ++round) {
        // A freed block of 12 bytes, the size of the result (stride 4 times 3 rows), filled with
        // 0xAA so that memory the allocator hands back would show 0xAA wherever the conversion
        // left fill bytes unwritten.
        unsigned char* dirty = DibAlloc(12);
        std::memset(dirty, 0xAA, 12);
        DibFree(dirty);
        CDib dst;
        ASSERT_EQ(src.Convert16To24(&dst), 1);
        EXPECT_EQ(bytes_of(dst.GetBits()), (Bytes{255, 252, 255, 0, 255, 252, 255, 0, 255, 252, 255, 0}));
    }
}

// ---------------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    // An empty header means AttachDib is never called, leaving src with no image.
    Bytes header;  // empty: no image
    long bitsSize;  // -1: no bits block
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Convert16To24Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Convert16To24Refusal, ReturnsZeroAndLeavesTheTargetAsItWas) {
    const RefusalCase& c = GetParam();
    CDib src;
    if (!c.header.empty())
        src.AttachDib(block_of(c.header), c.bitsSize < 0 ? nullptr : block_of(pattern(c.bitsSize, 3)));
    CDib target;
    attach(target, header24(2, 2), pattern(16, 4));
    // Pointers, not only bytes, are compared: a refusal that swapped in equal copies of the
    // target's blocks would still fail.
    unsigned char* const oldHeader = target.GetBitmapInfo();
    unsigned char* const oldBits = target.GetBits();
    EXPECT_EQ(src.Convert16To24(&target), 0);
    EXPECT_EQ(target.GetBitmapInfo(), oldHeader);
    EXPECT_EQ(target.GetBits(), oldBits);
    EXPECT_EQ(bytes_of(target.GetBits()), pattern(16, 4));
}

// A plain header at the given depth, 3 x 2; the 8-bit one gets a 1024-byte tail after the 40-byte
// header.
Bytes plain_header(std::uint16_t bitCount) {
    InfoHeader h;
    h.bitCount = bitCount;
    h.width = 3;
    h.height = 2;
    Bytes b = h.bytes();
    if (bitCount == 8) b.resize(40 + 1024);
    return b;
}

// 3 x 2 at 16 bits needs (6 + 3) & ~3 = 8 bytes a row, 16 in all, so 15 is one byte short;
// top-down 8 bytes holds only one row. height_int_min has no positive int32 counterpart.
INSTANTIATE_TEST_SUITE_P(
    Table, Convert16To24Refusal,
    ::testing::Values(RefusalCase{"no_image", {}, -1},
                      RefusalCase{"no_bits_block", header16(3, 2), -1},
                      RefusalCase{"rgb16_without_masks", header16(3, 2, 0), 16},
                      RefusalCase{"depth8", plain_header(8), 16},
                      RefusalCase{"depth24", plain_header(24), 24},
                      RefusalCase{"bits_block_one_byte_short", header16(3, 2), 15},
                      RefusalCase{"top_down_block_short", header16(3, -2), 8},
                      RefusalCase{"negative_width", header16(-3, 2), 16},
                      // Both sizes run past 32 bits; refused before anything is allocated.
                      RefusalCase{"huge_width", header16(0x7FFFFFFF, 2), 64},
                      RefusalCase{"height_int_min", header16(1, INT32_MIN), 64}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------

TEST(ConvertCorpus, EveryFileThroughConvert16To24) {
    const std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus of third-party files";
    MessageCapture quiet;
    int converted = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        CDib src;
        // Files the load refuses are skipped; MessageCapture quiet keeps their messages from the
        // output.
        if (!src.LoadFile2Dib((corpus_dir() + "/" + name).c_str())) continue;
        const Bytes hb = bytes_of(src.GetBitmapInfo());
        CDib dst;
        const int result = src.Convert16To24(&dst);

        // In place, on a copy: the result must match the one into another object.
        CDib copy(src);
        // The copy must give the same return value in place, and on success the same blocks as the
        // conversion into dst.
        EXPECT_EQ(copy.Convert16To24(&copy), result);
        if (result) {
            EXPECT_EQ(bytes_of(copy.GetBitmapInfo()), bytes_of(dst.GetBitmapInfo()));
            EXPECT_EQ(bytes_of(copy.GetBits()), bytes_of(dst.GetBits()));
        }
        // The red mask sits at offset 40 to 43 of the header block, so shorter blocks cannot be
        // classified and only the agreement check above applies.
        if (hb.size() < 52) continue;
        // Header block offsets read here: width at 4, height at 8, depth at 14, compression at 16,
        // red mask at 40.
        const auto width = static_cast<std::int32_t>(get32(&hb[4]));
        const auto height = static_cast<std::int32_t>(get32(&hb[8]));
        const bool is565 = get16(&hb[14]) == 16 && get32(&hb[16]) == kBitFields && get32(&hb[40]) == 0xF800;
        // Negating through 64 bits, because negating INT32_MIN in 32 bits overflows.
        const std::size_t rows = static_cast<std::size_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
        // Two bytes a pixel rounded up to a multiple of 4: width 3 gives (6 + 3) & ~3 = 8.
        const std::size_t srcStride = (2 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
        // Only ordinary 5-6-5 files with a sane width and enough pixel bytes must convert;
        // anything else was checked only for in-place agreement.
        if (!is565 || width <= 0 || width > 100000 || DibSize(src.GetBits()) < srcStride * rows) continue;

        // An ordinary 5-6-5 file: every pixel by the channel rules.
        ASSERT_EQ(result, 1);
        ++converted;
        const Bytes s = bytes_of(src.GetBits()), d = bytes_of(dst.GetBits());
        // Three bytes a pixel rounded up to 4: width 3 gives (9 + 3) & ~3 = 12.
        const std::size_t stride = (3 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
        ASSERT_EQ(d.size(), stride * rows);
        for (std::size_t y = 0; y < rows; ++y)
            for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
                const unsigned p = get16(&s[y * srcStride + 2 * x]);
                const std::uint8_t* q = &d[y * stride + 3 * x];
                ASSERT_EQ(q[0], (p & 0x1F) << 3 | 7) << "row " << y << " column " << x;
                ASSERT_EQ(q[1], (p >> 5 & 0x3F) << 2) << "row " << y << " column " << x;
                ASSERT_EQ(q[2], (p >> 11) << 3 | 7) << "row " << y << " column " << x;
            }
    }
    // Guards against a corpus in which every file was skipped, which would make the loop prove
    // nothing.
    EXPECT_GT(converted, 0) << "the corpus holds no ordinary 5-6-5 file";
}

}  // namespace
