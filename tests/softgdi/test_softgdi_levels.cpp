// The device context's drawing through the row kernels of every level the
// processor runs, against its reference loops, pixel for pixel: 8-, 24- and
// 32-bit pictures of many widths, unscaled and stretched (enlarged, shrunk,
// mirrored, clipped). The pixel array and the surface each end at a guard
// page, so no kernel may read or write past them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "row_kernels.h"
#include "softgdi_test_util.h"

using namespace testing_support;
using bmpk::rows::Variant;
using refhost::GuardedBuffer;

namespace {

// A surface whose last pixel abuts a guard page.
struct GuardedSurface {
    // Exactly w * h * 4 bytes, so the stride equals width * 4 and the last pixel's last byte ends
    // the buffer. Filling with kBackground makes untouched pixels match between runs.
    GuardedSurface(int w, int h) : buffer(static_cast<std::size_t>(w) * h * 4) {
        std::memset(buffer.data(), kBackground, buffer.size());
        surface = softgdi::Surface{buffer.data(), w, h, std::ptrdiff_t{w} * 4};
    }
    // Copies the pixels out so they outlive the guarded buffer once draw returns.
    std::vector<std::uint8_t> bytes() const { return {buffer.data(), buffer.data() + buffer.size()}; }
    GuardedBuffer buffer;
    softgdi::Surface surface;
};

// Only one of set and str is used, chosen by stretch.
struct Call {
    std::string name;
    bool stretch;
    softgdi::SetBitsArgs set;
    softgdi::StretchArgs str;
};

std::vector<Call> calls_for(int w, int h) {
    std::vector<Call> c;
    // The "past the right" case takes w columns from source x w/2, so half of them lie beyond the
    // picture's width.
    c.push_back({"unscaled", false, {0, 0, std::uint32_t(w), std::uint32_t(h), 0, 0, 0, std::uint32_t(h)}, {}});
    c.push_back({"unscaled clipped", false,
                 {-1, 2, std::uint32_t(w), std::uint32_t(h), 1, 0, 0, std::uint32_t(h)}, {}});
    c.push_back({"unscaled past the right", false,
                 {w / 2, 0, std::uint32_t(w), std::uint32_t(h), w / 2, 0, 0, std::uint32_t(h)}, {}});
    c.push_back({"2x", true, {}, {0, 0, 2 * w, 2 * h, 0, 0, w, h}});
    c.push_back({"3x clipped", true, {}, {-2, -1, 3 * w, 3 * h, 0, 0, w, h}});
    c.push_back({"half", true, {}, {0, 0, (w + 1) / 2, (h + 1) / 2, 0, 0, w, h}});
    // Width -w at xDest w - 1 fills columns 0 to w - 1 in reverse.
    c.push_back({"mirrored", true, {}, {w - 1, 0, -w, h, 0, 0, w, h}});
    // For w 8 this takes 5 source columns from x 4 into 7 destination columns.
    c.push_back({"part 1.5x", true, {}, {1, 1, 3 * (w / 2 + 1) / 2, h, w / 2, 0, w / 2 + 1, h}});
    c.push_back({"source past the edge", true, {}, {0, 0, w, h, 2, 0, w, h}});
    return c;
}

std::vector<std::uint8_t> draw(const TestDib& d, const Call& call, int sw, int sh) {
    // The pixel array ends at a guard page too.
    GuardedBuffer bits(d.bits.size());
    std::memcpy(bits.data(), d.bits.data(), d.bits.size());
    GuardedSurface s(sw, sh);
    const softgdi::Block b{bits.data(), bits.size()};
    if (call.stretch)
        softgdi::stretch_dibits_to_surface(s.surface, call.str, d.header_block(), b);
    else
        softgdi::set_dibits_to_surface(s.surface, call.set, d.header_block(), b);
    return s.bytes();
}

class SoftGdiLevels : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        // A level this processor lacks is skipped, not failed.
        if (!bmpk::rows::cpu_supports(GetParam()))
            GTEST_SKIP() << "this processor cannot run " << bmpk::rows::variant_name(GetParam());
    }
    // Puts the kernels back to Scalar so later tests do not inherit the level under test.
    void TearDown() override { bmpk::rows::choose(Variant::Scalar); }
};

TEST_P(SoftGdiLevels, DrawLikeTheReference) {
    struct Depth {
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::uint32_t masks[3];
    };
    const Depth depths[] = {{8, 0, {}}, {24, 0, {}}, {32, 0, {}}, {32, 3, {0xFF0000, 0x00FF00, 0x0000FF}}};
    for (const Depth& dp : depths)
        for (int w : {1, 2, 3, 5, 8, 15, 16, 17, 31, 33, 63, 64, 65, 100, 131}) {
            const int h = 3;
            // The seed is the width, so every width draws different pixels.
            DibShape shape{dp.bitCount, dp.compression, w, h, 0, {}, static_cast<std::uint32_t>(w)};
            std::memcpy(shape.masks, dp.masks, sizeof shape.masks);
            const TestDib d = generated_dib(shape, "picture");
            for (const Call& call : calls_for(w, h)) {
                // 3w + 2 by 3h + 1 holds the 3x case, which starts at (-2, -1), and leaves surface
                // area no call reaches.
                const int sw = 3 * w + 2, sh = 3 * h + 1;
                // The Scalar drawing is the reference; a fresh surface and pixel copy are then
                // drawn with the parameter's level, and the two must match byte for byte.
                ASSERT_TRUE(bmpk::rows::choose(Variant::Scalar));
                const std::vector<std::uint8_t> want = draw(d, call, sw, sh);
                ASSERT_TRUE(bmpk::rows::choose(GetParam()));
                const std::vector<std::uint8_t> have = draw(d, call, sw, sh);
                ASSERT_EQ(first_difference(have, want, sw), "")
                    << dp.bitCount << "-bit, width " << w << ", " << call.name;
            }
        }
}

// A surface large enough that its rows are streamed.
TEST_P(SoftGdiLevels, StreamedSurfaces) {
    // h = kStreamThreshold / 6000 + 1 makes a 1500-pixel-wide 32-bit picture exceed the threshold,
    // and the 2251-pixel-wide surface exceeds it by more.
    const int w = 1500, h = static_cast<int>(bmpk::rows::kStreamThreshold / (4 * 1500) + 1);
    for (std::uint16_t bitCount : {8, 24, 32}) {
        const TestDib d = generated_dib({bitCount, 0, w, h, 0, {}, 5}, "large");
        for (const Call& call : {Call{"unscaled", false, {1, 0, std::uint32_t(w), std::uint32_t(h), 0, 0, 0,
                                                            std::uint32_t(h)}, {}},
                                 Call{"1.5x wide", true, {}, {0, 0, w + w / 2, h, 0, 0, w, h}}}) {
            ASSERT_TRUE(bmpk::rows::choose(Variant::Scalar));
            const std::vector<std::uint8_t> want = draw(d, call, w + w / 2 + 1, h);
            ASSERT_TRUE(bmpk::rows::choose(GetParam()));
            const std::vector<std::uint8_t> have = draw(d, call, w + w / 2 + 1, h);
            ASSERT_TRUE(have == want) << bitCount << "-bit, " << call.name;
        }
    }
}

// Scalar is absent from the list because every case compares against it.
INSTANTIATE_TEST_SUITE_P(Levels, SoftGdiLevels,
                         ::testing::Values(Variant::Sse2, Variant::Ssse3, Variant::Avx2, Variant::Avx512,
                                           Variant::Avx512Vbmi),
                         [](const auto& info) { return std::string(bmpk::rows::variant_name(info.param)); });

}  // namespace
