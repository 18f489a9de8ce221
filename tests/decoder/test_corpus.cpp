// Every file of the shared corpus, decoded whole and clipped into both kinds
// of surface and compared with the model worked out from the file's bytes.
// Hostile files must give 0 or -1 and touch nothing outside their surface.
// Every build sees exactly the file's bytes.
// Files whose header is longer than 40 bytes, or that leave a gap before
// their rows, decode like the same picture stored with a 40-byte header;
// every other file decodes as it did when the table and the rows were taken
// from fixed places.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_fixture.h"

using namespace decoder_test;

namespace {

// The files whose decode differs from the one with the table and the rows
// at fixed places, and how. Every other file of the corpus decodes exactly
// as before.
struct Change {
    const char* file;
    const char* what;
};
constexpr Change kChanged[] = {
    {"extra/pal8-gap-after-palette.bmp", "0 -> 0: rows from bfOffBits 1115, not 1078"},
    {"extra/pal8-offbits-inside-palette.bmp", "-1 -> 0: bfOffBits 118 inside the table, 16 entries, rows from 118"},
    {"image-rs/bad/Bad_clrsUsed.bmp", "-1 -> 0: biClrUsed 0xFF000006 puts bfOffBits 78 inside the table: 6 entries, rows from 78"},
    {"image-rs/good/Core_8_Bit.bmp", "-1 -> 0: a core header, 3-byte entries, rows from 794"},
    {"image-rs/good/V4_24_Bit.bmp", "0 -> 0: rows from bfOffBits 122, not 54"},
    {"image-rs/good/V5_24_Bit.bmp", "0 -> 0: rows from bfOffBits 138, not 54"},
};

const Change* listed_change(const std::string& rel) {
    for (const Change& c : kChanged)
        if (rel == c.file) return &c;
    return nullptr;
}

class Corpus : public PluginTest, public ::testing::WithParamInterface<std::string> {
protected:
    struct Outcome {
        int rc;
        bool matches;
        bool changed;  // differs from the decode with fixed places
    };
    Outcome run(const std::string& path, const Bytes& file, std::int32_t sw, std::int32_t sh, std::int32_t pitchExtra,
                std::uint32_t format, const DecodeRequest& req) {
        const std::int32_t pitch = sw * static_cast<std::int32_t>((format & SURFACE_ARGB32) ? 4 : 1) + pitchExtra;
        refhost::Surface s(sw, sh, format, pitch);
        const Bytes before = testing_support::pattern(s.byte_size(), 11);
        std::memcpy(s.bits(), before.data(), before.size());
        const int rc = codec->DecodeImage(1, s.image(), path.c_str(), &req);
        const std::size_t visible = file.size();
        const ModelResult want = model_decode(file, visible, {sw, sh, pitch, format}, before, req);
        EXPECT_EQ(rc, want.rc) << "format " << std::hex << format;
        const bool same = std::memcmp(s.bits(), want.surface.data(), want.surface.size()) == 0;
        EXPECT_TRUE(same) << "surface differs from the model, format " << std::hex << format;
        EXPECT_TRUE(s.slack_untouched());
        EXPECT_EQ(host.outstanding(), 0);
        const ModelResult old = model_decode(file, visible, {sw, sh, pitch, format}, before, req, Layout::FixedAt40);
        const bool changed =
            rc != old.rc || std::memcmp(s.bits(), old.surface.data(), old.surface.size()) != 0;
        return {rc, same, changed};
    }
};

TEST_P(Corpus, DecodesLikeTheModel) {
    const std::string path = testing_support::corpus_dir() + "/" + GetParam();
    const Bytes file = testing_support::read_file(path);
    ImageInfo info{};
    const int infoRc = codec->GetImageInfo(1, path.c_str(), &info);
    const bool core = file.size() >= 18 && testing_support::get32(&file[14]) == 12;
    if (file.size() < (core ? 26u : 54u)) {
        EXPECT_EQ(infoRc, -1);
    } else if (core) {
        ASSERT_EQ(infoRc, 0);
        EXPECT_EQ(info.width, testing_support::get16(&file[18]));
        EXPECT_EQ(info.height, testing_support::get16(&file[20]));
        EXPECT_EQ(info.bitCount, testing_support::get16(&file[24]));
    } else {
        ASSERT_EQ(infoRc, 0);
        EXPECT_EQ(info.width, static_cast<std::int32_t>(testing_support::get32(&file[18])));
        EXPECT_EQ(info.height, static_cast<std::int32_t>(testing_support::get32(&file[22])));
        EXPECT_EQ(info.bitCount, testing_support::get16(&file[28]));
    }

    // A surface of the picture's size when that is sane, else a small one.
    std::int32_t w = info.width, h = info.height;
    if (infoRc != 0 || w < 1 || h < 1 || w > 4096 || h > 70000 || std::int64_t{w} * h > (1 << 22)) w = h = 16;
    bool changed = false;
    for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
        changed |= run(path, file, w, h, 0, format, {}).changed;
        changed |= run(path, file, w + 5, h + 3, 7, format, {3, 2, w / 2 + 1, h / 2 + 1, w / 4, h / 3}).changed;
        changed |= run(path, file, w, h, 2, format, {-3, -2, 0, 0, 0, 0}).changed;
    }
    const Change* listed = listed_change(GetParam());
    EXPECT_EQ(changed, listed != nullptr) << (listed ? "listed as changed, but decodes as before: "
                                                     : "decodes differently from before")
                                          << (listed ? listed->what : "");
}

std::string test_name_of(std::string n) {
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) { return test_name_of(info.param); }

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(testing_support::corpus_files()), test_name);
// Without a corpus there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

// The good files with a header longer than 40 bytes and the one with a gap
// before its rows, each against the same picture stored with a 40-byte
// header (made from the file's own masks, table and rows): the same result
// and the same surface for every request. Depths the plug-in does not
// convert are refused for both.
struct PairCase {
    const char* file;
    int argb, gray;  // results expected for the two formats
};

class HeaderPairs : public PluginTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(HeaderPairs, DecodeLikeTheirFortyByteTwin) {
    if (testing_support::corpus_files().empty()) GTEST_SKIP() << "no corpus of third-party files";
    const PairCase c = GetParam();
    const std::string path = testing_support::corpus_dir() + "/" + c.file;
    const Bytes file = testing_support::read_file(path);
    ASSERT_GE(file.size(), 54u) << c.file;
    const Bytes twin = testing_support::with_info_header(file);
    ASSERT_EQ(testing_support::get32(&twin[14]), 40u);
    serve("twin.bmp", twin);
    ImageInfo info{}, twinInfo{};
    ASSERT_EQ(codec->GetImageInfo(1, path.c_str(), &info), 0);
    ASSERT_EQ(codec->GetImageInfo(1, "twin.bmp", &twinInfo), 0);
    EXPECT_EQ(std::memcmp(&info, &twinInfo, sizeof info), 0);
    const std::int32_t w = info.width, h = info.height < 0 ? -info.height : info.height;
    const DecodeRequest requests[] = {{}, {3, 2, w / 2 + 1, h / 2 + 1, w / 4, h / 3}, {-3, -2, 0, 0, 0, 0}};
    for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
        for (const DecodeRequest& req : requests) {
            refhost::Surface a(w + 3, h + 2, format), b(w + 3, h + 2, format);
            const Bytes before = testing_support::pattern(a.byte_size(), 4);
            std::memcpy(a.bits(), before.data(), before.size());
            std::memcpy(b.bits(), before.data(), before.size());
            const int rc = decode(a, path.c_str(), req);
            EXPECT_EQ(rc, format == SURFACE_ARGB32 ? c.argb : c.gray) << std::hex << format;
            EXPECT_EQ(decode(b, "twin.bmp", req), rc);
            EXPECT_EQ(std::memcmp(a.bits(), b.bits(), a.byte_size()), 0) << "format " << std::hex << format;
            if (rc != 0) {
                EXPECT_EQ(std::memcmp(a.bits(), before.data(), before.size()), 0);
            }
        }
    }
    EXPECT_EQ(host.outstanding(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HeaderPairs,
                         ::testing::Values(PairCase{"image-rs/good/V4_24_Bit.bmp", 0, -1},
                                           PairCase{"image-rs/good/V5_24_Bit.bmp", 0, -1},
                                           PairCase{"extra/pal8-gap-after-palette.bmp", 0, 0},
                                           PairCase{"image-rs/good/V4_A8_R8_G8_B8.bmp", -1, -1},
                                           PairCase{"image-rs/good/V4_R5_G6_B5.bmp", -1, -1},
                                           PairCase{"image-rs/good/V5_A1_R5_G5_B5.bmp", -1, -1},
                                           PairCase{"image-rs/good/V5_A8_R8_G8_B8_Rgb.bmp", -1, -1},
                                           PairCase{"extra/rgb16-565-v4header.bmp", -1, -1}),
                         [](const auto& info) { return test_name_of(info.param.file); });

// The good 8- and 24-bit bottom-up files decode whole, not merely safely.
TEST_F(PluginTest, GoodBottomUpFilesDecode) {
    if (testing_support::corpus_files().empty()) GTEST_SKIP() << "no corpus of third-party files";
    const char* files[] = {"extra/pal8-clrused16.bmp", "extra/pal8-gap-after-palette.bmp",
                           "extra/rgb24-w4-nopad.bmp", "extra/rgb24-1x65546.bmp", "extra/rgb24-trailing-bytes.bmp"};
    for (const char* rel : files) {
        const std::string path = testing_support::corpus_dir() + "/" + rel;
        ImageInfo info{};
        ASSERT_EQ(codec->GetImageInfo(1, path.c_str(), &info), 0) << rel;
        refhost::Surface s(info.width, info.height, SURFACE_ARGB32);
        DecodeRequest req{};
        EXPECT_EQ(codec->DecodeImage(1, s.image(), path.c_str(), &req), 0) << rel;
    }
}

// The 1 x 65546 file: row y from the top is blue y & 255, green (y >> 8) & 255, red y >> 16.
TEST_F(PluginTest, TallFileArrivesUpright) {
    if (testing_support::corpus_files().empty()) GTEST_SKIP() << "no corpus of third-party files";
    const std::string path = testing_support::corpus_dir() + "/extra/rgb24-1x65546.bmp";
    refhost::Surface s(1, 65546, SURFACE_ARGB32);
    DecodeRequest req{};
    ASSERT_EQ(codec->DecodeImage(1, s.image(), path.c_str(), &req), 0);
    for (std::uint32_t y : {0u, 1u, 255u, 256u, 65535u, 65536u, 65545u}) {
        const std::uint8_t* p = s.bits() + 4 * y;
        const std::uint8_t want[4] = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(y >> 8),
                                      static_cast<std::uint8_t>(y >> 16), 0xFF};
        EXPECT_EQ(std::memcmp(p, want, 4), 0) << "row " << y;
    }
}

}  // namespace
