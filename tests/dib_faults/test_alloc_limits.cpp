// What the library allocates, counted by the allocator itself: a load at
// most the file's length, an operation no more than its source can fill,
// and a hostile header nothing large, on the 32-bit and the 64-bit build.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "DibFaults.h"
#include "fault_util.h"
#include "save_replace_util.h"

using namespace testing_support;

namespace {

// A sub-image's header block: 40 bytes and a colour table of 256 entries at
// most, whatever the source's header block holds.
constexpr std::uint64_t kSubHeaderMost = 40 + 1024;
// The result header of a conversion.
constexpr std::uint64_t kConvertHeader = 40;
// What a save may add to the blocks it writes: the file header, and masks
// or a colour table the header counts but the block lacks, filled with zeros.
constexpr std::uint64_t kSaveFillMost = 14 + 12 + 1024;

struct Limits {
    std::uint64_t length = 0;      // of the file loaded
    std::uint64_t largest = 0;     // the largest request of any operation
    int subResult = -1, convertResult = -1;
};

// Loads the file and runs every operation that allocates on what it loaded,
// checking each against what its source can fill. Returns what it saw.
Limits check_file(const std::string& path, const std::string& scratch) {
    Limits out;
    out.length = read_file(path).size();
    CDib dib;
    {
        AllocCount count;
        const int loaded = dib.LoadFile2Dib(path.c_str());
        const DibAllocCounts c = count.read();
        EXPECT_LE(c.requested, out.length) << "the load asked for more than the file holds";
        EXPECT_LE(c.peak, static_cast<std::int64_t>(out.length));
        out.largest = std::max(out.largest, c.largest);
        if (!loaded) return out;
    }
    const std::uint64_t header = DibSize(dib.GetBitmapInfo());
    const std::uint64_t bits = DibSize(dib.GetBits());
    EXPECT_LE(header + bits, out.length);

    {
        AllocCount count;
        CDib copy(dib);
        const DibAllocCounts c = count.read();
        EXPECT_EQ(c.requested, header + bits) << "a copy is its source's blocks, no more";
        out.largest = std::max(out.largest, c.largest);
    }
    // The whole picture, a rectangle far past it, and a small one.
    for (RECT r : {RECT{0, 0, INT_MAX, INT_MAX}, RECT{0, 0, 40000, 40000}, RECT{1, 1, 3, 3}}) {
        AllocCount count;
        CDib sub;
        const int rc = dib.CreateSubDib(&sub, r);
        if (r.right == INT_MAX) out.subResult = rc;
        const DibAllocCounts c = count.read();
        EXPECT_LE(c.requested, kSubHeaderMost + bits) << "a sub-image larger than its source can fill";
        out.largest = std::max(out.largest, c.largest);
    }
    {
        AllocCount count;
        CDib converted;
        out.convertResult = dib.Convert16To24(&converted);
        const DibAllocCounts c = count.read();
        // Three bytes for two, and a row of one pixel takes 4 bytes either way.
        EXPECT_LE(c.requested, kConvertHeader + 2 * bits) << "a conversion larger than its source can fill";
        out.largest = std::max(out.largest, c.largest);
    }
    {
        AllocCount count;
        const int saved = dib.SaveDib2File(scratch.c_str());
        EXPECT_EQ(count.read().calls, 0u) << "a save allocates no block";
        if (saved) {
            EXPECT_LE(read_file(scratch).size(), header + bits + kSaveFillMost) << "the save wrote more than is held";
        }
    }
    return out;
}

// ---- Hostile headers ----------------------------------------------------------------

struct HostileCase {
    const char* name;
    std::int32_t width, height;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t clrUsed;
    std::uint32_t sizeImage;
    std::size_t pixelBytes;  // what the file holds after its header block
    int convertResult;       // 1 only where no pixel is needed: a zero width
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// The file: a 40-byte header, the masks of a bit-field picture, then the pixels.
Bytes hostile_file(const HostileCase& c) {
    InfoHeader ih{40, c.width, c.height};
    ih.bitCount = c.bitCount;
    ih.compression = c.compression;
    ih.clrUsed = c.clrUsed;
    ih.sizeImage = c.sizeImage;
    Bytes header = ih.bytes();
    if (c.compression == 3) {
        put32(header, 40, 0xF800);
        put32(header, 44, 0x07E0);
        put32(header, 48, 0x001F);
    }
    return bmp_file(header, pattern(c.pixelBytes, 6));
}

class HostileHeaders : public ::testing::TestWithParam<HostileCase> {};

// The load takes the file's bytes and no more, and every operation that
// would size a block by the header refuses, asking the allocator for
// nothing large.
TEST_P(HostileHeaders, AreRefusedWithoutALargeAllocation) {
    const HostileCase& c = GetParam();
    TempDir tmp;
    const std::string path = tmp.path("h.bmp");
    ASSERT_TRUE(write_file(path, hostile_file(c)));
    const Limits seen = check_file(path, tmp.path("saved.bmp"));
    EXPECT_LE(seen.largest, seen.length + kSubHeaderMost) << "a large allocation";
    EXPECT_EQ(seen.subResult, 0) << "a sub-image of a picture its pixels cannot fill";
    EXPECT_EQ(seen.convertResult, c.convertResult) << "a conversion of a picture its pixels cannot fill";
    EXPECT_TRUE(no_leaks_found());
}

constexpr std::uint32_t kBitFields = 3;

INSTANTIATE_TEST_SUITE_P(
    Table, HostileHeaders,
    ::testing::Values(HostileCase{"square_40000_24", 40000, 40000, 24, 0, 0, 0, 64, 0},
                      HostileCase{"square_40000_16", 40000, 40000, 16, kBitFields, 0, 0, 64, 0},
                      HostileCase{"square_40000_8", 40000, 40000, 8, 0, 0, 0, 1024 + 64, 0},
                      HostileCase{"square_40000_32", 40000, 40000, 32, 0, 0, 0, 64, 0},
                      HostileCase{"width_near_2_31_8", INT_MAX, 1, 8, 0, 0, 0, 1024 + 64, 0},
                      HostileCase{"width_near_2_31_16", INT_MAX - 1, 2, 16, kBitFields, 0, 0, 64, 0},
                      HostileCase{"width_near_2_31_24", INT_MAX - 3, 1, 24, 0, 0, 0, 64, 0},
                      HostileCase{"width_near_2_31_32", 0x7FFFFFF0, 3, 32, 0, 0, 0, 64, 0},
                      HostileCase{"width_int_min", INT_MIN, 4, 24, 0, 0, 0, 64, 0},
                      HostileCase{"height_int_min_24", 4, INT_MIN, 24, 0, 0, 0, 64, 0},
                      HostileCase{"height_int_min_16", 4, INT_MIN, 16, kBitFields, 0, 0, 64, 0},
                      HostileCase{"height_int_min_8", 4, INT_MIN, 8, 0, 0, 0, 1024 + 64, 0},
                      HostileCase{"both_int_min", INT_MIN, INT_MIN, 24, 0, 0, 0, 64, 0},
                      HostileCase{"zero_width_tallest_16", 0, INT_MAX, 16, kBitFields, 0, 0, 64, 1},
                      HostileCase{"clr_used_huge", 40000, 40000, 8, 0, 0xFFFFFFFFu, 0, 64, 0},
                      HostileCase{"rle8_size_image_huge", 40000, 40000, 8, 1, 0, 0xFFFFFFF0u, 1024 + 64, 0}),
    [](const ::testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

// ---- Hostile file headers -------------------------------------------------------------

// bfOffBits and bfSize are the only fields a load reads: neither makes it
// take more than the file holds.
TEST(AllocLimits, FileHeaderFieldsNeverSizeALoad) {
    TempDir tmp;
    const std::string path = tmp.path("f.bmp");
    const Bytes header = InfoHeader{40, 8, 8}.bytes();
    const Bytes pixels = pattern(192, 2);
    for (std::uint32_t offBits : {0u, 13u, 14u, 53u, 54u, 55u, 300u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (std::uint32_t fileSize : {0u, 1u, 0xFFFFFFFFu}) {
            SCOPED_TRACE("bfOffBits " + std::to_string(offBits) + ", bfSize " + std::to_string(fileSize));
            Bytes file = bmp_file(header, pixels, offBits, fileSize);
            if (offBits == 0) put32(file, 10, 0);
            ASSERT_TRUE(write_file(path, file));
            CDib dib;
            AllocCount count;
            MessageCapture quiet;
            dib.LoadFile2Dib(path.c_str());
            EXPECT_LE(count.read().requested, file.size());
            EXPECT_LE(count.read().largest, file.size());
        }
    }
}

// ---- Every sample and corpus file ------------------------------------------------------

TEST(AllocLimits, EveryCorpusFileLoadsAndOperatesWithinItsLength) {
    const std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    TempDir tmp;
    std::uint64_t largestFile = 0, largestRequest = 0;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        MessageCapture quiet;
        const Limits seen = check_file(corpus_dir() + "/" + name, tmp.path("saved.bmp"));
        largestFile = std::max(largestFile, seen.length);
        largestRequest = std::max(largestRequest, seen.largest);
    }
    // The largest block ever asked for is no larger than the largest file.
    EXPECT_LE(largestRequest, largestFile);
    EXPECT_TRUE(no_leaks_found());
}

// The counts themselves: requests whether granted or not, held bytes and the
// peak as blocks come and go.
TEST(AllocCounts, CountRequestsHeldBytesAndThePeak) {
    AllocCount count;
    unsigned char* a = DibAlloc(100);
    unsigned char* b = DibAlloc(50);
    DibFree(a);
    unsigned char* c = DibAlloc(30);
    DibFree(b);
    DibFree(c);
    DibFree(nullptr);
    DibAllocCounts n = count.read();
    EXPECT_EQ(n.calls, 3u);
    EXPECT_EQ(n.requested, 180u);
    EXPECT_EQ(n.largest, 100u);
    EXPECT_EQ(n.held, 0);
    EXPECT_EQ(n.peak, 150);
    {
        // A refused request counts, and holds nothing.
        ArmedFaults failing(DibFaultSite::Alloc, 1);
        EXPECT_EQ(DibAlloc(7000), nullptr);
    }
    n = count.read();
    EXPECT_EQ(n.calls, 4u);
    EXPECT_EQ(n.largest, 7000u);
    EXPECT_EQ(n.held, 0);
    EXPECT_EQ(n.peak, 150);
    DibAllocCountStop();
    DibFree(DibAlloc(5000));
    EXPECT_EQ(DibAllocCountRead().calls, 4u) << "counted after the stop";
}

}  // namespace
