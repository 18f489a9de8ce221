// Every file of the shared corpus, decoded whole and clipped into both kinds
// of surface and compared with the model worked out from the file's bytes.
// Hostile files must give 0 or -1 and touch nothing outside their surface.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_fixture.h"

using namespace decoder_test;

namespace {

// What the plug-in can see of a mapped file: exactly its bytes on Linux; on
// Windows up to the end of the last page, as zeros.
std::size_t visible_length(std::size_t size) {
    if (kViewsAreExact) return size;
    const std::size_t page = refhost::platform::page_size();
    return (size + page - 1) / page * page;
}

class Corpus : public PluginTest, public ::testing::WithParamInterface<std::string> {
protected:
    struct Outcome {
        int rc;
        bool matches;
    };
    Outcome run(const std::string& path, const Bytes& file, std::int32_t sw, std::int32_t sh, std::int32_t pitchExtra,
                std::uint32_t format, const DecodeRequest& req) {
        const std::int32_t pitch = sw * static_cast<std::int32_t>((format & SURFACE_ARGB32) ? 4 : 1) + pitchExtra;
        refhost::Surface s(sw, sh, format, pitch);
        const Bytes before = testing_support::pattern(s.byte_size(), 11);
        std::memcpy(s.bits(), before.data(), before.size());
        const int rc = codec->DecodeImage(1, s.image(), path.c_str(), &req);
        const ModelResult want = model_decode(file, visible_length(file.size()), {sw, sh, pitch, format}, before, req);
        EXPECT_EQ(rc, want.rc) << "format " << std::hex << format;
        const bool same = std::memcmp(s.bits(), want.surface.data(), want.surface.size()) == 0;
        EXPECT_TRUE(same) << "surface differs from the model, format " << std::hex << format;
        EXPECT_TRUE(s.slack_untouched());
        EXPECT_EQ(host.outstanding(), 0);
        return {rc, same};
    }
};

TEST_P(Corpus, DecodesLikeTheModel) {
    const std::string path = testing_support::corpus_dir() + "/" + GetParam();
    const Bytes file = testing_support::read_file(path);
    ImageInfo info{};
    const int infoRc = codec->GetImageInfo(1, path.c_str(), &info);
    if (file.size() < 54) {
        // Windows may see a short file's header as zeros to the page end.
        if (kViewsAreExact) {
            EXPECT_EQ(infoRc, -1);
        }
    } else {
        ASSERT_EQ(infoRc, 0);
        EXPECT_EQ(info.width, static_cast<std::int32_t>(testing_support::get32(&file[18])));
        EXPECT_EQ(info.height, static_cast<std::int32_t>(testing_support::get32(&file[22])));
        EXPECT_EQ(info.bitCount, testing_support::get16(&file[28]));
    }

    // A surface of the picture's size when that is sane, else a small one.
    std::int32_t w = info.width, h = info.height;
    if (infoRc != 0 || w < 1 || h < 1 || w > 4096 || h > 70000 || std::int64_t{w} * h > (1 << 22)) w = h = 16;
    for (std::uint32_t format : {SURFACE_ARGB32, SURFACE_8BIT}) {
        run(path, file, w, h, 0, format, {});
        run(path, file, w + 5, h + 3, 7, format, {3, 2, w / 2 + 1, h / 2 + 1, w / 4, h / 3});
        run(path, file, w, h, 2, format, {-3, -2, 0, 0, 0, 0});
    }
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string n = info.param;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(testing_support::corpus_files()), test_name);
// Without a corpus there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Corpus);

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
