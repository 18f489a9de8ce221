// POSIX beneath the framework layer: file descriptors, the trace sink
// library, and standard error for user messages.
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "posix_DibTrace.h"
#include "platform/platform.h"

namespace dibfw {

namespace sys {

namespace {

int open_fd(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// path with its last component replaced by name.
std::string beside(const std::string& path, const std::string& name) { return folder_of(path) + name; }

// Follows symbolic links from path to the file that writing through it
// reaches, so that the linked file is replaced and the link stays a link.
// The last name may be missing (a dangling link creates its target, as
// writing through it would). False on a loop or an unreadable link.
bool follow_links(std::string& path) {
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (hops == 40) return false;
        std::string link(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) == link.size()) return false;
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : beside(path, link);
    }
}

// In a sticky folder (like /tmp) only the owner of a file or of the folder
// may rename over the file; others who may write it write it in place.
bool may_rename_over(const std::string& target, const struct stat& file) {
    struct stat folder;
    if (::stat(beside(target, ".").c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return true;
    const uid_t me = ::geteuid();
    return me == 0 || file.st_uid == me || folder.st_uid == me;
}

// Makes a rename durable; the new file is in place already, so a failure
// here changes nothing for the caller.
void sync_folder(const std::string& target) {
    const int fd = open_fd(beside(target, "."), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int last_error() { return errno; }
void set_last_error(int code) { errno = code; }
// Injected faults report a full disk, the commonest way a save fails, and
// reads a device error.
int disk_full_code() { return ENOSPC; }
int device_error_code() { return EIO; }
bool is_disk_full(int code) { return code == ENOSPC || code == EDQUOT; }
bool is_name_taken(int code) { return code == EEXIST; }

ReplaceTarget examine_target(const char* path) {
    ReplaceTarget t;
    if (*path == '\0') return t;
    std::string target = path;
    if (!follow_links(target)) return t;
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return t;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return t;
        // A device or a pipe cannot be replaced, and is not ours to keep.
        t.way = ReplaceTarget::Way::InPlace;
        if (!S_ISREG(old.st_mode)) return t;
        // The target must take writing, as it had to when it was overwritten
        // in place: a file the caller may not write is refused, not replaced.
        const int probe = open_fd(target, O_WRONLY, 0);
        if (probe < 0) {
            t.way = ReplaceTarget::Way::Refuse;
            return t;
        }
        ::close(probe);
        if (!may_rename_over(target, old)) return t;
        t.exists = true;
        t.mode = old.st_mode & 07777;
        t.owner = old.st_uid;
        t.group = old.st_gid;
    }
    t.way = ReplaceTarget::Way::Replace;
    t.path = std::move(target);
    return t;
}

FileHandle open_read(const char* path) {
    const int fd = open_fd(path, O_RDONLY, 0);
    if (fd < 0) return kNoFile;
    struct stat st;
    // A directory opens for reading on Linux, but it is not a file.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kNoFile;
    }
    return fd;
}

FileHandle open_in_place(const char* path) {
    const int fd = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    return fd < 0 ? kNoFile : fd;
}

// 0666 lets the umask decide for a new file; a replacement starts private
// and takes the old file's bits before a byte is written.
FileHandle create_exclusive(const std::string& path, const ReplaceTarget& old) {
    const int fd = open_fd(path, O_WRONLY | O_CREAT | O_EXCL, old.exists ? 0600 : 0666);
    return fd < 0 ? kNoFile : fd;
}

bool keep_attributes(FileHandle file, const ReplaceTarget& old) {
    if (!old.exists) return true;
    const int fd = static_cast<int>(file);
    // The owner where the system lets us (root, or a group we are in);
    // the permission bits always, after the owner, which may clear set-id bits.
    if (::fchown(fd, old.owner, old.group) != 0) {
        // Best effort: the file stays ours.
    }
    return ::fchmod(fd, static_cast<mode_t>(old.mode)) == 0;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::uint64_t name_seed() {
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(::getpid()) << 40) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(counter.fetch_add(1)) << 20);
}

long long read(FileHandle file, void* buffer, DWORD count) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(file), buffer, count);
        if (got >= 0 || errno != EINTR) return got;
    }
}

long long write(FileHandle file, const void* buffer, DWORD count) {
    for (;;) {
        const ssize_t put = ::write(static_cast<int>(file), buffer, count);
        if (put >= 0 || errno != EINTR) return put;
    }
}

bool size(FileHandle file, std::uint64_t& bytes) {
    struct stat st;
    if (::fstat(static_cast<int>(file), &st) != 0) return false;
    bytes = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool flush(FileHandle file) { return ::fsync(static_cast<int>(file)) == 0; }

// After close() the descriptor is gone whatever it returns; only EIO-like
// errors matter.
bool close(FileHandle file) { return ::close(static_cast<int>(file)) == 0 || errno == EINTR; }

bool replace(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    sync_folder(to);
    return true;
}

void remove(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace sys

void platform_trace_output(const char* text) { DibTraceOutput(text); }

namespace {
// The messages are GBK; a terminal wants UTF-8.
std::string gbk_to_utf8(const char* text) {
    std::string in(text);
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return in;
    out.resize(out.size() - dstLeft);
    return out;
}
}  // namespace

void platform_default_message(const char* text, const char* /*caption*/) {
    std::fprintf(stderr, "error: %s\n", gbk_to_utf8(text).c_str());
}

}  // namespace dibfw
