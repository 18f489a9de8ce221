// How a save replaces its target on Windows: attributes, read-only files,
// devices and symbolic links.
#include <gtest/gtest.h>

#include <filesystem>

#include "save_replace_util.h"

using namespace testing_support;

namespace {

Bytes small_picture_file() {
    TempDir tmp;
    CDib dib;
    make_small_picture(dib);
    const std::string p = tmp.path("x.bmp");
    EXPECT_EQ(dib.SaveDib2File(p.c_str()), 1);
    return read_file(p);
}

// Sets attributes for one scope and clears them after, so the folder can go.
class Attributes {
public:
    Attributes(std::string path, DWORD attributes) : m_path(std::move(path)) {
        EXPECT_TRUE(SetFileAttributesA(m_path.c_str(), attributes));
    }
    ~Attributes() { SetFileAttributesA(m_path.c_str(), FILE_ATTRIBUTE_NORMAL); }
    Attributes(const Attributes&) = delete;
    Attributes& operator=(const Attributes&) = delete;

private:
    std::string m_path;
};

// The system refuses to write a read-only file, and so does the save, even
// where the system would let it rename over one (Wine run as root).
TEST(SaveReplaceWin32, ReadOnlyFileIsRefusedAndKept) {
    TempDir tmp;
    MessageCapture messages;
    const std::string p = tmp.path("ro.bmp");
    ASSERT_TRUE(write_file(p, pattern(300)));
    Attributes readOnly(p, FILE_ATTRIBUTE_READONLY);
    CDib dib;
    make_small_picture(dib);
    EXPECT_EQ(dib.SaveDib2File(p.c_str()), 0);
    EXPECT_EQ(read_file(p), pattern(300));
    EXPECT_NE(GetFileAttributesA(p.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"ro.bmp"});
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, kCannotOpenGbk);
}

// A hidden file stays hidden: the new file is made with the old one's
// attributes (read-only aside, which refuses the save).
TEST(SaveReplaceWin32, HiddenFileStaysHidden) {
    TempDir tmp;
    const std::string p = tmp.path("hidden.bmp");
    ASSERT_TRUE(write_file(p, pattern(300)));
    Attributes hidden(p, FILE_ATTRIBUTE_HIDDEN);
    CDib dib;
    make_small_picture(dib);
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    EXPECT_EQ(read_file(p), small_picture_file());
    const DWORD attributes = GetFileAttributesA(p.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"hidden.bmp"});
}

// A device cannot be replaced: the save writes to it, as before, and leaves
// nothing in the current folder.
TEST(SaveReplaceWin32, DeviceIsWrittenInPlace) {
    const std::string here = std::filesystem::current_path().string();
    const auto before = names_in(here);
    CDib dib;
    make_small_picture(dib);
    EXPECT_EQ(dib.SaveDib2File("NUL"), 1);
    EXPECT_EQ(names_in(here), before);
}

// Saving through a symbolic link replaces the file it leads to; the link
// stays. Wine keeps no Windows links, so this runs on Windows only.
TEST(SaveReplaceWin32, SymbolicLinkStaysALinkAndItsFileIsReplaced) {
    TempDir tmp;
    const std::string real = tmp.path("real.bmp");
    const std::string link = tmp.path("link.bmp");
    ASSERT_TRUE(write_file(real, pattern(300)));
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkA(link.c_str(), "real.bmp", kUnprivileged);
    const DWORD linkAttributes = GetFileAttributesA(link.c_str());
    if (linkAttributes == INVALID_FILE_ATTRIBUTES || (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        GTEST_SKIP() << "no symbolic links here";
    CDib dib;
    make_small_picture(dib);
    ASSERT_EQ(dib.SaveDib2File(link.c_str()), 1);
    EXPECT_NE(GetFileAttributesA(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u) << "the link became a file";
    EXPECT_EQ(read_file(real), small_picture_file());
    EXPECT_EQ(names_in(tmp.dir()), (std::vector<std::string>{"link.bmp", "real.bmp"}));
}

}  // namespace
