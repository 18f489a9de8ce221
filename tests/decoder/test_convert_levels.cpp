// The vector converters of every level the processor runs, against the model
// bit for bit: every converter, rectangles on every edge of the picture and
// of the surface, row lengths around every vector width, and whole pictures
// whose rows have no padding, so that the last pixel of the top row is the
// last byte of the source. Sources end at a guard page, and so do surfaces
// (their last row has no pitch slack behind it); bytes before a surface's
// first pixel are checked unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "codec.h"
#include "convert.h"
#include "decode_model.h"
#include "host.h"

using namespace decoder_test;
using bmpk::rows::Variant;
using refhost::GuardedBuffer;
using refhost::Surface;

namespace {

struct Pair {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t format;
};
constexpr Pair kPairs[] = {
    {"24ToArgb", 24, SURFACE_ARGB32}, {"8ToGray", 8, SURFACE_8BIT}, {"8ToAlpha", 8, SURFACE_ARGB32}};

struct Rect {
    std::int32_t dx, dy, w, h, sx, sy;
};

// Rectangles of a w x h picture: whole, a strip at each edge, a corner pixel
// at each corner, and an inside piece.
std::vector<Rect> rects_of(std::int32_t w, std::int32_t h) {
    const std::int32_t k = w < 5 ? w : 5;
    std::vector<Rect> r = {
        {0, 0, w, h, 0, 0},              // whole
        {0, 0, k, h, 0, 0},              // left edge
        {2, 1, k, h, w - k, 0},          // right edge
        {0, 0, w, 1, 0, 0},              // top row (the last row in memory)
        {1, 2, w, 1, 0, h - 1},          // bottom row (the first in memory)
        {0, 0, 1, 1, w - 1, 0},          // top-right pixel: the source's last pixel
        {3, 0, 1, 1, 0, h - 1},          // bottom-left pixel: the source's first
    };
    if (w > 2 && h > 2) r.push_back({1, 1, w - 2, h - 2, 1, 1});
    return r;
}

class ConverterLevels : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        if (!bmpk::rows::cpu_supports(GetParam()))
            GTEST_SKIP() << "this processor cannot run " << bmpk::rows::variant_name(GetParam());
        ASSERT_TRUE(bmpdec::select_row_converters(GetParam()));
    }
    void TearDown() override { bmpdec::select_row_converters(Variant::Scalar); }

    // Converts r of the file into a surface that ends where the rectangle
    // does (plus pitchExtra per row) and compares with the model.
    void check(const Bytes& file, const Pair& p, const Rect& r, std::int32_t pitchExtra, const std::string& what) {
        GuardedBuffer src(file.size() - 14);
        std::memcpy(src.data(), file.data() + 14, src.size());
        const std::int32_t sw = r.dx + r.w, sh = r.dy + r.h;
        const std::int32_t bpp = p.format == SURFACE_ARGB32 ? 4 : 1;
        const std::int32_t pitch = sw * bpp + pitchExtra;
        Surface s(sw, sh, p.format, pitch);
        const Bytes before = testing_support::pattern(s.byte_size(), 5);
        std::memcpy(s.bits(), before.data(), before.size());
        const std::uint64_t rows = bmpdec::rows_offset(get32(&file[30]), get32(&file[46]), get16(&file[28]));
        ASSERT_EQ(bmpdec::ConvertRows(src.data(), s.bits(), src.data() + (rows - 14), r.dx, r.dy, r.w, r.h, r.sx,
                                      r.sy, s.pitch(), p.format, src.size()),
                  0)
            << what;
        const ModelResult want = model_decode(file, file.size(), {sw, sh, pitch, p.format}, before,
                                              DecodeRequest{r.dx, r.dy, r.w, r.h, r.sx, r.sy});
        ASSERT_EQ(want.rc, 0) << what;
        ASSERT_EQ(Bytes(s.bits(), s.bits() + s.byte_size()), want.surface) << what;
        ASSERT_TRUE(s.slack_untouched()) << what;
    }
};

TEST_P(ConverterLevels, RectanglesOnEveryEdge) {
    const std::int32_t widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 21, 22, 23, 31, 32, 33, 34, 35,
                                   63, 64, 65, 66, 67, 95, 96, 97, 127, 128, 129, 130, 131, 200};
    for (const Pair& p : kPairs)
        for (std::int32_t w : widths) {
            const Bytes file = make_bmp(w, 3, p.bitCount, 0, static_cast<std::uint32_t>(w));
            for (const Rect& r : rects_of(w, 3))
                for (std::int32_t extra : {0, 3})
                    check(file, p, r, extra,
                          std::string(p.name) + " width " + std::to_string(w) + " rect " + std::to_string(r.sx) +
                              "," + std::to_string(r.sy) + " " + std::to_string(r.w) + "x" + std::to_string(r.h) +
                              " pitch+" + std::to_string(extra));
        }
}

// Rows without padding: the top row's last pixel is the last byte of the
// source, right before the guard page.
TEST_P(ConverterLevels, LastPixelOfAnUnpaddedPixelArray) {
    for (const Pair& p : kPairs)
        for (std::int32_t w : {4, 8, 12, 16, 32, 64, 128, 256, 260}) {
            const Bytes file = make_bmp(w, 5, p.bitCount, 0, static_cast<std::uint32_t>(w) + 1);
            const std::uint64_t stride = static_cast<std::uint64_t>(w) * p.bitCount / 8;
            ASSERT_EQ(stride % 4, 0u);
            check(file, p, {0, 0, w, 5, 0, 0}, 0, std::string(p.name) + " whole, width " + std::to_string(w));
            check(file, p, {0, 0, 1, 1, w - 1, 0}, 0, std::string(p.name) + " last pixel, width " + std::to_string(w));
        }
}

// An 8-bit picture with a gray ramp for a palette takes the copying path;
// a colour table cut short by the end of the source reads as black.
TEST_P(ConverterLevels, GrayRampAndShortTables) {
    for (std::int32_t w : {1, 7, 64, 100}) {
        Bytes ramp = make_bmp(w, 4, 8);
        for (int i = 0; i < 256; ++i) ramp[54 + 4 * i] = ramp[55 + 4 * i] = ramp[56 + 4 * i] = static_cast<std::uint8_t>(i);
        for (const Pair& p : {kPairs[1], kPairs[2]})
            check(ramp, p, {0, 0, w, 4, 0, 0}, 0, std::string(p.name) + " gray ramp, width " + std::to_string(w));
    }
    // Two entries; rows straight after them, so indices past 1 read beyond the source's table.
    const Bytes shortTable = make_bmp(40, 2, 8, 2);
    for (const Pair& p : {kPairs[1], kPairs[2]})
        check(shortTable, p, {0, 0, 40, 2, 0, 0}, 0, std::string(p.name) + " two entries");
}

// Large enough to stream its stores.
TEST_P(ConverterLevels, StreamedSurfaces) {
    for (const Pair& p : kPairs) {
        const std::uint64_t bpp = p.format == SURFACE_8BIT ? 1 : 4;
        const std::int32_t w = 1501;
        const auto h = static_cast<std::int32_t>(bmpk::rows::kStreamThreshold / (bpp * w) + 1);
        const Bytes file = make_bmp(w, h, p.bitCount, 0, 77);
        check(file, p, {0, 0, w, h, 0, 0}, 0, std::string(p.name) + " streamed, aligned");
        check(file, p, {1, 0, w - 1, h, 1, 0}, 2, std::string(p.name) + " streamed, odd pitch");
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, ConverterLevels,
                         ::testing::Values(Variant::Scalar, Variant::Sse2, Variant::Ssse3, Variant::Avx2,
                                           Variant::Avx512, Variant::Avx512Vbmi),
                         [](const auto& info) { return std::string(bmpk::rows::variant_name(info.param)); });

// Until a module chooses, the scalar level runs; after the choice at attach,
// the fastest level the processor runs.
TEST(ConverterChoice, ReferenceUntilChosen) {
    bmpdec::select_row_converters(Variant::Scalar);
    EXPECT_EQ(bmpk::rows::active_variant(), Variant::Scalar);
    bmpdec::choose_row_converters();
    EXPECT_EQ(bmpk::rows::active_variant(), bmpk::rows::best_variant());
    bmpdec::select_row_converters(Variant::Scalar);
}

// Each depth and format pair reaches its own converter, and a pair the
// table lacks reaches none: 24-bit into gray once landed on the 8-bit
// converter of the ARGB slot.
TEST(ConverterChoice, EveryPairHasItsOwnRoute) {
    EXPECT_EQ(bmpdec::converter_for(24, SURFACE_8BIT), nullptr);
    EXPECT_EQ(bmpdec::converter_for(4, SURFACE_ARGB32), nullptr);
    EXPECT_EQ(bmpdec::converter_for(16, SURFACE_ARGB32), nullptr);
    EXPECT_NE(bmpdec::converter_for(8, SURFACE_8BIT), bmpdec::converter_for(8, SURFACE_ARGB32));
    EXPECT_NE(bmpdec::converter_for(8, SURFACE_ARGB32), bmpdec::converter_for(24, SURFACE_ARGB32));
    EXPECT_EQ(bmpdec::check_conversion(24, SURFACE_8BIT), bmpdec::ConvertFault::NoConverter);
}

// The rule a tool asks and the plug-in's table agree: a pair has a converter
// exactly when the check lets it through.
TEST(ConverterChoice, TheTableHoldsExactlyThePairsTheCheckAllows) {
    for (const std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT, SURFACE_ARGB32 | SURFACE_8BIT, 0x1u})
        for (std::uint32_t bits = 0; bits <= 64; ++bits) {
            const auto bitCount = static_cast<std::uint16_t>(bits);
            EXPECT_EQ(bmpdec::converter_for(bitCount, format) != nullptr,
                      bmpdec::check_conversion(bitCount, format) == bmpdec::ConvertFault::None)
                << bits << " bits, format " << format;
        }
}

}  // namespace
