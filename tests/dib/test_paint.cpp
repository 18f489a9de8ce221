// PaintDIB: its GDI calls seen through a recording table of calls (which
// forwards to the platform's own: the real GDI on Windows, ours on Linux),
// the pixels they draw, and its refusals of blocks GDI would read past.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DibGdiCalls.h"
#include "bmp_refusal.h"
#include "dib_test_util.h"
#include "paint_surface.h"
#include "softgdi_test_util.h"

using namespace testing_support;

namespace {

// One intercepted GDI call: its name, its integer arguments, and, for the two drawing calls, the
// bits and header pointers passed. Equality compares all four, so expected drawing entries must
// carry the object's own pointers.
struct Recorded {
    std::string name;
    std::vector<long long> args;  // every integer argument, in order, the HDC first
    const void* bits = nullptr;
    const void* info = nullptr;
    bool operator==(const Recorded& o) const {
        return name == o.name && args == o.args && bits == o.bits && info == o.info;
    }
};
// Lets gtest print a Recorded in failure messages, with the arguments separated by commas.
std::ostream& operator<<(std::ostream& os, const Recorded& r) {
    os << r.name << "(";
    for (long long a : r.args) os << a << ",";
    return os << " bits=" << r.bits << " info=" << r.info << ")";
}

// Turns a handle or pointer into an integer, so it can sit in Recorded::args beside the plain
// integers.
long long h(const void* p) { return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p)); }

// Installs itself as the table of GDI calls while it lives.
class Recorder {
public:
    // Sets the current recorder before installing the table, so any intercepted call finds a
    // target. DibSetGdiCalls returns the table that was in force, which is kept for restoring.
    Recorder() {
        s_current = this;
        m_previous = DibSetGdiCalls(&kTable);
    }
    // Puts back the table that was in force before, so no later test runs with the recording table
    // installed.
    ~Recorder() {
        DibSetGdiCalls(m_previous);
        s_current = nullptr;
    }
    // Calls in the order PaintDIB made them, with the HDC as args[0]. For SetDIBitsToDevice,
    // args[6], [7] and [8] are therefore the source y, the first scan line and the line count.
    std::vector<Recorded> calls;

private:
    // The platform's own table; every intercepted call is forwarded to it, so the drawing still
    // reaches the surface.
    static const DibGdiCalls& platform() { return *DibPlatformGdiCalls(); }
    // A single static pointer, so the tests keep at most one Recorder alive at a time; the palette
    // test closes its first scope before making the second.
    static inline Recorder* s_current = nullptr;
    // Each entry records its call and passes the same arguments on to the platform entry,
    // returning that entry's result.
    static inline const DibGdiCalls kTable = {
        [](HDC dc, HPALETTE p, BOOL force) {
            // Forwarded first, so that the previous palette it returns can be handed back to
            // PaintDIB, which selects it again after drawing.
            HPALETTE previous = platform().selectPalette(dc, p, force);
            s_current->calls.push_back({"SelectPalette", {h(dc), h(p), force}});
            return previous;
        },
        [](HDC dc, int mode) {
            s_current->calls.push_back({"SetStretchBltMode", {h(dc), mode}});
            return platform().setStretchBltMode(dc, mode);
        },
        [](HDC dc, int xd, int yd, DWORD w, DWORD hh, int xs, int ys, UINT start, UINT lines, const void* bits,
           const BITMAPINFO* info, UINT use) {
            s_current->calls.push_back(
                {"SetDIBitsToDevice", {h(dc), xd, yd, w, hh, xs, ys, start, lines, use}, bits, info});
            return platform().setDIBitsToDevice(dc, xd, yd, w, hh, xs, ys, start, lines, bits, info, use);
        },
        [](HDC dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
           const BITMAPINFO* info, UINT use, DWORD rop) {
            s_current->calls.push_back(
                {"StretchDIBits", {h(dc), xd, yd, wd, hd, xs, ys, ws, hs, use, rop}, bits, info});
            return platform().stretchDIBits(dc, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, use, rop);
        },
    };
    const DibGdiCalls* m_previous;
};

// A CDib holding `d`'s blocks, or the first `bitsBytes` of its bits.
void attach(CDib& dib, const TestDib& d, long long bitsBytes = -1) {
    // A negative bitsBytes keeps the whole bits block. A non-negative count cuts the block to that
    // many bytes, or pads it with zeros if larger, as vector::resize does. The header is always
    // attached whole.
    Bytes bits = d.bits;
    if (bitsBytes >= 0) bits.resize(static_cast<std::size_t>(bitsBytes));
    dib.AttachDib(block_of(d.header), block_of(bits));
}

// A 24-bit uncompressed picture, w by hgt pixels, built by generated_dib.
TestDib rgb24(int w, int hgt, std::uint32_t seed = 3) { return generated_dib({24, 0, w, hgt, 0, {}, seed}, "rgb24"); }

// ---------------------------------------------------------------------------

struct ArgCase {
    // One drawing request, and the single drawing call PaintDIB must make for it on the 100 by 80
    // picture.
    const char* name;
    RECT dest, source;
    Recorded want;  // the drawing call; the HDC and block pointers are filled in
};

// PaintDIB draws unscaled when the source and destination have equal width and height, and
// stretches otherwise; equal widths alone are not enough.
TEST(PaintDIB, PassesEachArgumentOfTheDrawingCall) {
    // For unscaled drawing, the source y is counted from the bottom: source bottom 30 on 80 rows
    // gives 80 - 30 = 50, and the band here covers rows 0 to 80. When stretching, the source top
    // is passed as given: source {0,10,50,30} gives y 10 and a size of 50 by 20.
    const ArgCase cases[] = {
        {"whole image unscaled", {10, 20, 110, 100}, {0, 0, 100, 80},
         {"SetDIBitsToDevice", {10, 20, 100, 80, 0, 0, 0, 80, 0}}},
        {"part unscaled: source y from the bottom", {0, 0, 50, 20}, {0, 10, 50, 30},
         {"SetDIBitsToDevice", {0, 0, 50, 20, 0, 50, 0, 80, 0}}},
        {"stretched", {0, 0, 200, 160}, {0, 0, 100, 80},
         {"StretchDIBits", {0, 0, 200, 160, 0, 0, 100, 80, 0, 0x00CC0020}}},
        {"equal widths, other heights: stretched", {0, 0, 100, 40}, {0, 0, 100, 80},
         {"StretchDIBits", {0, 0, 100, 40, 0, 0, 100, 80, 0, 0x00CC0020}}},
        {"stretched: source top unchanged", {5, 6, 105, 46}, {0, 10, 50, 30},
         {"StretchDIBits", {5, 6, 100, 40, 0, 10, 50, 20, 0, 0x00CC0020}}},
    };
    const TestDib d = rgb24(100, 80);
    for (const ArgCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaintSurface surface(64, 64);
        CDib dib;
        attach(dib, d);
        RECT dest = c.dest, source = c.source;
        Recorder rec;
        EXPECT_EQ(dib.PaintDIB(surface.dc(), &dest, &source, nullptr), 1);
        Recorded want = c.want;
        want.args.insert(want.args.begin(), h(surface.dc()));
        want.bits = dib.GetBits();
        want.info = dib.GetBitmapInfo();
        // Without a palette, exactly two calls are expected: stretch mode 3 on the device, then
        // the drawing call.
        const std::vector<Recorded> expected = {{"SetStretchBltMode", {h(surface.dc()), 3}}, want};
        EXPECT_EQ(rec.calls, expected);
    }
}

TEST(PaintDIB, SelectsThePaletteAndRestoresThePreviousOne) {
    const TestDib d = rgb24(8, 8);
    PaintSurface surface(16, 16);
    CDib dib;
    attach(dib, d);
    RECT r{0, 0, 8, 8};
    const HPALETTE original = surface.selected_palette();
    ASSERT_NE(original, nullptr);

    CPalette palette;
    palette.Attach(surface.make_palette(4));
    {
        Recorder rec;
        EXPECT_EQ(dib.PaintDIB(surface.dc(), &r, &r, &palette), 1);
        // With a palette, the palette is selected with force flag 1 before drawing. The palette
        // that SelectPalette returned is selected again afterwards, which makes four calls.
        ASSERT_EQ(rec.calls.size(), 4u);
        EXPECT_EQ(rec.calls[0], (Recorded{"SelectPalette", {h(surface.dc()), h(palette.GetSafeHandle()), 1}}));
        EXPECT_EQ(rec.calls[1].name, "SetStretchBltMode");
        EXPECT_EQ(rec.calls[2].name, "SetDIBitsToDevice");
        EXPECT_EQ(rec.calls[3], (Recorded{"SelectPalette", {h(surface.dc()), h(original), 1}}));
    }
    EXPECT_EQ(surface.selected_palette(), original);
    // The stretch mode PaintDIB set stays in force; only the palette is put back.
    EXPECT_EQ(surface.stretch_mode(), 3);
    palette.Detach();

    // A palette object without a palette: its null handle is passed, and
    // nothing was selected, so nothing is restored.
    CPalette none;
    Recorder rec;
    EXPECT_EQ(dib.PaintDIB(surface.dc(), &r, &r, &none), 1);
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0], (Recorded{"SelectPalette", {h(surface.dc()), 0, 1}}));
    EXPECT_EQ(rec.calls[2].name, "SetDIBitsToDevice");
}

// Each case lacks the header, the bits, or both. PaintDIB must answer 0 before touching the
// device, so not even the given palette is selected.
TEST(PaintDIB, MakesNoCallWithoutAnImage) {
    PaintSurface surface(8, 8);
    RECT r{0, 0, 4, 4};
    CPalette palette;
    palette.Attach(surface.make_palette(2));
    const TestDib d = rgb24(4, 4);
    struct Case {
        const char* name;
        bool header, bits;
    } const cases[] = {{"empty", false, false}, {"header only", true, false}, {"bits only", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDib dib;
        dib.AttachDib(c.header ? block_of(d.header) : nullptr, c.bits ? block_of(d.bits) : nullptr);
        Recorder rec;
        EXPECT_EQ(dib.PaintDIB(surface.dc(), &r, &r, &palette), 0);
        EXPECT_TRUE(rec.calls.empty()) << rec.calls.size() << " calls";
    }
    palette.Detach();
}

// Unscaled, the band holds every row the block holds. Below 65536 rows that
// is the height, as always; above, the low 16 bits of the height would draw
// 10 rows of 65546, or none of 65536.
TEST(PaintDIB, TallPicturesPassEveryRowHeldAsScanLines) {
    struct Case {
        const char* name;
        int height;  // negative: top-down
        long long rowsHeld;
        long long wantStart, wantLines;
    } const cases[] = {
        {"65535 rows", 65535, 65535, 0, 65535},
        {"65536 rows", 65536, 65536, 0, 65536},
        {"65546 rows", 65546, 65546, 0, 65546},
        {"65546 rows, 65540 held", 65546, 65540, 0, 65540},
        {"65546 rows top-down", -65546, 65546, 0, 65546},
        {"65546 rows top-down, 65540 held", -65546, 65540, 6, 65540},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At width 1 and 24 bits, a row is 3 bytes padded to 4, so rowsHeld × 4 bytes are exactly
        // that many whole rows.
        const TestDib d = generated_dib({24, 0, 1, c.height, 0, {}, 21}, "tall");  // stride 4
        const int rows = c.height < 0 ? -c.height : c.height;
        PaintSurface surface(1, rows);
        CDib dib;
        attach(dib, d, c.rowsHeld * 4);
        RECT r{0, 0, 1, rows};
        Recorder rec;
        EXPECT_EQ(dib.PaintDIB(surface.dc(), &r, &r, nullptr), 1);
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[1].args[6], 0) << "source y";
        // For a top-down picture with only part held, the band starts at height minus rows held,
        // here 65546 - 65540 = 6. Bottom-up pictures start at 0.
        EXPECT_EQ(rec.calls[1].args[7], c.wantStart) << "first scan line";
        EXPECT_EQ(rec.calls[1].args[8], c.wantLines) << "scan lines";

        const std::vector<std::uint8_t> px = surface.pixels();
        for (int y = 0; y < rows; ++y) {
            // Maps a row counted from the top of the surface to its row in storage: top-down
            // pictures store the top row first, bottom-up pictures store it last.
            const int stored = c.height < 0 ? y : rows - 1 - y;
            const std::uint8_t* want = d.bits.data() + stored * 4;
            const std::uint8_t* have = px.data() + static_cast<std::size_t>(y) * 4;
            const bool held = stored < c.rowsHeld;
            // A held row must show its three colour bytes with the fourth byte 0. A row not held
            // must keep the background in all four bytes.
            const std::uint8_t w[4] = {held ? want[0] : PaintSurface::kBackground,
                                       held ? want[1] : PaintSurface::kBackground,
                                       held ? want[2] : PaintSurface::kBackground,
                                       held ? std::uint8_t{0} : PaintSurface::kBackground};
            ASSERT_TRUE(std::equal(w, w + 4, have)) << "row " << y << " from the top";
        }
    }
}

// A core header (12 bytes: 16-bit sizes, 3-byte colours) draws at its own
// height, like the same picture with a 40-byte header. Read as a 40-byte
// header, its "biHeight" would be its planes and depth, 524289 here.
TEST(PaintDIB, CoreHeaderDrawsLikeTheSamePictureWithAnInfoHeader) {
    const TestDib info = generated_dib({8, 0, 7, 5, 0, {}, 4}, "pal8");
    Bytes core;
    // Builds the 12-byte core header: size 12, then the 16-bit width 7, height 5, one plane and 8
    // bits per pixel.
    put32(core, 0, 12);
    put16(core, 4, 7);
    put16(core, 6, 5);
    put16(core, 8, 1);
    put16(core, 10, 8);
    // Takes the first three bytes of each 4-byte colour entry after the 40-byte header, so both
    // headers carry the same palette.
    for (std::size_t i = 0; i < 256; ++i)
        core.insert(core.end(), info.header.begin() + 40 + 4 * i, info.header.begin() + 43 + 4 * i);
    const TestDib asCore{"core", core, info.bits};
    const RECT sources[] = {{0, 0, 7, 5}, {2, 1, 5, 3}};
    for (const RECT& source : sources) {
        SCOPED_TRACE(source.top);
        std::vector<std::uint8_t> drawn[2];
        for (int k = 0; k < 2; ++k) {
            PaintSurface surface(12, 8);
            CDib dib;
            attach(dib, k ? asCore : info);
            RECT src = source;
            // The destination has the source's size, so both headers take the unscaled path.
            RECT dest{3, 2, 3 + source.right - source.left, 2 + source.bottom - source.top};
            Recorder rec;
            ASSERT_EQ(dib.PaintDIB(surface.dc(), &dest, &src, nullptr), 1);
            ASSERT_EQ(rec.calls.size(), 2u);
            // The source y counts up from the bottom of the 5-row picture: for source {2, 1, 5, 3}
            // it is 5 - 3 = 2.
            EXPECT_EQ(rec.calls[1].args[6], 5 - source.bottom) << "source y";
            EXPECT_EQ(rec.calls[1].args[8], 5) << "scan lines";
            drawn[k] = surface.pixels();
        }
        // The two surfaces must match pixel for pixel; first_difference returns an empty string
        // when they do.
        EXPECT_EQ(first_difference(drawn[1], drawn[0], 12), "");
        // Guards against both draws failing alike: the surface must not be all background.
        EXPECT_NE(drawn[0], std::vector<std::uint8_t>(drawn[0].size(), PaintSurface::kBackground));
    }
}

// Blocks shorter than what GDI would read: refused before any call, or the
// unscaled band cut to the rows held. PaintDIB draws exactly when the check
// a tool asks names no reason.
TEST(PaintDIB, NeverAnnouncesMoreThanTheBlocksHold) {
    using bmp::Refusal;
    const TestDib full = rgb24(10, 10);  // stride 32
    struct Case {
        const char* name;
        TestDib dib;
        long long bitsBytes;
        bool stretch;
        bmp::Refusal why;  // the reason the check names; PaintDIB draws exactly when it names none
        long long start;   // scan-line band passed, when drawn unscaled
        long long lines;
    };
    TestDib shortTable = generated_dib({8, 0, 4, 4, 0, {}, 5}, "pal8");
    // Cutting the header to 40 + 16 × 4 bytes leaves 16 colour entries where depth 8 implies 256.
    shortTable.header.resize(40 + 16 * 4);  // 256 entries implied, 16 present
    TestDib bigClrUsed = generated_dib({8, 0, 4, 4, 20, {}, 5}, "pal8");
    // Offset 32 holds biClrUsed, set here to a count far beyond what the header block holds.
    put32(bigClrUsed.header, 32, 0xFF000006);
    TestDib noMasks = generated_dib({16, 3, 4, 4, 0, {0xF800, 0x07E0, 0x1F}, 5}, "565");
    // With compression 3 the masks follow the 40-byte header, so cutting it at 40 removes them.
    noMasks.header.resize(40);
    TestDib topDown = generated_dib({24, 0, 10, -10, 0, {}, 5}, "td");
    TestDib rle = rle_dibs()[0];
    // At a stride of 32, 3 × 32 + 17 = 113 bytes hold 3 whole rows, so the unscaled band is 3
    // lines, while 31 bytes hold none. A top-down picture cut to 4 rows draws band start 10 - 4 =
    // 6, with 4 lines.
    const Case cases[] = {
        {"whole", full, -1, false, Refusal::None, 0, 10},
        {"whole, stretched", full, -1, true, Refusal::None, 0, 0},
        {"bits cut inside row 4: 3 rows drawn", full, 3 * 32 + 17, false, Refusal::None, 0, 3},
        {"bits cut: stretching refused", full, 3 * 32 + 17, true, Refusal::StretchNeedsAllRows, 0, 0},
        {"bits shorter than a row", full, 31, false, Refusal::NoWholeRow, 0, 0},
        {"top-down cut: the top rows, band at the top", topDown, 4 * 32, false, Refusal::None, 6, 4},
        {"colour table shorter than implied", shortTable, -1, false, Refusal::HeaderUndrawable, 0, 0},
        {"biClrUsed beyond the block", bigClrUsed, -1, false, Refusal::HeaderUndrawable, 0, 0},
        {"bit-field masks missing", noMasks, -1, false, Refusal::HeaderUndrawable, 0, 0},
        {"run-length data shorter than biSizeImage", rle, static_cast<long long>(rle.bits.size()) - 1, false,
         Refusal::RunLengthNotHeld, 0, 0},
        {"run-length data whole", rle, -1, false, Refusal::None, 0, rle.format().height},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintSurface surface(32, 32);
        CDib dib;
        attach(dib, c.dib, c.bitsBytes);
        const bmp::DibFormat f = c.dib.format();
        RECT src{0, 0, f.width, f.height};
        RECT dest = c.stretch ? RECT{0, 0, 2 * f.width, 2 * f.height} : src;
        bmp::PaintBacking backing;
        // check_paint receives both blocks with their DibSize lengths, and its verdict is the
        // reference that PaintDIB's result is compared with.
        EXPECT_EQ(bmp::check_paint({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())},
                                   {dib.GetBits(), DibSize(dib.GetBits())}, c.stretch, backing),
                  c.why);
        Recorder rec;
        EXPECT_EQ(dib.PaintDIB(surface.dc(), &dest, &src, nullptr), c.why == Refusal::None ? 1 : 0);
        // A refused paint must make no GDI call at all, not even the stretch mode.
        if (c.why != Refusal::None) {
            EXPECT_TRUE(rec.calls.empty());
            continue;
        }
        ASSERT_EQ(rec.calls.size(), 2u);
        // A stretched call carries no scan-line band, so only the call count is checked for it.
        if (c.stretch) continue;
        EXPECT_EQ(rec.calls[1].args[7], c.start) << "first scan line";
        EXPECT_EQ(rec.calls[1].args[8], c.lines) << "scan lines";
    }
}

// What lands on the surface, on both builds: the picture upright at the
// destination, whichever way its rows are stored, and only the rows held.
TEST(PaintDIB, DrawsTheSourceRectangleUpright) {
    struct Case {
        const char* name;
        int height;  // negative: top-down
        long long bitsBytes;
        RECT dest, source;
    };
    const Case cases[] = {
        {"bottom-up whole", 6, -1, {2, 1, 9, 7}, {0, 0, 7, 6}},
        {"top-down whole", -6, -1, {2, 1, 9, 7}, {0, 0, 7, 6}},
        {"bottom-up part", 6, -1, {0, 0, 3, 2}, {2, 1, 5, 3}},
        {"top-down part", -6, -1, {0, 0, 3, 2}, {2, 1, 5, 3}},
        {"top-down, 4 rows held", -6, 4 * 24, {2, 1, 9, 7}, {0, 0, 7, 6}},
        {"bottom-up, 4 rows held", 6, 4 * 24, {2, 1, 9, 7}, {0, 0, 7, 6}},
        {"top-down stretched 2x", -6, -1, {0, 0, 14, 12}, {0, 0, 7, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestDib d = generated_dib({24, 0, 7, c.height, 0, {}, 9}, "rgb24");
        const int rows = c.height < 0 ? -c.height : c.height;
        // Width 7 at 24 bits is 21 bytes padded to a 24-byte row, so a cut block holds bitsBytes /
        // 24 whole rows.
        const long long held = c.bitsBytes < 0 ? rows : c.bitsBytes / 24;
        PaintSurface surface(16, 16);
        CDib dib;
        attach(dib, d, c.bitsBytes);
        RECT dest = c.dest, source = c.source;
        ASSERT_EQ(dib.PaintDIB(surface.dc(), &dest, &source, nullptr), 1);
        const int sx = (c.source.right - c.source.left), sy = (c.source.bottom - c.source.top);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Every pixel outside the destination, or taken from a row that is not held, must
                // keep this untouched value.
                std::uint32_t want = 0x5A5A5A5A;
                const int dx = x - c.dest.left, dy = y - c.dest.top;
                if (dx >= 0 && dy >= 0 && x < c.dest.right && y < c.dest.bottom) {
                    // Maps back to the source by integer division: in the 2x case, destination x 5
                    // gives 5 × 7 / 14 = 2.
                    const int px = c.source.left + dx * sx / (c.dest.right - c.dest.left);
                    const int py = c.source.top + dy * sy / (c.dest.bottom - c.dest.top);  // from the top
                    // With a bottom-up picture and 4 rows held, source row 0 from the top is
                    // stored row 5, which is not held, so the top two destination rows stay
                    // untouched.
                    const int stored = c.height < 0 ? py : rows - 1 - py;
                    if (stored < held) {
                        const std::uint8_t* p = d.bits.data() + stored * 24 + px * 3;
                        // The three stored bytes become the low, middle and high bytes of the
                        // expected pixel value.
                        want = p[0] | (p[1] << 8) | (p[2] << 16);
                    }
                }
                ASSERT_EQ(surface.pixel(x, y), want) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// Every corpus file, loaded, drawn unscaled and stretched: a defined result,
// and (under ASan) nothing read outside the blocks.
TEST(PaintDIB, DrawsEveryCorpusFileSafely) {
    // The test is skipped when no corpus exists, and files that fail to load are passed over.
    if (corpus_files().empty()) GTEST_SKIP() << "no corpus of third-party files";
    int drawn = 0;
    for (const std::string& rel : corpus_files()) {
        SCOPED_TRACE(rel);
        MessageCapture quiet;
        CDib dib;
        if (!dib.LoadFile2Dib((corpus_dir() + "/" + rel).c_str())) continue;
        PaintSurface surface(96, 96);
        // Width and height are read back as signed LONG, so a huge stored size can come out
        // negative.
        const LONG w = static_cast<LONG>(dib.Width()), hgt = static_cast<LONG>(dib.Height());
        RECT source{0, 0, w, hgt};
        RECT dest = source;
        const int unscaled = dib.PaintDIB(surface.dc(), &dest, &source, nullptr);
        // Only the low 16 bits of each size are doubled, which keeps the stretched rectangle
        // within int whatever the header says.
        RECT twice{0, 0, 2 * (w & 0xFFFF), 2 * (hgt & 0xFFFF)};
        const int stretched = dib.PaintDIB(surface.dc(), &twice, &source, nullptr);
        // Only the result is checked here, which must be 0 or 1; reads outside the blocks are left
        // to the sanitizer build.
        EXPECT_TRUE(unscaled == 0 || unscaled == 1);
        EXPECT_TRUE(stretched == 0 || stretched == 1);
        drawn += unscaled + stretched;
    }
    // More than 40 successful draws are required, so a corpus that loads but is refused throughout
    // fails.
    EXPECT_GT(drawn, 40);
}

}  // namespace
