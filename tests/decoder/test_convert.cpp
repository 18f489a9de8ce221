// The row converters and the pure checks, driven directly: sources sit in
// memory that ends at a guard page and surfaces have guard pages on both
// sides, so any stray read or write faults.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>

#include "bmp_header.h"
#include "codec.h"
#include "convert.h"
#include "decode_model.h"
#include "host.h"
#include "table_swap.h"

using namespace decoder_test;
using refhost::GuardedBuffer;
using refhost::Surface;

namespace {

// A file's bytes from the info header on, ending at a guard page.
struct Source {
    explicit Source(const Bytes& file) : bytes(file.size() - 14) {
        std::memcpy(bytes.data(), file.data() + 14, bytes.size());
    }
    const std::uint8_t* header() const { return bytes.data(); }
    GuardedBuffer bytes;
};

Bytes surface_bytes(const Surface& s) { return Bytes(s.bits(), s.bits() + s.byte_size()); }

// Calls ConvertRows the way the decoder does, after the same checks.
int convert(const Bytes& file, Surface& s, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
            std::int32_t sx, std::int32_t sy, std::uint32_t format) {
    Source src(file);
    const std::uint64_t rows = bmpdec::rows_offset(get32(&file[30]), get32(&file[46]), get16(&file[28]));
    return bmpdec::ConvertRows(src.header(), s.bits(), src.header() + (rows - 14), dx, dy, w, h, sx, sy, s.pitch(),
                               format, src.bytes.size());
}

struct GrayCase {
    std::uint8_t r, g, b, want;
};

class GrayLevel : public ::testing::TestWithParam<GrayCase> {};

TEST_P(GrayLevel, PaletteEntryBecomesGrayByte) {
    const GrayCase c = GetParam();
    Bytes file = make_bmp(1, 1, 8);
    const std::size_t entry = 54 + 4 * 9;
    file[entry] = c.b, file[entry + 1] = c.g, file[entry + 2] = c.r;
    file[1078] = 9;
    Surface s(1, 1, SURFACE_8BIT);
    s.fill(0xEE);
    ASSERT_EQ(convert(file, s, 0, 0, 1, 1, 0, 0, SURFACE_8BIT), 0);
    EXPECT_EQ(s.bits()[0], c.want) << "rgb " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(bmpk::rows::gray_level(c.r, c.g, c.b), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, GrayLevel,
                         ::testing::Values(GrayCase{255, 255, 255, 255}, GrayCase{0, 0, 0, 0},
                                           GrayCase{255, 0, 0, 63}, GrayCase{0, 255, 0, 63},
                                           GrayCase{0, 0, 255, 127}, GrayCase{255, 255, 0, 127},
                                           GrayCase{10, 20, 30, 22}, GrayCase{77, 77, 77, 77},
                                           GrayCase{200, 200, 200, 200}));

TEST(Converters, AlphaKeepsTheSurfaceColour) {
    Bytes file = make_bmp(1, 1, 8);
    file[54 + 4 * 3] = 128, file[54 + 4 * 3 + 1] = 128, file[54 + 4 * 3 + 2] = 128;
    file[1078] = 3;
    Surface s(1, 1, SURFACE_ARGB32);
    const std::uint8_t before[4] = {0x33, 0x22, 0x11, 0x00};
    std::memcpy(s.bits(), before, 4);
    ASSERT_EQ(convert(file, s, 0, 0, 1, 1, 0, 0, SURFACE_ARGB32), 0);
    const Bytes want{0x33, 0x22, 0x11, 0x80};
    EXPECT_EQ(surface_bytes(s), want);
}

TEST(Converters, TwentyFourBitPixelIsOpaque) {
    Bytes file = make_bmp(1, 1, 24);
    file[54] = 0x10, file[55] = 0x20, file[56] = 0x30;
    Surface s(1, 1, SURFACE_ARGB32);
    ASSERT_EQ(convert(file, s, 0, 0, 1, 1, 0, 0, SURFACE_ARGB32), 0);
    const Bytes want{0x10, 0x20, 0x30, 0xFF};
    EXPECT_EQ(surface_bytes(s), want);
}

// Rows of 12 bytes have no padding, so the top row's last pixel is the last
// byte of the source: reading a word there would hit the guard page.
TEST(Converters, LastPixelOfUnpaddedTopRowStaysInsideTheSource) {
    const Bytes file = make_bmp(4, 3, 24);
    ASSERT_EQ(file.size(), 54u + 36u);
    Surface s(4, 3, SURFACE_ARGB32);
    s.fill(0);
    ASSERT_EQ(convert(file, s, 0, 0, 4, 3, 0, 0, SURFACE_ARGB32), 0);
    const ModelResult want = model_decode(file, file.size(), {4, 3, 16, SURFACE_ARGB32}, Bytes(48, 0), {});
    EXPECT_EQ(surface_bytes(s), want.surface);
}

struct RefusalCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t format;
    bmpdec::ConvertFault fault;
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NothingIsWritten) {
    const RefusalCase c = GetParam();
    EXPECT_EQ(bmpdec::check_conversion(c.bitCount, c.format), c.fault);
    Bytes file = make_bmp(4, 4, 8);
    testing_support::put16(file, 28, c.bitCount);
    Surface s(4, 4, c.format);
    s.fill(0x5A);
    const std::uint64_t before = s.hash();
    EXPECT_EQ(convert(file, s, 0, 0, 4, 4, 0, 0, c.format), -1);
    EXPECT_EQ(s.hash(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Refusal,
    ::testing::Values(RefusalCase{"BothFormatBits", 8, 0x10010, bmpdec::ConvertFault::TargetFormat},
                      RefusalCase{"FormatZero", 24, 0, bmpdec::ConvertFault::TargetFormat},
                      RefusalCase{"Depth16", 16, SURFACE_ARGB32, bmpdec::ConvertFault::Depth},
                      RefusalCase{"Depth32", 32, SURFACE_ARGB32, bmpdec::ConvertFault::Depth},
                      RefusalCase{"Depth24IntoGray", 24, SURFACE_8BIT, bmpdec::ConvertFault::NoConverter},
                      RefusalCase{"Depth1", 1, SURFACE_8BIT, bmpdec::ConvertFault::NoConverter},
                      RefusalCase{"Depth4", 4, SURFACE_ARGB32, bmpdec::ConvertFault::NoConverter},
                      RefusalCase{"Depth40", 40, SURFACE_ARGB32, bmpdec::ConvertFault::NoConverter},
                      RefusalCase{"Depth56", 56, SURFACE_8BIT, bmpdec::ConvertFault::NoConverter}),
    [](const auto& info) { return std::string(info.param.name); });

// Rectangles of all three converters compared with the model, with surface
// pitches that leave gaps between rows (and one not a multiple of 4).
struct RectCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t format;
    std::int32_t pitchExtra;
    std::int32_t dx, dy, w, h, sx, sy;
};

class Rectangles : public ::testing::TestWithParam<RectCase> {};

TEST_P(Rectangles, MatchTheModelAndTouchNothingElse) {
    const RectCase c = GetParam();
    const Bytes file = make_bmp(13, 9, c.bitCount);
    const std::int32_t sw = 17, sh = 12;
    const std::int32_t pitch = sw * ((c.format == SURFACE_ARGB32) ? 4 : 1) + c.pitchExtra;
    Surface s(sw, sh, c.format, pitch);
    const Bytes fillBytes = testing_support::pattern(s.byte_size(), 99);
    std::memcpy(s.bits(), fillBytes.data(), fillBytes.size());
    ASSERT_EQ(convert(file, s, c.dx, c.dy, c.w, c.h, c.sx, c.sy, c.format), 0);
    DecodeRequest req{c.dx, c.dy, c.w, c.h, c.sx, c.sy};
    const ModelResult want = model_decode(file, file.size(), {sw, sh, pitch, c.format}, fillBytes, req);
    ASSERT_EQ(want.rc, 0);
    EXPECT_EQ(surface_bytes(s), want.surface);
    EXPECT_TRUE(s.slack_untouched());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rectangles,
    ::testing::Values(RectCase{"Whole24", 24, SURFACE_ARGB32, 0, 0, 0, 13, 9, 0, 0},
                      RectCase{"Clipped24", 24, SURFACE_ARGB32, 12, 3, 2, 5, 4, 6, 3},
                      RectCase{"OddPitch24", 24, SURFACE_ARGB32, 6, 1, 1, 13, 9, 0, 0},
                      RectCase{"BottomRight24", 24, SURFACE_ARGB32, 0, 4, 3, 13, 9, 0, 0},
                      RectCase{"OnePixel24", 24, SURFACE_ARGB32, 0, 16, 11, 1, 1, 12, 8},
                      RectCase{"WholeGray", 8, SURFACE_8BIT, 0, 0, 0, 13, 9, 0, 0},
                      RectCase{"ClippedGray", 8, SURFACE_8BIT, 5, 2, 7, 9, 5, 4, 4},
                      RectCase{"ClippedAlpha", 8, SURFACE_ARGB32, 4, 1, 2, 7, 6, 5, 2},
                      RectCase{"OddPitchAlpha", 8, SURFACE_ARGB32, 3, 0, 0, 13, 9, 0, 0},
                      RectCase{"TopRowOnlyGray", 8, SURFACE_8BIT, 0, 0, 0, 13, 1, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The colour table starts right after the header, and 12 bytes further on
// behind a 40-byte header of a BI_BITFIELDS picture, whose masks follow it. A
// longer header holds its masks itself; a biSize below 40 other than the
// core header's 12 counts as 40; a table placed past the end of the source
// reads as black.
TEST(Converters, ColourTablePlace) {
    struct Case {
        const char* name;
        std::uint32_t compression, biSize;
        std::size_t tableAt;  // file offset; 0: no entry lies in the file
    } cases[] = {{"Info", 0, 40, 54},         {"InfoBitFields", 3, 40, 66}, {"V3", 0, 56, 70},
                 {"V3BitFields", 3, 56, 70},  {"V4", 0, 108, 122},          {"V4BitFields", 3, 108, 122},
                 {"V5", 0, 124, 138},         {"V5BitFields", 3, 124, 138}, {"Small", 0, 20, 54},
                 {"SmallBitFields", 3, 20, 66}, {"Zero", 0, 0, 54},         {"PastTheEnd", 0, 0xFFFFFFFF, 0}};
    for (const Case& c : cases) {
        Bytes file = make_bmp(1, 1, 8, 0, 7, c.compression);
        testing_support::put32(file, 14, c.biSize);
        for (std::size_t i = 54; i < file.size() - 4; ++i) file[i] = 0;
        if (c.tableAt) file[c.tableAt + 4 * 5] = 40;  // entry 5: blue 40, gray 20
        file[file.size() - 4] = 5;
        // Blue 200 on every other entry 5 the table could be taken for.
        for (std::size_t at : {54, 66, 70, 122, 138})
            if (at != c.tableAt) file[at + 4 * 5] = 200;
        Surface s(1, 1, SURFACE_8BIT);
        ASSERT_EQ(convert(file, s, 0, 0, 1, 1, 0, 0, SURFACE_8BIT), 0) << c.name;
        EXPECT_EQ(s.bits()[0], c.tableAt ? 20 : 0) << c.name;
    }
}

// A core header: 16-bit sizes, 3-byte entries right after its 12 bytes.
TEST(Converters, CoreHeaderTableHasThreeByteEntries) {
    Bytes file(14 + 12 + 3 * 256 + 4, 0);
    testing_support::put32(file, 14, 12);
    testing_support::put16(file, 18, 3);  // width
    testing_support::put16(file, 20, 1);  // height
    testing_support::put16(file, 22, 1);
    testing_support::put16(file, 24, 8);
    for (std::size_t i = 0; i < 256; ++i) file[26 + 3 * i] = static_cast<std::uint8_t>(255 - i);  // blue: gray (255 - i) / 2
    const std::size_t rows = 26 + 3 * 256;
    file[rows] = 0, file[rows + 1] = 1, file[rows + 2] = 255;
    Source src(file);
    Surface s(3, 1, SURFACE_8BIT);
    ASSERT_EQ(bmpdec::ConvertRows(src.header(), s.bits(), src.header() + (rows - 14), 0, 0, 3, 1, 0, 0, s.pitch(),
                                  SURFACE_8BIT, src.bytes.size()),
              0);
    EXPECT_EQ(s.bits()[0], 127);
    EXPECT_EQ(s.bits()[1], 127);
    EXPECT_EQ(s.bits()[2], 0);
}

// The one header reader: every header size as one record, and where
// bfOffBits puts the table's end and the rows.
TEST(HeaderReader, EveryHeaderSizeAsOneRecord) {
    struct Case {
        const char* name;
        std::uint32_t biSize, compression;
        std::uint64_t tableAt, entrySize;
    } cases[] = {{"Core", 12, 0, 12, 3},       {"Info", 40, 0, 40, 4},  {"InfoBitFields", 40, 3, 52, 4},
                 {"V2", 52, 3, 52, 4},         {"V3", 56, 3, 56, 4},    {"V4", 108, 0, 108, 4},
                 {"V5BitFields", 124, 3, 124, 4}, {"Small", 16, 0, 40, 4}};
    for (const Case& c : cases) {
        Bytes h(c.biSize < 40 ? 40 : c.biSize, 0);
        testing_support::put32(h, 0, c.biSize);
        if (c.biSize == 12) {
            testing_support::put16(h, 4, 640), testing_support::put16(h, 6, 480), testing_support::put16(h, 10, 8);
        } else {
            testing_support::put32(h, 4, 640), testing_support::put32(h, 8, 480), testing_support::put16(h, 14, 8);
            testing_support::put32(h, 16, c.compression);
            if (h.size() >= 52) testing_support::put32(h, 40, 0xF800);
        }
        const bmp::HeaderRecord r = bmp::read_header(bmp::ByteView{h.data(), h.size()});
        EXPECT_EQ(r.kind, c.biSize == 12 ? bmp::HeaderKind::Core : bmp::HeaderKind::Info) << c.name;
        EXPECT_EQ(r.width, 640) << c.name;
        EXPECT_EQ(r.height, 480) << c.name;
        EXPECT_EQ(r.bitCount, 8) << c.name;
        EXPECT_EQ(r.stride, 640u) << c.name;
        EXPECT_EQ(r.tableAt, c.tableAt) << c.name;
        EXPECT_EQ(r.entrySize, c.entrySize) << c.name;
        EXPECT_EQ(r.tableEntries, 256u) << c.name;
        EXPECT_EQ(r.masks[0], c.compression == 3 && h.size() >= 52 ? 0xF800u : 0u) << c.name;
    }
}

// Where the masks lie and what they are: behind a 40-byte header (three, or
// four with BI_ALPHABITFIELDS, pushing the table back), inside a longer one
// (alpha from 56 bytes on), or the depth's own when none are stored.
TEST(HeaderReader, MasksStoredBehindInsideOrTheDepthsOwn) {
    struct Case {
        const char* name;
        std::uint32_t biSize, compression;
        std::uint16_t bitCount;
        bool stored;
        std::uint32_t masks[4];
        std::uint64_t tableAt;
    } cases[] = {
        {"Info16Rgb", 40, 0, 16, false, {0x7C00, 0x03E0, 0x001F, 0}, 40},
        {"Info24", 40, 0, 24, false, {0xFF0000, 0xFF00, 0xFF, 0}, 40},
        {"Info32Rgb", 40, 0, 32, false, {0xFF0000, 0xFF00, 0xFF, 0}, 40},
        {"Info16Fields", 40, 3, 16, true, {0xF800, 0x07E0, 0x001F, 0}, 52},
        {"InfoAlphaFields", 40, 6, 32, true, {0xF800, 0x07E0, 0x001F, 0xFF000000}, 56},
        {"V2Fields", 52, 3, 32, true, {0xF800, 0x07E0, 0x001F, 0}, 52},
        {"V3Fields", 56, 3, 32, true, {0xF800, 0x07E0, 0x001F, 0xFF000000}, 56},
        {"V5Fields", 124, 3, 16, true, {0xF800, 0x07E0, 0x001F, 0xFF000000}, 124},
        {"Core24", 12, 0, 24, false, {0xFF0000, 0xFF00, 0xFF, 0}, 12},
    };
    for (const Case& c : cases) {
        Bytes h(124, 0);
        testing_support::put32(h, 0, c.biSize);
        if (c.biSize == 12) {
            testing_support::put16(h, 4, 2), testing_support::put16(h, 6, 2), testing_support::put16(h, 10, c.bitCount);
        } else {
            testing_support::put32(h, 4, 2), testing_support::put32(h, 8, 2), testing_support::put16(h, 14, c.bitCount);
            testing_support::put32(h, 16, c.compression);
        }
        const std::uint32_t stored[4] = {0xF800, 0x07E0, 0x001F, 0xFF000000};
        for (int i = 0; i < 4; ++i) testing_support::put32(h, 40 + 4 * static_cast<std::size_t>(i), stored[i]);
        const bmp::HeaderRecord r = bmp::read_header(bmp::ByteView{h.data(), h.size()});
        EXPECT_EQ(r.masksStored, c.stored) << c.name;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.masks[i], c.masks[i]) << c.name << " mask " << i;
        EXPECT_EQ(r.tableAt, c.tableAt) << c.name;
    }
}

// CDib's view of a block: the 40-byte fields at their fixed offsets, a core
// header's bytes included.
TEST(HeaderReader, InfoReadingTakesACoreBlockAtFixedOffsets) {
    Bytes h(40, 0);
    testing_support::put32(h, 0, 12);
    testing_support::put16(h, 4, 20), testing_support::put16(h, 6, 10), testing_support::put16(h, 8, 1);
    testing_support::put16(h, 10, 8);
    const bmp::HeaderRecord r = bmp::read_info_header(bmp::ByteView{h.data(), h.size()});
    EXPECT_EQ(r.kind, bmp::HeaderKind::Info);
    EXPECT_EQ(r.size, 12u);
    EXPECT_EQ(r.width, 20 | (10 << 16));
    EXPECT_EQ(r.height, 1 | (8 << 16));
    EXPECT_EQ(r.bitCount, 0);
    const bmp::HeaderRecord core = bmp::read_header(bmp::ByteView{h.data(), h.size()});
    EXPECT_EQ(core.width, 20);
    EXPECT_EQ(core.height, 10);
    EXPECT_EQ(core.bitCount, 8);
}

TEST(HeaderReader, OffBitsBeforeInsideAndAfterTheTable) {
    testing_support::InfoHeader ih;
    ih.width = 4, ih.height = 4, ih.bitCount = 8, ih.clrUsed = 16;  // table 54..118 in the file
    const Bytes h = ih.bytes();
    const bmp::HeaderRecord r = bmp::read_header(bmp::ByteView{h.data(), h.size()});
    struct Case {
        std::uint32_t offBits;
        bmp::OffBitsPlace place;
        std::uint64_t rowsAt, tableHeld;
    } cases[] = {{0, bmp::OffBitsPlace::Absurd, 118, bmp::kUnlimited},
                 {53, bmp::OffBitsPlace::Absurd, 118, bmp::kUnlimited},
                 {54, bmp::OffBitsPlace::InTable, 54, 0},
                 {61, bmp::OffBitsPlace::InTable, 61, 4},
                 {117, bmp::OffBitsPlace::InTable, 117, 60},
                 {118, bmp::OffBitsPlace::AfterTable, 118, bmp::kUnlimited},
                 {0xFFFFFFFF, bmp::OffBitsPlace::AfterTable, 0xFFFFFFFF, bmp::kUnlimited}};
    for (const Case& c : cases) {
        const bmp::FilePlacement p = bmp::place_in_file(r, c.offBits);
        EXPECT_EQ(p.offBitsPlace, c.place) << c.offBits;
        EXPECT_EQ(p.tableAt, 54u) << c.offBits;
        EXPECT_EQ(p.rowsAt, c.rowsAt) << c.offBits;
        EXPECT_EQ(p.tableHeld, c.tableHeld) << c.offBits;
        EXPECT_EQ(p.fallbackRowsAt, 118u) << c.offBits;
    }
}

// Run-length and any other compression than BI_RGB and BI_BITFIELDS: -1,
// nothing written.
TEST(Converters, CompressedSourcesAreRefused) {
    for (std::uint32_t compression : {1u, 2u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
        for (std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{24}}) {
            Bytes file = make_bmp(4, 4, bits, 0, 7, compression);
            Surface s(4, 4, SURFACE_ARGB32);
            s.fill(0x5A);
            const std::uint64_t before = s.hash();
            EXPECT_EQ(convert(file, s, 0, 0, 4, 4, 0, 0, SURFACE_ARGB32), -1) << compression << " " << bits;
            EXPECT_EQ(s.hash(), before);
        }
    }
}

// A table cut short by the end of the source: entries that are there are
// used, the rest read as black.
TEST(Converters, EntriesPastTheSourceReadAsBlack) {
    Bytes file = make_bmp(2, 1, 8, 1);  // one entry, rows at byte 58
    ASSERT_EQ(file.size(), 54u + 4 + 4);
    file[54] = 0, file[55] = 0, file[56] = 200;  // entry 0: red 200, gray 50
    file[58] = 0;
    file[59] = 255;  // entry 255 lies far past the end
    Surface s(2, 1, SURFACE_8BIT);
    s.fill(0xEE);
    ASSERT_EQ(convert(file, s, 0, 0, 2, 1, 0, 0, SURFACE_8BIT), 0);
    EXPECT_EQ(s.bits()[0], 50);
    EXPECT_EQ(s.bits()[1], 0);
}

// ---- Checks of the decode path ------------------------------------------------------

struct ExtCase {
    const char* name;
    bool passes;
};

TEST(Extension, Table) {
    const ExtCase cases[] = {{"photo.BMP", true},  {"a.b.Bmp", true},       {".bmp", true},
                             {"x.bmp", true},      {"x.bmp.txt", false},    {"bmp", false},
                             {"", false},          {"old.dir\\image", false}, {"x.bmpx", false},
                             {"x.bm", false},      {"dir.bmp/file", false}, {"x..bmp", true}};
    for (const ExtCase& c : cases)
        EXPECT_EQ(bmpdec::has_bmp_extension(c.name), c.passes) << "name \"" << c.name << "\"";
}

// The end of the object, which the exit list runs on the one instance, leaves
// it pointing at the table it was made with.
TEST(CodecObject, EndPutsItsTableBack) {
    alignas(bmpdec::BmpCodec) unsigned char storage[sizeof(bmpdec::BmpCodec)];
    bmpdec::BmpCodec* codec = new (storage) bmpdec::BmpCodec();
    SwappedTable swapped(codec);
    ASSERT_NE(swapped.current(), swapped.real());
    bmpdec::end_codec_object(codec);
    EXPECT_EQ(swapped.current(), swapped.real());
}

}  // namespace
