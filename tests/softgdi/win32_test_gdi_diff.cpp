// The software device context against the real GDI: the same DIBs drawn by
// both into 32-bit top-down surfaces must give the same bytes, alpha included.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "paint_surface.h"
#include "softgdi_test_util.h"

using namespace testing_support;

namespace {

// One drawing call, described once and made through both implementations.
struct Call {
    // Chooses which argument set the call uses; only that one of set and str is filled.
    bool stretch = false;
    softgdi::SetBitsArgs set;
    softgdi::StretchArgs str;
};

// The two return values are compared only as zero against nonzero; difference is the text
// first_difference gives, empty when the surfaces agree byte for byte.
struct Outcome {
    int gdiResult = 0, softResult = 0;
    std::string difference;
};

// Draws call c from d once through the real GDI and once through the software path, each onto a
// fresh sw × sh surface, and reports both results and the first byte that differs.
Outcome run(const TestDib& d, const Call& c, int sw, int sh) {
    const bmp::DibFormat f = d.format();
    PaintSurface g(sw, sh);
    // COLORONCOLOR makes GDI stretches drop or repeat whole pixels instead of blending them, the
    // mode the software results are compared against.
    SetStretchBltMode(g.dc(), COLORONCOLOR);
    SoftSurface s(sw, sh);
    Outcome o;
    // The TestDib header block serves unchanged as the BITMAPINFO that GDI reads.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(d.header.data());
    if (c.stretch) {
        const auto& a = c.str;
        o.gdiResult = StretchDIBits(g.dc(), a.xDest, a.yDest, a.destWidth, a.destHeight, a.xSrc, a.ySrc, a.srcWidth,
                                    a.srcHeight, d.bits.data(), info, DIB_RGB_COLORS, SRCCOPY);
        o.softResult = softgdi::stretch_dibits_to_surface(s.surface, a, d.header_block(), d.bits_block());
    } else {
        const auto& a = c.set;
        // The band's first row is at the start of the array handed in.
        const std::size_t skip = f.is_rle() ? 0 : static_cast<std::size_t>(f.stride * a.startScan);
        const softgdi::Block bits{d.bits.data() + skip, d.bits.size() - skip};
        o.gdiResult = SetDIBitsToDevice(g.dc(), a.xDest, a.yDest, a.width, a.height, a.xSrc, a.ySrc, a.startScan,
                                        a.scanLines, bits.data, info, DIB_RGB_COLORS);
        // Both implementations get the same shortened block, so they start from the same byte.
        o.softResult = softgdi::set_dibits_to_surface(s.surface, a, d.header_block(), bits);
    }
    o.difference = first_difference(s.pixels, g.pixels(), sw);
    return o;
}

// Builds its call from the picture's width and height, so one scenario fits DIBs of every size.
struct Scenario {
    const char* name;
    std::function<Call(int w, int h)> make;
};

// Arguments in SetDIBitsToDevice order: destination origin, size, source origin, first scan line
// and number of scan lines, with the unsigned fields cast from int.
Call set_call(int xd, int yd, int w, int h, int xs, int ys, int start, int lines) {
    Call c;
    c.set = {xd, yd, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), xs, ys,
             static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(lines)};
    return c;
}
// Arguments in StretchDIBits order; a negative destination or source size mirrors that axis.
Call stretch_call(int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs) {
    Call c;
    c.stretch = true;
    c.str = {xd, yd, wd, hd, xs, ys, ws, hs};
    return c;
}

// Unscaled, banded, clipped, and stretched up by whole factors.
const Scenario kExact[] = {
    {"unscaled", [](int w, int h) { return set_call(3, 2, w, h, 0, 0, 0, h); }},
    {"unscaled-subrect", [](int w, int h) { return set_call(1, 1, w / 2 + 1, h / 2 + 1, w / 4, h / 4, 0, h); }},
    {"unscaled-clipped-topleft", [](int w, int h) { return set_call(-2, -3, w, h, 0, 0, 0, h); }},
    {"unscaled-clipped-bottomright", [](int w, int h) { return set_call(w / 2 + 4, h / 2 + 4, w, h, 0, 0, 0, h); }},
    {"unscaled-source-outside", [](int w, int h) { return set_call(4, 4, w, h, -2, -1, 0, h); }},
    {"banded-middle", [](int w, int h) { return set_call(2, 2, w, h, 0, 0, h / 3, std::max(1, h / 3)); }},
    {"banded-first", [](int w, int h) { return set_call(2, 2, w, h, 0, 0, 0, std::max(1, h / 2)); }},
    {"banded-subrect", [](int w, int h) { return set_call(0, 0, w - 1, h - 1, 1, 1, h / 2, h - h / 2); }},
    {"stretch-2x", [](int w, int h) { return stretch_call(1, 1, 2 * w, 2 * h, 0, 0, w, h); }},
    {"stretch-3x2", [](int w, int h) { return stretch_call(0, 0, 3 * w, 2 * h, 0, 0, w, h); }},
    {"stretch-2x-subrect", [](int w, int h) { return stretch_call(2, 3, w / 2 * 2, h / 2 * 2, w / 4, h / 4, w / 2, h / 2); }},
    {"stretch-2x-clipped", [](int w, int h) { return stretch_call(-w, -h / 2, 2 * w, 2 * h, 0, 0, w, h); }},
    {"stretch-mirror-x", [](int w, int h) { return stretch_call(2 * w + 1, 0, -2 * w, 2 * h, 0, 0, w, h); }},
    {"stretch-mirror-y", [](int w, int h) { return stretch_call(0, 2 * h + 1, 2 * w, -2 * h, 0, 0, w, h); }},
    {"stretch-mirror-source", [](int w, int h) { return stretch_call(0, 0, 2 * w, 2 * h, w - 1, h - 1, -w, -h); }},
};

// Shrinking and odd factors: the choice of pixels is not documented.
const Scenario kUndocumented[] = {
    {"shrink-half", [](int w, int h) { return stretch_call(0, 0, std::max(1, w / 2), std::max(1, h / 2), 0, 0, w, h); }},
    {"shrink-2/3", [](int w, int h) { return stretch_call(0, 0, std::max(1, 2 * w / 3), std::max(1, 2 * h / 3), 0, 0, w, h); }},
    {"stretch-3/2", [](int w, int h) { return stretch_call(0, 0, 3 * w / 2, 3 * h / 2, 0, 0, w, h); }},
    {"stretch-source-outside", [](int w, int h) { return stretch_call(0, 0, 2 * w, 2 * h, -2, -1, w, h); }},
};

// Where the reference GDI does something we do not copy (docs/decisions.md):
// - stretching to more than 32767 rows, it draws only the first few dozen;
// - a negative source height on a picture of one or two rows is refused.
bool known_difference(const bmp::DibFormat& f, const Call& c) {
    // Both listed differences concern StretchDIBits only.
    if (!c.stretch) return false;
    // The height is widened to long long before abs, so negating the most negative int cannot
    // overflow; a mirrored height counts by its size.
    if (std::abs(static_cast<long long>(c.str.destHeight)) > 32767) return true;
    // For example, stretch-mirror-source passes srcHeight -h, which is skipped for a picture two
    // rows high.
    return c.str.srcHeight < 0 && f.height <= 2;
}

// Generated and RLE DIBs are always used; a corpus file is used only if it loads, its header
// parses, its bits hold every declared row and, unless includeBig, it has at most 64 × 64 = 4096
// pixels.
std::vector<TestDib> sources(bool includeBig) {
    std::vector<TestDib> out = generated_dibs();
    for (const TestDib& d : rle_dibs()) out.push_back(d);
    for (const std::string& rel : corpus_files()) {
        TestDib d;
        if (!corpus_dib(rel, d)) continue;
        const bmp::DibFormat f = d.format();
        bmp::DibFormat check;
        // Only what both can draw safely: GDI trusts the blocks it is given.
        if (bmp::parse_format(d.header_block(), check) != bmp::FormatError::Ok) continue;
        // A block shorter than the declared rows is left out, because GDI would read past its end.
        if (f.bits_bytes(static_cast<std::uint64_t>(f.height)) > d.bits.size()) continue;
        if (!includeBig && static_cast<std::int64_t>(f.width) * f.height > 64 * 64) continue;
        out.push_back(d);
    }
    return out;
}

void compare_all(const Scenario* scenarios, std::size_t n, bool includeBig) {
    int compared = 0;
    for (const TestDib& d : sources(includeBig)) {
        const bmp::DibFormat f = d.format();
        for (std::size_t i = 0; i < n; ++i) {
            const Scenario& sc = scenarios[i];
            const Call c = sc.make(f.width, f.height);
            // A band of compressed data cannot be cut by offset, so those calls are not compared.
            if (!c.stretch && f.is_rle() && c.set.startScan) continue;  // bands of compressed data: not comparable
            if (known_difference(f, c)) continue;
            // The surface is three times the picture plus 8 pixels each way: for a picture 10 wide
            // it is 38 wide, room for the 30 columns of the 3x2 stretch.
            const int sw = 3 * f.width + 8, sh = 3 * f.height + 8;
            const Outcome o = run(d, c, sw, sh);
            // Only success against failure must agree, not the exact counts the two calls return.
            EXPECT_EQ(o.softResult != 0, o.gdiResult != 0)
                << d.name << " / " << sc.name << ": result have " << o.softResult << ", want " << o.gdiResult;
            EXPECT_EQ(o.difference, "") << d.name << " / " << sc.name;
            ++compared;
        }
    }
    // The count shows how many drawings were actually compared after the skips.
    std::printf("%d drawings compared\n", compared);
}

TEST(GdiDiff, UnscaledBandedClippedAndWholeFactorStretchesMatch) {
    compare_all(kExact, std::size(kExact), true);
}

// Corpus pictures over 64 × 64 are left out of these scenarios.
TEST(GdiDiff, ShrinksAndOddFactorsMatch) { compare_all(kUndocumented, std::size(kUndocumented), false); }

}  // namespace

