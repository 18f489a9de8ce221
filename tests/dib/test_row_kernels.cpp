// The library's choice of row kernels: each level the processor runs gives
// the bytes of the scalar reference in Convert16To24 and in painting, and
// large blocks (which come from whole pages on Linux) keep their exact size.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "DibRowKernels.h"
#include "dib_test_util.h"
#include "paint_surface.h"

using namespace testing_support;

namespace {

constexpr int kLevels = 6;
const char* const kLevelNames[kLevels] = {"scalar", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi"};

// Restores the level chosen at load.
class LevelGuard {
public:
    LevelGuard() : m_level(DibRowKernels()) {}
    ~LevelGuard() { DibSelectRowKernels(m_level); }
    int loaded() const { return m_level; }

private:
    int m_level;
};

// A 5-6-5 image of width x height with pattern pixels.
void make565(CDib& dib, std::int32_t width, std::int32_t height, std::uint32_t seed) {
    InfoHeader h;
    h.bitCount = 16;
    h.width = width;
    h.height = height;
    h.compression = 3;
    Bytes header = h.bytes();
    put32(header, 40, 0xF800);
    put32(header, 44, 0x07E0);
    put32(header, 48, 0x001F);
    const std::size_t stride = (2 * static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
    dib.AttachDib(block_of(header), block_of(pattern(stride * static_cast<std::size_t>(height), seed)));
}

TEST(RowKernelLevels, TheLevelChosenAtLoadIsOneTheProcessorRuns) {
    LevelGuard keep;
    const int chosen = DibRowKernels();
    EXPECT_EQ(DibSelectRowKernels(chosen), 1);
    EXPECT_EQ(DibSelectRowKernels(0), 1);
    EXPECT_EQ(DibRowKernels(), 0);
    EXPECT_EQ(DibSelectRowKernels(kLevels), 0);
    EXPECT_EQ(DibSelectRowKernels(-1), 0);
    EXPECT_EQ(DibRowKernels(), 0);
    std::printf("level chosen at load: %s\n", kLevelNames[chosen]);
}

TEST(RowKernelLevels, Convert16To24GivesTheReferenceBytes) {
    LevelGuard keep;
    const std::int32_t widths[] = {1, 2, 3, 5, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 95, 96, 97, 129, 1000};
    for (std::int32_t w : widths) {
        CDib src;
        make565(src, w, 3, static_cast<std::uint32_t>(w));
        ASSERT_EQ(DibSelectRowKernels(0), 1);
        CDib want;
        ASSERT_EQ(src.Convert16To24(&want), 1);
        for (int level = 1; level < kLevels; ++level) {
            if (!DibSelectRowKernels(level)) {
                std::printf("skipped: this processor cannot run %s\n", kLevelNames[level]);
                continue;
            }
            CDib have;
            ASSERT_EQ(src.Convert16To24(&have), 1);
            ASSERT_EQ(bytes_of(have.GetBits()), bytes_of(want.GetBits())) << kLevelNames[level] << " width " << w;
        }
    }
}

// PaintDIB: each level draws what the reference draws (on Linux through the
// software device context, which the kernels serve).
TEST(RowKernelLevels, PaintGivesTheReferencePixels) {
    LevelGuard keep;
    for (std::uint16_t bitCount : {8, 24, 32}) {
        InfoHeader h;
        h.bitCount = bitCount;
        h.width = 37;
        h.height = 11;
        Bytes header = h.bytes();
        if (bitCount == 8) {
            const Bytes table = pattern(1024, 3);
            header.insert(header.end(), table.begin(), table.end());
        }
        const std::size_t stride = (37 * std::size_t{bitCount} / 8 + 3) & ~std::size_t{3};
        CDib dib;
        dib.AttachDib(block_of(header), block_of(pattern(stride * 11, bitCount)));
        const RECT rects[][2] = {{{0, 0, 37, 11}, {0, 0, 37, 11}},
                                 {{3, 2, 40, 13}, {0, 0, 37, 11}},
                                 {{0, 0, 74, 22}, {0, 0, 37, 11}},
                                 {{0, 0, 20, 6}, {5, 3, 37, 11}}};
        for (const auto& r : rects) {
            Bytes want;
            for (int level = 0; level < kLevels; ++level) {
                if (!DibSelectRowKernels(level)) continue;
                PaintSurface surface(80, 30);
                RECT dest = r[0], source = r[1];
                ASSERT_EQ(dib.PaintDIB(surface.dc(), &dest, &source, nullptr), 1);
                const Bytes have = surface.pixels();
                if (level == 0)
                    want = have;
                else
                    ASSERT_EQ(have, want) << bitCount << "-bit, " << kLevelNames[level] << ", dest " << dest.right;
            }
        }
    }
}

// Blocks from a few bytes to tens of megabytes: the exact size, every byte
// writable, and freed without complaint.
TEST(LargeBlocks, KeepTheirExactSize) {
    const DWORD sizes[] = {1, 4095, (4u << 20) - 17, (4u << 20) - 16, (4u << 20) + 1, (48u << 20) + 54, 64u << 20};
    for (DWORD n : sizes) {
        unsigned char* b = DibAlloc(n);
        ASSERT_NE(b, nullptr) << n;
        EXPECT_EQ(DibSize(b), n);
        std::memset(b, 0xA5, n);
        EXPECT_EQ(b[0], 0xA5);
        EXPECT_EQ(b[n - 1], 0xA5);
        DibFree(b);
    }
}

// A conversion whose new block is a large one.
TEST(LargeBlocks, Convert16To24IntoALargeBlock) {
    LevelGuard keep;
    CDib src;
    make565(src, 1601, 1000, 9);
    ASSERT_EQ(DibSelectRowKernels(0), 1);
    CDib want;
    ASSERT_EQ(src.Convert16To24(&want), 1);
    const DWORD stride = (3 * 1601 + 3) & ~3u;
    ASSERT_EQ(DibSize(want.GetBits()), stride * 1000);
    ASSERT_EQ(DibSelectRowKernels(keep.loaded()), 1);
    CDib have;
    ASSERT_EQ(src.Convert16To24(&have), 1);
    EXPECT_EQ(bytes_of(have.GetBits()), bytes_of(want.GetBits()));
}

}  // namespace
