// Saving writes a new file beside the target and puts it in place when whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "save_replace_util.h"

using namespace testing_support;

namespace {

TEST(SaveReplace, LeavesOnlyTheTargetInTheFolder) {
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "over an old file" : "a new file");
        TempDir tmp;
        const std::string p = tmp.path("a.bmp");
        if (existed) {
            ASSERT_TRUE(write_file(p, pattern(5000)));
        }
        CDib dib;
        make_small_picture(dib);
        ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
        EXPECT_EQ(read_file(p).size(), 58u);
        EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"a.bmp"});
    }
}

// Paths that name no file which could be created: refused as before, with
// the message, and nothing is left in the folder.
TEST(SaveReplace, PathsThatCannotBeCreatedShowTheMessage) {
    TempDir tmp;
    std::filesystem::create_directory(tmp.path("folder.bmp"));
    ASSERT_TRUE(write_file(tmp.path("file.bmp"), pattern(10)));
    const std::vector<std::string> names = {"file.bmp", "folder.bmp"};
    for (const std::string& p : {tmp.path("folder.bmp"), std::string(), tmp.path("file.bmp/x.bmp"),
                                 tmp.path("missing/x.bmp")}) {
        SCOPED_TRACE("path '" + p + "'");
        MessageCapture messages;
        CDib dib;
        make_small_picture(dib);
        EXPECT_EQ(dib.SaveDib2File(p.c_str()), 0);
        EXPECT_EQ(names_in(tmp.dir()), names);
        EXPECT_EQ(names_in(tmp.path("folder.bmp")), std::vector<std::string>{});
        EXPECT_EQ(read_file(tmp.path("file.bmp")), pattern(10));
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].first, kCannotOpenGbk);
    }
}

// Someone else's file that happens to look like ours is left alone.
TEST(SaveReplace, OtherFilesInTheFolderAreLeftAlone) {
    TempDir tmp;
    const std::string stale = tmp.path(".~dib00000000.tmp");
    ASSERT_TRUE(write_file(stale, pattern(10)));
    ASSERT_TRUE(write_file(tmp.path("b.bmp"), pattern(10)));
    CDib dib;
    make_small_picture(dib);
    ASSERT_EQ(dib.SaveDib2File(tmp.path("a.bmp").c_str()), 1);
    EXPECT_EQ(names_in(tmp.dir()), (std::vector<std::string>{".~dib00000000.tmp", "a.bmp", "b.bmp"}));
    EXPECT_EQ(read_file(stale), pattern(10));
}

}  // namespace
