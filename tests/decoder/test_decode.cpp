// GetImageInfo and DecodeImage through the loaded plug-in, on files served
// from memory (exact bounds on both builds) and on real files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "plugin_fixture.h"

using namespace decoder_test;
using refhost::Op;
using refhost::Surface;

namespace {

Bytes surface_bytes(const Surface& s) { return Bytes(s.bits(), s.bits() + s.byte_size()); }

// ---- GetImageInfo ---------------------------------------------------------------------

struct InfoCase {
    const char* name;
    std::int32_t width, height;
    std::uint16_t bitCount;
};

TEST_F(PluginTest, ImageInfoReportsTheHeaderAsStored) {
    const InfoCase cases[] = {{"a.bmp", 640, 480, 24}, {"b.bmp", 7, -3, 8}, {"c.bmp", -5, 2, 32}, {"d.bmp", 1, 1, 1}};
    for (const InfoCase& c : cases) {
        testing_support::InfoHeader ih;
        ih.width = c.width, ih.height = c.height, ih.bitCount = c.bitCount;
        serve(c.name, testing_support::bmp_file(ih.bytes(), {}));
        ImageInfo info{1, 2, 3, 4};
        host.clear_events();
        ASSERT_EQ(codec->GetImageInfo(1, c.name, &info), 0) << c.name;
        EXPECT_EQ(info.kind, KIND_IMAGE);
        EXPECT_EQ(info.width, c.width) << c.name;
        EXPECT_EQ(info.height, c.height) << c.name;
        EXPECT_EQ(info.bitCount, c.bitCount) << c.name;
        const std::vector<refhost::Event> ev = host.events();
        ASSERT_EQ(ev.size(), 4u);
        EXPECT_EQ(ev[0].op, Op::Open);
        EXPECT_EQ(ev[0].a, 0) << "mode";
        EXPECT_EQ(ev[1].op, Op::Map);
        EXPECT_EQ(ev[1].a, 14) << "offset";
        EXPECT_EQ(ev[1].b, 40) << "length";
        EXPECT_EQ(ev[2].op, Op::Unmap);
        EXPECT_EQ(ev[3].op, Op::Close);
    }
}

// Names go through the extension test before anything is opened.
TEST_F(PluginTest, ImageInfoNameAndArgumentRefusals) {
    const Bytes file = make_bmp(2, 2, 24);
    for (const char* name : {"photo.BMP", "a.b.Bmp", ".bmp"}) {
        serve(name, file);
        ImageInfo info{};
        EXPECT_EQ(codec->GetImageInfo(1, name, &info), 0) << name;
    }
    host.clear_events();
    ImageInfo info{9, 9, 9, 9};
    for (const char* name : {"x.bmp.txt", "bmp", "", "old.dir\\image"})
        EXPECT_EQ(codec->GetImageInfo(1, name, &info), -1) << name;
    EXPECT_EQ(codec->GetImageInfo(0, "photo.BMP", &info), -1);
    EXPECT_EQ(codec->GetImageInfo(2, "photo.BMP", &info), -1);
    EXPECT_EQ(codec->GetImageInfo(1, nullptr, &info), -1);
    EXPECT_EQ(codec->GetImageInfo(1, "photo.BMP", nullptr), -1);
    EXPECT_EQ(host.count(Op::Open), 0);
    EXPECT_EQ(info.kind, 9u) << "a refused call wrote the record";
}

// A file too short for its header, a failed Open and a failed Map: -1 with
// everything that was opened closed again, and the record untouched.
TEST_F(PluginTest, ImageInfoFailuresCloseWhatTheyOpened) {
    serve("short.bmp", Bytes(53, 0x11));
    serve("empty.bmp", Bytes{});
    serve("ok.bmp", make_bmp(2, 2, 24));
    ImageInfo info{9, 9, 9, 9};
    EXPECT_EQ(codec->GetImageInfo(1, "short.bmp", &info), -1);
    EXPECT_EQ(codec->GetImageInfo(1, "empty.bmp", &info), -1);
    EXPECT_EQ(codec->GetImageInfo(1, "missing-file.bmp", &info), -1);
    host.fail(Op::Map, 5);
    EXPECT_EQ(codec->GetImageInfo(1, "ok.bmp", &info), -1);
    host.fail(Op::Map, 0);
    host.fail(Op::Open, 3);
    EXPECT_EQ(codec->GetImageInfo(1, "ok.bmp", &info), -1);
    EXPECT_EQ(info.kind, 9u);
    EXPECT_EQ(host.outstanding(), 0);
    EXPECT_EQ(host.count(Op::Open), host.count(Op::Close) + 2) << "two opens failed";
}

TEST_F(PluginTest, ImageInfoOfARealFile) {
    testing_support::TempDir dir;
    const std::string path = dir.path("real.bmp");
    ASSERT_TRUE(testing_support::write_file(path, make_bmp(640, 480, 24)));
    ImageInfo info{};
    ASSERT_EQ(codec->GetImageInfo(1, path.c_str(), &info), 0);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 480);
    EXPECT_EQ(info.bitCount, 24u);
    EXPECT_EQ(host.outstanding(), 0);
}

// ---- DecodeImage ----------------------------------------------------------------------

struct DecodeCase {
    const char* name;
    std::int32_t fileW, fileH;
    std::uint16_t bitCount;
    std::int32_t surfW, surfH;
    std::uint32_t format;
    DecodeRequest req;
    int want;
};

class Decode : public PluginTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(Decode, MatchesTheModelAndReleasesEverything) {
    const DecodeCase c = GetParam();
    const Bytes file = make_bmp(c.fileW, c.fileH, c.bitCount);
    serve("p.bmp", file);
    Surface s(c.surfW, c.surfH, c.format);
    const Bytes before = testing_support::pattern(s.byte_size(), 3);
    std::memcpy(s.bits(), before.data(), before.size());
    const int rc = decode(s, "p.bmp", c.req);
    EXPECT_EQ(rc, c.want);
    const ModelResult want =
        model_decode(file, file.size(), {c.surfW, c.surfH, s.pitch(), c.format}, before, c.req);
    EXPECT_EQ(want.rc, c.want) << "the model disagrees with the table";
    EXPECT_TRUE(surface_bytes(s) == want.surface) << "surface differs from the model";
    EXPECT_TRUE(s.slack_untouched());
    EXPECT_EQ(host.outstanding(), 0);
    EXPECT_EQ(host.count(Op::Lock), host.count(Op::Unlock));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(
        DecodeCase{"Whole24", 100, 50, 24, 100, 50, SURFACE_ARGB32, {}, 0},
        DecodeCase{"NarrowTarget", 100, 50, 24, 99, 50, SURFACE_ARGB32, {}, -1},
        DecodeCase{"ClipLeft", 100, 50, 24, 100, 50, SURFACE_ARGB32, {-10, 0, 0, 0, 0, 0}, 0},
        DecodeCase{"ClipTop", 100, 50, 8, 100, 50, SURFACE_8BIT, {0, -7, 0, 0, 0, 0}, 0},
        DecodeCase{"SrcXNegative", 100, 50, 24, 100, 50, SURFACE_ARGB32, {0, 0, 10, 10, -1, 0}, -1},
        DecodeCase{"Inner", 100, 50, 24, 120, 60, SURFACE_ARGB32, {11, 5, 30, 20, 40, 17}, 0},
        DecodeCase{"TopDown", 10, -10, 24, 10, 10, SURFACE_ARGB32, {}, -1},
        DecodeCase{"TopDownExplicit", 10, -10, 24, 10, 10, SURFACE_ARGB32, {0, 0, 10, 10, 0, 0}, -1},
        DecodeCase{"DestXNearMax", 10, 10, 24, 10, 10, SURFACE_ARGB32, {INT_MAX - 5, 0, 10, 1, 0, 0}, -1},
        DecodeCase{"GrayWhole", 31, 17, 8, 31, 17, SURFACE_8BIT, {}, 0},
        DecodeCase{"AlphaClipped", 31, 17, 8, 40, 40, SURFACE_ARGB32, {3, 4, 20, 10, 5, 6}, 0},
        DecodeCase{"TwentyFourIntoGray", 8, 8, 24, 8, 8, SURFACE_8BIT, {}, -1},
        DecodeCase{"FourBit", 8, 8, 4, 8, 8, SURFACE_8BIT, {}, -1},
        DecodeCase{"OneBit", 8, 8, 1, 8, 8, SURFACE_ARGB32, {}, -1},
        DecodeCase{"Depth32", 8, 8, 32, 8, 8, SURFACE_ARGB32, {}, -1},
        DecodeCase{"BothFormatBits", 8, 8, 24, 8, 8, 0x10010, {}, -1},
        DecodeCase{"NoFormatBits", 8, 8, 24, 8, 8, 0x20, {}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginTest, BothFormatBitsAreRefusedAfterLockAndUnlock) {
    serve("p.bmp", make_bmp(8, 8, 24));
    Surface s(8, 8, 0x10010);
    EXPECT_EQ(decode(s, "p.bmp"), -1);
    EXPECT_EQ(host.count(Op::Lock), 1);
    EXPECT_EQ(host.count(Op::Unlock), 1);
}

TEST_F(PluginTest, LockErrorIsReturnedWithoutUnlock) {
    serve("p.bmp", make_bmp(8, 8, 24));
    Surface s(8, 8, SURFACE_ARGB32);
    s.fill(0x42);
    const std::uint64_t before = s.hash();
    host.fail(Op::Lock, 7);
    EXPECT_EQ(decode(s, "p.bmp"), 7);
    EXPECT_EQ(host.count(Op::Unlock), 0);
    EXPECT_EQ(host.count(Op::Unmap), 1);
    EXPECT_EQ(host.count(Op::Close), 1);
    EXPECT_EQ(s.hash(), before);
    // The lock is asked for with the constants 0 and 2.
    const std::vector<refhost::Event> ev = host.events();
    for (const refhost::Event& e : ev)
        if (e.op == Op::Lock) {
            EXPECT_TRUE(e.a == 0 && e.b == 2) << "have " << e.a << "," << e.b << ", want 0,2";
        }
}

TEST_F(PluginTest, RefusalsBeforeOpeningTouchNothing) {
    serve("p.bmp", make_bmp(8, 8, 24));
    Surface s(8, 8, SURFACE_ARGB32);
    Surface noKind(8, 8, SURFACE_ARGB32, 0, 0x20000);
    Surface noFormat(8, 8, 0);
    DecodeRequest req{};
    EXPECT_EQ(codec->DecodeImage(0, s.image(), "p.bmp", &req), -1);
    EXPECT_EQ(codec->DecodeImage(2, s.image(), "p.bmp", &req), -1);
    EXPECT_EQ(codec->DecodeImage(1, nullptr, "p.bmp", &req), -1);
    EXPECT_EQ(codec->DecodeImage(1, s.image(), nullptr, &req), -1);
    EXPECT_EQ(codec->DecodeImage(1, s.image(), "p.bmp", nullptr), -1);
    EXPECT_EQ(codec->DecodeImage(1, noKind.image(), "p.bmp", &req), -1);
    EXPECT_EQ(codec->DecodeImage(1, s.image(), "p.png", &req), -1);
    EXPECT_EQ(codec->DecodeImage(1, noFormat.image(), "p.bmp", &req), -1);
    HostImage nullFormat{KIND_IMAGE, nullptr};
    EXPECT_EQ(codec->DecodeImage(1, &nullFormat, "p.bmp", &req), -1);
    EXPECT_EQ(host.count(Op::Open), 0);
}

TEST_F(PluginTest, OpenOrMapFailureRefusesAndCloses) {
    serve("p.bmp", make_bmp(8, 8, 24));
    Surface s(8, 8, SURFACE_ARGB32);
    host.fail(Op::Open, 9);
    EXPECT_EQ(decode(s, "p.bmp"), -1);
    host.fail(Op::Open, 0);
    host.fail(Op::Map, 9);
    EXPECT_EQ(decode(s, "p.bmp"), -1);
    EXPECT_EQ(host.count(Op::Close), 1);
    EXPECT_EQ(host.count(Op::Lock), 0);
    EXPECT_EQ(host.outstanding(), 0);
}

// Where the rows start: after 4 x biClrUsed table bytes, or 4 x 256 when it
// is 0 for an 8-bit file. Every entry i is gray i and byte 1078 holds 200, so
// the pixel tells where its row was read.
TEST_F(PluginTest, RowOffsetFollowsClrUsed) {
    struct Case {
        const char* name;
        std::uint16_t bitCount;
        std::uint32_t clrUsed;
        std::uint8_t want;  // 200 from byte 1078, 16 from byte 118, 0 from byte 54
    } cases[] = {{"Clr256", 8, 256, 200}, {"Clr0", 8, 0, 200}, {"Clr16", 8, 16, 16}, {"Rgb24", 24, 0, 0}};
    for (const Case& c : cases) {
        testing_support::InfoHeader ih;
        ih.width = 1, ih.height = 1, ih.bitCount = c.bitCount, ih.clrUsed = c.clrUsed;
        // bfOffBits before the table: not trusted, the rows follow the table.
        Bytes file = testing_support::bmp_file(ih.bytes(), Bytes(1024 + 4, 0), 30);
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t k = 0; k < 3; ++k) file[54 + 4 * i + k] = static_cast<std::uint8_t>(i);
        file[1078] = 200;
        const std::string name = c.name + std::string(".bmp");
        serve(name, file);
        Surface s(1, 1, c.bitCount == 8 ? SURFACE_8BIT : SURFACE_ARGB32);
        ASSERT_EQ(decode(s, name.c_str()), 0) << c.name;
        EXPECT_EQ(s.bits()[0], c.want) << c.name;
    }
}

// bfOffBits inside the colour table: the table holds the whole entries
// before it, the rows start there, and indices past the entries held read
// black. 16 of 256 entries, gray 10 x i; then rows of indices 5, 15, 16, 200.
TEST_F(PluginTest, OffBitsInsideTheTableEndsTheTable) {
    testing_support::InfoHeader ih;
    ih.width = 4, ih.height = 2, ih.bitCount = 8;
    Bytes table(4 * 16 + 2, 0);  // two bytes more: no whole entry
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t k = 0; k < 3; ++k) table[4 * i + k] = static_cast<std::uint8_t>(10 * i);
    Bytes header = ih.bytes();
    header.insert(header.end(), table.begin(), table.end());
    const Bytes rows{5, 15, 16, 200, 0, 1, 2, 3};
    const Bytes file = testing_support::bmp_file(header, rows);
    ASSERT_EQ(testing_support::get32(&file[10]), 54u + 66u);
    serve("in-table.bmp", file);
    for (std::uint32_t format : {SURFACE_8BIT, SURFACE_ARGB32}) {
        Surface s(4, 2, format);
        ASSERT_EQ(decode(s, "in-table.bmp"), 0);
        const std::size_t bpp = format == SURFACE_8BIT ? 1 : 4, at = bpp - 1;
        const std::uint8_t top[4] = {0, 10, 20, 30}, bottom[4] = {50, 150, 0, 0};
        for (std::size_t x = 0; x < 4; ++x) {
            EXPECT_EQ(s.bits()[bpp * x + at], top[x]) << x;
            EXPECT_EQ(s.bits()[s.pitch() + bpp * x + at], bottom[x]) << x;
        }
    }
    // Rows that do not fit from bfOffBits are refused, not taken from elsewhere.
    serve("in-table-cut.bmp", Bytes(file.begin(), file.end() - 1));
    Surface s(4, 2, SURFACE_8BIT);
    EXPECT_EQ(decode(s, "in-table-cut.bmp"), -1);
    EXPECT_EQ(host.outstanding(), 0);
}

// The same picture behind a 12-byte core header: 16-bit sizes at bytes 4 and
// 6, the depth at byte 10, entries of blue, green and red.
Bytes as_core(const Bytes& file40) {
    const std::uint32_t entries = get16(&file40[28]) == 8 ? 256 : 0;
    Bytes header(12, 0);
    testing_support::put32(header, 0, 12);
    testing_support::put16(header, 4, static_cast<std::uint16_t>(get32(&file40[18])));
    testing_support::put16(header, 6, static_cast<std::uint16_t>(get32(&file40[22])));
    testing_support::put16(header, 8, 1);
    testing_support::put16(header, 10, get16(&file40[28]));
    for (std::uint32_t i = 0; i < entries; ++i)
        header.insert(header.end(), file40.begin() + 54 + 4 * i, file40.begin() + 54 + 4 * i + 3);
    const std::size_t rows = get32(&file40[10]);
    return testing_support::bmp_file(header, Bytes(file40.begin() + static_cast<std::ptrdiff_t>(rows), file40.end()));
}

// Core files report their own width, height and depth, and decode like the
// same picture with a 40-byte header.
TEST_F(PluginTest, CoreHeaderFilesDecodeLikeTheirInfoTwin) {
    for (std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{24}}) {
        const Bytes plain = make_bmp(13, 9, bits);
        const Bytes core = as_core(plain);
        serve("plain.bmp", plain);
        serve("core.bmp", core);
        ImageInfo a{}, b{};
        ASSERT_EQ(codec->GetImageInfo(1, "plain.bmp", &a), 0);
        ASSERT_EQ(codec->GetImageInfo(1, "core.bmp", &b), 0);
        EXPECT_EQ(b.width, 13);
        EXPECT_EQ(b.height, 9);
        EXPECT_EQ(b.bitCount, bits);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        const DecodeRequest requests[] = {{}, {2, 1, 7, 5, 4, 3}, {-3, -2, 0, 0, 0, 0}};
        for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
            for (const DecodeRequest& req : requests) {
                Surface sa(15, 10, format), sb(15, 10, format);
                const int rc = decode(sa, "plain.bmp", req);
                EXPECT_EQ(rc, bits == 24 && format == SURFACE_8BIT ? -1 : 0);
                EXPECT_EQ(decode(sb, "core.bmp", req), rc);
                EXPECT_TRUE(surface_bytes(sa) == surface_bytes(sb)) << bits << " bits, format " << std::hex << format;
            }
        }
        // Cut inside its table, its rows are missing: refused.
        const Bytes cut(core.begin(), core.begin() + 26 + 30);
        serve("core-cut.bmp", cut);
        Surface s(13, 9, SURFACE_8BIT);
        EXPECT_EQ(decode(s, "core-cut.bmp"), -1);
    }
    EXPECT_EQ(host.outstanding(), 0);
}

// ---- Header sizes, gaps and compression ------------------------------------------------

std::vector<Op> ops(const std::vector<refhost::Event>& events) {
    std::vector<Op> out;
    for (const refhost::Event& e : events) out.push_back(e.op);
    return out;
}

// One picture stored with a 40-byte header and with a longer header and/or
// a gap before the rows decodes to the same surface, for every request.
struct LayoutCase {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t clrUsed, compression, biSize;
    std::size_t gap;
    std::uint32_t format;
};

class HeaderLayout : public PluginTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HeaderLayout, DecodesLikeTheFortyByteFile) {
    const LayoutCase c = GetParam();
    Bytes plain = make_bmp(13, 9, c.bitCount, c.clrUsed, 5, c.compression);
    // Indices past a short table read whatever follows it, which differs
    // between the layouts: keep them inside it.
    if (c.bitCount == 8 && c.clrUsed)
        for (std::size_t i = testing_support::get32(&plain[10]); i < plain.size(); ++i) plain[i] %= c.clrUsed;
    const Bytes other = testing_support::with_longer_header(plain, c.biSize, c.gap);
    ASSERT_EQ(testing_support::with_info_header(other), plain) << "the two helpers disagree";
    serve("plain.bmp", plain);
    serve("other.bmp", other);
    const DecodeRequest requests[] = {{}, {2, 1, 7, 5, 4, 3}, {-3, -2, 0, 0, 0, 0}};
    for (const DecodeRequest& req : requests) {
        Surface a(15, 10, c.format), b(15, 10, c.format);
        const Bytes before = testing_support::pattern(a.byte_size(), 8);
        std::memcpy(a.bits(), before.data(), before.size());
        std::memcpy(b.bits(), before.data(), before.size());
        ASSERT_EQ(decode(a, "plain.bmp", req), 0);
        host.clear_events();
        ASSERT_EQ(decode(b, "other.bmp", req), 0);
        EXPECT_TRUE(surface_bytes(a) == surface_bytes(b)) << "request at " << req.destX << "," << req.destY;
        EXPECT_TRUE(surface_bytes(a) != before) << "nothing was decoded";
        const ModelResult want = model_decode(other, other.size(), {15, 10, b.pitch(), c.format}, before, req);
        EXPECT_TRUE(surface_bytes(b) == want.surface) << "surface differs from the model";
        const std::vector<Op> order{Op::Open, Op::Map, Op::Lock, Op::Unlock, Op::Unmap, Op::Close};
        EXPECT_EQ(ops(host.events()), order);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderLayout,
    ::testing::Values(LayoutCase{"V4Gray", 8, 0, 0, 108, 0, SURFACE_8BIT},
                      LayoutCase{"V5Alpha", 8, 0, 0, 124, 0, SURFACE_ARGB32},
                      LayoutCase{"V5ShortTableAndGap", 8, 16, 0, 124, 37, SURFACE_8BIT},
                      LayoutCase{"V5BitFieldsGray", 8, 0, 3, 124, 0, SURFACE_8BIT},
                      LayoutCase{"V3Gray", 8, 0, 0, 56, 0, SURFACE_8BIT},
                      LayoutCase{"InfoGapGray", 8, 0, 0, 40, 37, SURFACE_8BIT},
                      LayoutCase{"InfoBitFieldsGapAlpha", 8, 0, 3, 40, 5, SURFACE_ARGB32},
                      LayoutCase{"V4Rgb24", 24, 0, 0, 108, 0, SURFACE_ARGB32},
                      LayoutCase{"V5Rgb24", 24, 0, 0, 124, 0, SURFACE_ARGB32},
                      LayoutCase{"V5Rgb24WithTable", 24, 4, 0, 124, 0, SURFACE_ARGB32},
                      LayoutCase{"InfoRgb24Gap", 24, 0, 0, 40, 2, SURFACE_ARGB32},
                      LayoutCase{"V4Rgb24Gap", 24, 0, 0, 108, 6, SURFACE_ARGB32}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the rows of a 1 x 1 picture are read. Entry i of the table is gray
// i; the byte at the old place of the rows (right after a 256-entry table
// behind a 40-byte header: 1078) is 200, every other byte past the table is
// 100, so the pixel tells which place was taken. bfOffBits counts when it
// lies past the table and the row is in the file, and when it lies inside
// the table: then the rows start there and the table ends there, so the
// entry the pixel selects (the one at bfOffBits) is missing and reads black.
TEST_F(PluginTest, RowsStartAtOffBitsOnlyWhereThatIsSound) {
    struct Case {
        const char* name;
        std::uint32_t biSize, offBits;
        std::uint8_t want;
    } cases[] = {
        {"InfoAtTableEnd", 40, 1078, 200},    {"InfoGap", 40, 1090, 100},
        {"InfoLastByte", 40, 1299, 100},      {"InfoAtEnd", 40, 1300, 200},
        {"InfoInsideTable", 40, 118, 0},    {"InfoInsideHeader", 40, 30, 200},
        {"InfoIntoFileHeader", 40, 10, 200},  {"InfoFarPastEnd", 40, 0xFFFFFFFF, 200},
        {"V5AtTableEnd", 124, 1162, 100},     {"V5AtOldPlace", 124, 1078, 200},
        {"V5InsideTable", 124, 1161, 0},    {"V5TableStart", 124, 138, 0},
    };
    for (const Case& c : cases) {
        testing_support::InfoHeader ih;
        ih.size = c.biSize, ih.width = 1, ih.height = 1, ih.bitCount = 8;
        Bytes file = testing_support::bmp_file(ih.bytes(), {}, c.offBits);
        file.resize(1300, 100);
        const std::size_t tableAt = 14 + c.biSize;
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t k = 0; k < 4; ++k) file[tableAt + 4 * i + k] = k < 3 ? static_cast<std::uint8_t>(i) : 0;
        for (std::size_t at = 54; at < tableAt; ++at) file[at] = 0;
        file[1078] = 200;  // behind a longer header: the blue of entry 235, never looked up here
        const std::string name = c.name + std::string(".bmp");
        serve(name, file);
        Surface s(1, 1, SURFACE_8BIT);
        ASSERT_EQ(decode(s, name.c_str()), 0) << c.name;
        EXPECT_EQ(s.bits()[0], c.want) << c.name;
    }
    EXPECT_EQ(host.outstanding(), 0);
}

// The rows a request needs decide: a gap file cut inside its top row still
// decodes its bottom rows from bfOffBits, while the whole picture falls back
// to the old place, where the rows of the cut file do fit.
TEST_F(PluginTest, OffBitsCountsForTheRowsTheRequestNeeds) {
    const Bytes plain = make_bmp(4, 4, 24);  // stride 12, rows at 54
    const Bytes gap = testing_support::with_longer_header(plain, 40, 24);
    const Bytes cut(gap.begin(), gap.end() - 6);
    serve("plain.bmp", plain);
    serve("cut.bmp", cut);
    const DecodeRequest bottom{0, 0, 4, 3, 0, 1};
    Surface a(4, 4, SURFACE_ARGB32), b(4, 4, SURFACE_ARGB32);
    ASSERT_EQ(decode(a, "plain.bmp", bottom), 0);
    ASSERT_EQ(decode(b, "cut.bmp", bottom), 0);
    EXPECT_TRUE(surface_bytes(a) == surface_bytes(b));
    Surface whole(4, 4, SURFACE_ARGB32);
    ASSERT_EQ(decode(whole, "cut.bmp"), 0);
    const ModelResult old =
        model_decode(cut, cut.size(), {4, 4, 16, SURFACE_ARGB32}, Bytes(64, 0), {}, Layout::FixedAt40);
    ASSERT_EQ(old.rc, 0);
    EXPECT_TRUE(surface_bytes(whole) == old.surface);
}

// Run-length and every other compression but BI_RGB and BI_BITFIELDS: -1
// before the target is locked, the surface untouched, the file unmapped and
// closed.
TEST_F(PluginTest, CompressedFilesAreRefusedBeforeTheLock) {
    struct Case {
        const char* name;
        std::uint16_t bitCount;
        std::uint32_t compression, biSize;
    } cases[] = {{"Rle8", 8, 1, 40},       {"Rle4", 4, 2, 40},         {"Rle4On8Bits", 8, 2, 40},
                 {"Jpeg", 24, 4, 40},      {"Png", 24, 5, 40},         {"Six", 24, 6, 40},
                 {"AllOnes", 8, 0xFFFFFFFF, 40}, {"V5Rle8", 8, 1, 124}};
    for (const Case& c : cases) {
        const Bytes file = testing_support::with_longer_header(make_bmp(8, 8, c.bitCount, 0, 7, c.compression),
                                                               c.biSize);
        const std::string name = c.name + std::string(".bmp");
        serve(name, file);
        for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
            Surface s(8, 8, format);
            s.fill(0x42);
            const std::uint64_t before = s.hash();
            host.clear_events();
            EXPECT_EQ(decode(s, name.c_str()), -1) << c.name;
            EXPECT_EQ(s.hash(), before) << c.name;
            const std::vector<Op> order{Op::Open, Op::Map, Op::Unmap, Op::Close};
            EXPECT_EQ(ops(host.events()), order) << c.name;
        }
    }
    EXPECT_EQ(host.outstanding(), 0);
}

// Files shorter than their rows: a request whose rows reach past the end is
// refused before anything is written; rows that are there still decode.
TEST_F(PluginTest, RowsPastTheEndOfTheFileAreRefused) {
    Bytes full = make_bmp(10, 10, 24);  // stride 32, rows at 54
    Bytes cut(full.begin(), full.begin() + 54 + 4 * 32 + 17);
    serve("cut.bmp", cut);
    Surface s(10, 10, SURFACE_ARGB32);
    s.fill(0x42);
    const std::uint64_t before = s.hash();
    EXPECT_EQ(decode(s, "cut.bmp"), -1);
    EXPECT_EQ(s.hash(), before);
    // The bottom four picture rows (memory rows 0-3) are all there.
    const DecodeRequest bottom{0, 0, 10, 4, 0, 6};
    EXPECT_EQ(decode(s, "cut.bmp", bottom), 0);
    const ModelResult want = model_decode(cut, cut.size(), {10, 10, 40, SURFACE_ARGB32}, Bytes(400, 0x42), bottom);
    ASSERT_EQ(want.rc, 0);
    EXPECT_TRUE(surface_bytes(s) == want.surface);
    // Short of the header, or a biClrUsed that puts the rows past the end.
    serve("tiny.bmp", Bytes(full.begin(), full.begin() + 53));
    host.clear_events();
    EXPECT_EQ(decode(s, "tiny.bmp"), -1);
    EXPECT_EQ(host.count(Op::Lock), 0) << "a view too short for the headers is refused before the lock";
    EXPECT_EQ(host.count(Op::Close), 1);
    Bytes farRows = make_bmp(4, 4, 8, 16);
    testing_support::put32(farRows, 46, 0x40000000);
    testing_support::put32(farRows, 10, 40);  // into the header: the rows would follow the table
    serve("far.bmp", farRows);
    Surface g(4, 4, SURFACE_8BIT);
    EXPECT_EQ(decode(g, "far.bmp"), -1);
    EXPECT_EQ(host.outstanding(), 0);
}

// Real files on disk, cut inside a row, at a row's end, inside the last
// page and by more than a page: every build sees the file's own length, so
// every cut refuses the whole picture, and the rows still there decode.
TEST_F(PluginTest, RealFilesCutShortGiveOneAnswer) {
    testing_support::TempDir dir;
    const Bytes full = make_bmp(64, 64, 24);  // rows of 192 bytes from 54, 12342 bytes in all
    const std::string whole = dir.path("whole.bmp");
    ASSERT_TRUE(testing_support::write_file(whole, full));
    Surface s(64, 64, SURFACE_ARGB32);
    EXPECT_EQ(decode(s, whole.c_str()), 0);
    const ModelResult want = model_decode(full, full.size(), {64, 64, 256, SURFACE_ARGB32}, Bytes(64 * 64 * 4, 0), {});
    EXPECT_TRUE(surface_bytes(s) == want.surface);
    for (std::size_t cutBy : {std::size_t{1}, std::size_t{100}, std::size_t{192}, std::size_t{300}, std::size_t{8192}}) {
        const Bytes cutBytes(full.begin(), full.end() - static_cast<std::ptrdiff_t>(cutBy));
        const std::string cut = dir.path("cut" + std::to_string(cutBy) + ".bmp");
        ASSERT_TRUE(testing_support::write_file(cut, cutBytes));
        s.fill(1);
        const std::uint64_t before = s.hash();
        EXPECT_EQ(decode(s, cut.c_str()), -1) << "cut by " << cutBy;
        EXPECT_EQ(s.hash(), before) << "cut by " << cutBy;
        // The bottom rows that are whole in the file.
        const std::int32_t held = static_cast<std::int32_t>((cutBytes.size() - 54) / 192);
        const DecodeRequest bottom{0, 0, 64, held, 0, 64 - held};
        const ModelResult part =
            model_decode(cutBytes, cutBytes.size(), {64, 64, 256, SURFACE_ARGB32}, surface_bytes(s), bottom);
        ASSERT_EQ(part.rc, 0);
        EXPECT_EQ(decode(s, cut.c_str(), bottom), 0) << "cut by " << cutBy;
        EXPECT_TRUE(surface_bytes(s) == part.surface) << "cut by " << cutBy;
    }
    // Zeros at the end of the rows cannot show by themselves that the file
    // holds them (past its end a Windows view shows zeros too): a whole file
    // ending in them decodes, the same cut by a byte is refused.
    Bytes black = full;
    std::fill(black.end() - 12, black.end(), std::uint8_t{0});
    const std::string blackWhole = dir.path("black.bmp"), blackCut = dir.path("black-cut.bmp");
    ASSERT_TRUE(testing_support::write_file(blackWhole, black));
    ASSERT_TRUE(testing_support::write_file(blackCut, Bytes(black.begin(), black.end() - 1)));
    EXPECT_EQ(decode(s, blackWhole.c_str()), 0);
    const ModelResult blackWant =
        model_decode(black, black.size(), {64, 64, 256, SURFACE_ARGB32}, Bytes(64 * 64 * 4, 0), {});
    EXPECT_TRUE(surface_bytes(s) == blackWant.surface);
    EXPECT_EQ(decode(s, blackCut.c_str()), -1);
    // A header cut short: 20 and 53 bytes, refused by both calls.
    for (std::size_t n : {std::size_t{20}, std::size_t{53}}) {
        const std::string tiny = dir.path("tiny" + std::to_string(n) + ".bmp");
        ASSERT_TRUE(testing_support::write_file(tiny, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n))));
        ImageInfo info{};
        EXPECT_EQ(codec->GetImageInfo(1, tiny.c_str(), &info), -1) << n;
        EXPECT_EQ(decode(s, tiny.c_str()), -1) << n;
    }
    EXPECT_EQ(host.outstanding(), 0);
}

// The decode path allocates nothing: not through the host's memory service
// and not through the program's operator new.
TEST_F(PluginTest, DecodeAllocatesNothing) {
    serve("p.bmp", make_bmp(50, 40, 24));
    serve("q.bmp", make_bmp(50, 40, 8));
    Surface argb(50, 40, SURFACE_ARGB32);
    Surface gray(50, 40, SURFACE_8BIT);
    ImageInfo info{};
    const long news = global_allocations();
    host.clear_events();
    EXPECT_EQ(codec->GetImageInfo(1, "p.bmp", &info), 0);
    EXPECT_EQ(decode(argb, "p.bmp"), 0);
    EXPECT_EQ(decode(argb, "q.bmp"), 0);
    EXPECT_EQ(decode(gray, "q.bmp"), 0);
    EXPECT_EQ(global_allocations(), news);
    EXPECT_EQ(host.count(Op::Alloc), 0);
    EXPECT_EQ(host.count(Op::Free), 0);
}

}  // namespace
