// How a save replaces its target on POSIX: permission bits, owner, links,
// devices, and files the caller may write but not replace.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "save_replace_util.h"

using namespace testing_support;

namespace {

constexpr uid_t kNobody = 65534;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

Bytes small_picture_file() {
    TempDir tmp;
    CDib dib;
    make_small_picture(dib);
    const std::string p = tmp.path("x.bmp");
    EXPECT_EQ(dib.SaveDib2File(p.c_str()), 1);
    return read_file(p);
}

// Sets the umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

TEST(SaveReplacePosix, KeepsThePermissionBitsOfTheOldFile) {
    Umask mask(077);  // not what decides for a file that exists
    for (mode_t mode : {0600, 0640, 0664, 0755, 0604}) {
        SCOPED_TRACE(mode);
        TempDir tmp;
        const std::string p = tmp.path("a.bmp");
        ASSERT_TRUE(write_file(p, pattern(100)));
        ASSERT_EQ(::chmod(p.c_str(), mode), 0);
        CDib dib;
        make_small_picture(dib);
        ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
        EXPECT_EQ(mode_of(p), mode);
        EXPECT_EQ(read_file(p).size(), 58u);
    }
}

TEST(SaveReplacePosix, NewFileTakesItsModeFromTheUmask) {
    for (mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        Umask scoped(mask);
        TempDir tmp;
        const std::string p = tmp.path("new.bmp");
        CDib dib;
        make_small_picture(dib);
        ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
        EXPECT_EQ(mode_of(p), 0666 & ~mask);
    }
}

TEST(SaveReplacePosix, KeepsTheOwnerWhereAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    TempDir tmp;
    const std::string p = tmp.path("theirs.bmp");
    ASSERT_TRUE(write_file(p, pattern(100)));
    ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(p.c_str(), 06750), 0);
    CDib dib;
    make_small_picture(dib);
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(kNobody));
    EXPECT_EQ(st.st_mode & 07777, 06750u) << "the set-id bits survive the change of owner";
}

struct LinkCase {
    const char* name;
    // Builds the link in `a` (and what it points to, in `a` or `b`); returns
    // the path of the file the link leads to.
    std::function<std::string(const std::string& a, const std::string& b)> make;
    bool targetExists;
};

// Saving through a symbolic link replaces the file it leads to, beside that
// file, and the link stays a link, as when the file was written in place.
TEST(SaveReplacePosix, SymbolicLinkStaysALinkAndItsFileIsReplaced) {
    const std::vector<LinkCase> cases = {
        {"relative_link", [](const std::string& a, const std::string&) {
             EXPECT_EQ(::symlink("real.bmp", (a + "/link.bmp").c_str()), 0);
             return a + "/real.bmp";
         }, true},
        {"absolute_link_to_another_folder", [](const std::string& a, const std::string& b) {
             EXPECT_EQ(::symlink((b + "/real.bmp").c_str(), (a + "/link.bmp").c_str()), 0);
             return b + "/real.bmp";
         }, true},
        {"relative_link_through_a_folder", [](const std::string& a, const std::string& b) {
             std::filesystem::create_directory(b + "/sub");
             EXPECT_EQ(::symlink((b + "/sub").c_str(), (a + "/dir").c_str()), 0);
             EXPECT_EQ(::symlink("dir/real.bmp", (a + "/link.bmp").c_str()), 0);
             return b + "/sub/real.bmp";
         }, true},
        {"chain_of_two_links", [](const std::string& a, const std::string& b) {
             EXPECT_EQ(::symlink("real.bmp", (b + "/middle.bmp").c_str()), 0);
             EXPECT_EQ(::symlink((b + "/middle.bmp").c_str(), (a + "/link.bmp").c_str()), 0);
             return b + "/real.bmp";
         }, true},
        {"dangling_link", [](const std::string& a, const std::string& b) {
             EXPECT_EQ(::symlink((b + "/real.bmp").c_str(), (a + "/link.bmp").c_str()), 0);
             return b + "/real.bmp";
         }, false},
    };
    const Bytes want = small_picture_file();
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir a, b;
        const std::string real = c.make(a.dir(), b.dir());
        if (c.targetExists) {
            ASSERT_TRUE(write_file(real, pattern(300)));
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        const auto namesA = names_in(a.dir());
        const auto namesB = names_in(b.dir());
        const std::string link = a.path("link.bmp");
        char before[4096] = {};
        ASSERT_GT(::readlink(link.c_str(), before, sizeof before - 1), 0);

        CDib dib;
        make_small_picture(dib);
        ASSERT_EQ(dib.SaveDib2File(link.c_str()), 1);

        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link became a file";
        char after[4096] = {};
        ASSERT_GT(::readlink(link.c_str(), after, sizeof after - 1), 0);
        EXPECT_STREQ(after, before);
        EXPECT_EQ(read_file(real), want);
        if (c.targetExists) {
            EXPECT_EQ(mode_of(real), 0640u);
        }
        EXPECT_EQ(names_in(a.dir()), namesA);
        auto wantB = namesB;
        if (!c.targetExists) wantB = {"real.bmp"};
        EXPECT_EQ(names_in(b.dir()), wantB) << "a temporary file remains beside the linked file";
    }
}

TEST(SaveReplacePosix, LinkLoopShowsTheMessage) {
    TempDir tmp;
    MessageCapture messages;
    ASSERT_EQ(::symlink("b.bmp", tmp.path("a.bmp").c_str()), 0);
    ASSERT_EQ(::symlink("a.bmp", tmp.path("b.bmp").c_str()), 0);
    CDib dib;
    make_small_picture(dib);
    EXPECT_EQ(dib.SaveDib2File(tmp.path("a.bmp").c_str()), 0);
    EXPECT_EQ(names_in(tmp.dir()), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].first, kCannotOpenGbk);
}

// Other names of the old file keep the old content: only this name gets the new file.
TEST(SaveReplacePosix, OtherHardLinksKeepTheOldContent) {
    TempDir tmp;
    const std::string p = tmp.path("a.bmp");
    const std::string other = tmp.path("other.bmp");
    ASSERT_TRUE(write_file(p, pattern(300)));
    ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    CDib dib;
    make_small_picture(dib);
    ASSERT_EQ(dib.SaveDib2File(p.c_str()), 1);
    EXPECT_EQ(read_file(p), small_picture_file());
    EXPECT_EQ(read_file(other), pattern(300));
}

// A pipe cannot be replaced: the save writes into it, as before.
TEST(SaveReplacePosix, PipeIsWrittenInPlace) {
    TempDir tmp;
    const std::string fifo = tmp.path("pipe.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Bytes got;
    std::thread reader([&] { got = read_file(fifo); });
    CDib dib;
    make_small_picture(dib);
    EXPECT_EQ(dib.SaveDib2File(fifo.c_str()), 1);
    reader.join();
    EXPECT_EQ(got, small_picture_file());
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"pipe.bmp"});
}

// Runs body in a child process as the user nobody (when this process is
// root; otherwise as this user). body returns 0 when every check held, else
// the number of the first that failed. -1 when the child could not start.
int run_unprivileged(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

// A folder that the unprivileged child may fill.
void open_to_all(const TempDir& tmp) { ASSERT_EQ(::chmod(tmp.dir().c_str(), 0777), 0); }

// A file the caller may not write is refused with the message, not replaced,
// although the folder would take a new file.
TEST(SaveReplacePosix, ReadOnlyFileIsRefusedAndKept) {
    TempDir tmp;
    open_to_all(tmp);
    const std::string p = tmp.path("ro.bmp");
    const int result = run_unprivileged([&] {
        if (!write_file(p, pattern(300)) || ::chmod(p.c_str(), 0444) != 0) return 1;
        if (::access(p.c_str(), W_OK) == 0) return 2;  // a user who may write anything
        MessageCapture messages;
        CDib dib;
        make_small_picture(dib);
        if (dib.SaveDib2File(p.c_str()) != 0) return 3;
        if (messages.messages().size() != 1 || messages.messages()[0].first != kCannotOpenGbk) return 4;
        return 0;
    });
    if (result == -1 || result == 2) GTEST_SKIP() << "no user here that a read-only file refuses";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(p), pattern(300));
    EXPECT_EQ(mode_of(p), 0444u);
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"ro.bmp"});
}

// A file the caller may write in a folder that takes no new file: written
// in place, as before.
TEST(SaveReplacePosix, FolderThatTakesNoNewFileIsWrittenInPlace) {
    TempDir tmp;
    open_to_all(tmp);
    const std::string folder = tmp.path("locked");
    const std::string p = folder + "/a.bmp";
    const int result = run_unprivileged([&] {
        if (::mkdir(folder.c_str(), 0755) != 0 || !write_file(p, pattern(300))) return 1;
        if (::chmod(folder.c_str(), 0555) != 0) return 2;
        if (::access(folder.c_str(), W_OK) == 0) return 3;  // a user who may write anything
        CDib dib;
        make_small_picture(dib);
        if (dib.SaveDib2File(p.c_str()) != 1) return 4;
        return 0;
    });
    if (result == -1 || result == 3) GTEST_SKIP() << "no user here that a read-only folder refuses";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(p), small_picture_file());
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"a.bmp"});
}

// In a sticky folder (like /tmp) a file of another owner that the caller may
// write cannot be renamed over: written in place, and it keeps its owner.
TEST(SaveReplacePosix, StickyFolderOfAnotherOwnerIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another owner";
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.dir().c_str(), 01777), 0);
    const std::string p = tmp.path("shared.bmp");
    ASSERT_TRUE(write_file(p, pattern(300)));
    ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
    const int result = run_unprivileged([&] {
        // Where the system protects such files (fs.protected_regular), even
        // writing in place is refused, as it was before.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0666);
        if (fd < 0) return 3;
        ::close(fd);
        CDib dib;
        make_small_picture(dib);
        try {
            return dib.SaveDib2File(p.c_str()) == 1 ? 0 : 1;
        } catch (const DibFileError&) {
            return 2;
        }
    });
    if (result == -1) GTEST_SKIP() << "cannot run as another user here";
    if (result == 3) GTEST_SKIP() << "the system refuses to write others' files in sticky folders";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(p), small_picture_file());
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(names_in(tmp.dir()), std::vector<std::string>{"shared.bmp"});
}

}  // namespace
