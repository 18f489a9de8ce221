// Load, save, load again: the saved file draws to the same pixels as the
// file it came from, for every third-party file and for the formats whose
// header says more than GetBILength() and WidthBytes() count.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dib_test_util.h"
#include "paint_surface.h"
#include "softgdi_test_util.h"

using namespace testing_support;

namespace {

struct Drawing {
    int unscaled = 0;  // PaintDIB's results
    int stretched = 0;
    std::vector<std::uint8_t> pixels;
    int width = 0;  // of the surface
};

// The whole picture drawn unscaled at (0, 0), then (small pictures only)
// stretched to twice its size beside it, on a surface of its own.
Drawing draw(CDib& dib, const bmp::DibFormat& f) {
    const int w = std::min(f.width, 1024);
    const int h = std::min(f.height, (1 << 22) / w);
    const bool stretch = f.width <= 256 && f.height <= 256;
    PaintSurface surface(stretch ? 3 * w : w, stretch ? 2 * h : h);
    Drawing d;
    RECT source{0, 0, f.width, f.height};
    RECT dest = source;
    d.unscaled = dib.PaintDIB(surface.dc(), &dest, &source, nullptr);
    if (stretch) {
        RECT twice{w, 0, w + 2 * f.width, 2 * f.height};
        d.stretched = dib.PaintDIB(surface.dc(), &twice, &source, nullptr);
    }
    d.pixels = surface.pixels();
    d.width = surface.width();
    return d;
}

bmp::FormatError format_of(CDib& dib, bmp::DibFormat& f) {
    return bmp::parse_format({dib.GetBitmapInfo(), DibSize(dib.GetBitmapInfo())}, f);
}

// Saves `dib` and loads the file into `copy`.
void save_and_load(CDib& dib, CDib& copy, const std::string& path) {
    ASSERT_EQ(dib.SaveDib2File(path.c_str()), 1);
    ASSERT_EQ(copy.LoadFile2Dib(path.c_str()), 1);
}

// Every corpus file that loads and draws: its saved copy draws the same
// pixels, unscaled and stretched. A file that does not draw (a header the
// drawing refuses, or blocks shorter than GDI would read) need only save
// without fault; a save is refused only for such files.
TEST(RoundTrip, EveryCorpusFileDrawsTheSameAfterSaveAndLoad) {
    const std::vector<std::string> files = corpus_files();
    if (files.empty()) GTEST_SKIP() << "no corpus of third-party files";
    TempDir tmp;
    MessageCapture quiet;
    int compared = 0;
    for (const std::string& rel : files) {
        SCOPED_TRACE(rel);
        CDib original;
        if (original.LoadFile2Dib((corpus_dir() + "/" + rel).c_str()) != 1) continue;
        bmp::DibFormat f;
        const bool readable = format_of(original, f) == bmp::FormatError::Ok;
        const std::string out = tmp.path("copy.bmp");
        if (original.SaveDib2File(out.c_str()) != 1) {
            EXPECT_FALSE(readable && draw(original, f).unscaled) << "a picture that draws was not saved";
            continue;
        }
        CDib copy;
        ASSERT_EQ(copy.LoadFile2Dib(out.c_str()), 1);
        if (!readable) continue;
        const Drawing want = draw(original, f);
        if (!want.unscaled && !want.stretched) continue;
        bmp::DibFormat g;
        ASSERT_EQ(format_of(copy, g), bmp::FormatError::Ok);
        const Drawing have = draw(copy, f);
        EXPECT_EQ(have.unscaled, want.unscaled);
        EXPECT_EQ(have.stretched, want.stretched);
        EXPECT_EQ(first_difference(have.pixels, want.pixels, want.width), "");
        ++compared;
    }
    EXPECT_GE(compared, 40) << "too few corpus files drawn and compared";
}

// Generated pictures whose files hold more than GetBILength() and
// WidthBytes() count: sub-byte rows, 32-bit masks behind a 40-byte header,
// a colour table that a 16-, 24- or 32-bit image carries, more than 256
// colours. Each saved copy draws as the original does.
TEST(RoundTrip, PicturesWhoseHeaderSaysMoreDrawTheSame) {
    std::vector<TestDib> dibs = generated_dibs();
    const DibShape extra[] = {
        {1, 0, 33, 9, 0, {}, 31},
        {4, 0, 3, 5, 0, {}, 32},
        {24, 0, 7, 4, 3, {}, 33},
        {32, 0, 5, -3, 2, {}, 34},
        {16, 3, 6, 4, 5, {0xF800, 0x07E0, 0x001F}, 35},
        {8, 0, 6, 4, 300, {}, 36},
    };
    for (const DibShape& s : extra) {
        TestDib d = generated_dib(s, "extra");
        if (s.bitCount > 8) {
            // generated_dib gives a table only to palette images; these carry one too.
            const Bytes table = pattern(4 * s.clrUsed, 40);
            d.header.insert(d.header.end(), table.begin(), table.end());
        }
        d.name = "extra-" + std::to_string(s.bitCount) + "bpp-clrused" + std::to_string(s.clrUsed);
        dibs.push_back(d);
    }
    TempDir tmp;
    for (const TestDib& d : dibs) {
        SCOPED_TRACE(d.name);
        const bmp::DibFormat f = d.format();
        ASSERT_GT(f.width, 0) << "the picture itself must draw";
        CDib original, copy;
        original.AttachDib(block_of(d.header), block_of(d.bits));
        save_and_load(original, copy, tmp.path("copy.bmp"));
        EXPECT_EQ(bytes_of(copy.GetBits()), d.bits);
        EXPECT_EQ(copy.WidthBytes(), original.WidthBytes());
        EXPECT_EQ(copy.GetBILength(), original.GetBILength());
        const Drawing want = draw(original, f);
        ASSERT_EQ(want.unscaled, 1);
        const Drawing have = draw(copy, f);
        EXPECT_EQ(have.unscaled, 1);
        EXPECT_EQ(have.stretched, want.stretched);
        EXPECT_EQ(first_difference(have.pixels, want.pixels, want.width), "");
    }
}

// 2-bit pictures (which GDI does not draw): rows of (width x 2 + 31) / 32 x 4
// bytes and the four-entry table come back whole.
TEST(RoundTrip, TwoBitPicturesKeepRowsAndTable) {
    TempDir tmp;
    for (const std::int32_t height : {5, -5}) {
        InfoHeader h{40, 17, height};
        h.bitCount = 2;
        Bytes header = h.bytes();
        const Bytes table = pattern(16, 8);
        header.insert(header.end(), table.begin(), table.end());
        const Bytes bits = pattern(8 * 5, 9);
        CDib original, copy;
        original.AttachDib(block_of(header), block_of(bits));
        EXPECT_EQ(original.WidthBytes(), 0u);
        save_and_load(original, copy, tmp.path("two.bmp"));
        EXPECT_EQ(bytes_of(copy.GetBitmapInfo()), header);
        EXPECT_EQ(bytes_of(copy.GetBits()), bits);
    }
}

}  // namespace
