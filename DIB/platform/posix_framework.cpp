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
#include "framework/faults.h"
#include "platform/platform.h"

namespace dibfw {

namespace {

// Injected faults report a full disk, the commonest way a save fails, and
// reads a device error.
constexpr int kInjectedError = ENOSPC;
constexpr int kInjectedReadError = EIO;

int fail_with(int error) {
    errno = error;
    return -1;
}

int open_fd(const std::string& path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes fd whatever happens; 0, or -1 with errno.
int close_fd(int fd) {
    if (fault_due(DibFaultSite::FileClose)) {
        ::close(fd);
        return fail_with(kInjectedError);
    }
    // After close() the descriptor is gone whatever it returns; only EIO-like errors matter.
    if (::close(fd) != 0 && errno != EINTR) return -1;
    return 0;
}

// path with its last component replaced by name.
std::string beside(const std::string& path, const std::string& name) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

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

std::uint64_t next_seed() {
    static std::atomic<unsigned> counter{0};
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<std::uint64_t>(::getpid()) << 40) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
           static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(counter.fetch_add(1)) << 20);
}

// Makes the rename itself durable; the new file is in place already, so a
// failure here changes nothing for the caller.
void sync_folder(const std::string& target) {
    const int fd = open_fd(beside(target, "."), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool File::open(const char* path, Mode mode) {
    if (is_open() || path == nullptr) return false;
    if (fault_due(DibFaultSite::FileOpen)) return false;
    if (mode == Mode::Replace) return open_replace(path);
    const int fd = open_fd(path, O_RDONLY, 0);
    if (fd < 0) return false;
    struct stat st;
    // A directory opens for reading on Linux, but it is not a file.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

bool File::open_replace(const char* path) {
    if (*path == '\0') return false;
    std::string target = path;
    if (!follow_links(target)) return false;
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return false;
        // A device or a pipe cannot be replaced, and is not ours to keep.
        if (!S_ISREG(old.st_mode)) return open_in_place(path);
        // The target must take writing, as it had to when it was overwritten
        // in place: a file the caller may not write is refused, not replaced.
        const int probe = open_fd(target, O_WRONLY, 0);
        if (probe < 0) return false;
        ::close(probe);
        if (!may_rename_over(target, old)) return open_in_place(path);
    }
    // 0666 lets the umask decide for a new file; a replacement starts private
    // and takes the old file's bits before a byte is written.
    const mode_t createMode = exists ? 0600 : 0666;
    int fd = -1;
    std::string temp;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = beside(target, temporary_name(next_seed()));
        fd = open_fd(temp, O_WRONLY | O_CREAT | O_EXCL, createMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (errno == ENOSPC || errno == EDQUOT) throw_file_error("file create failed", errno);
        // The folder takes no new file (no write permission, a name too long):
        // write in place, as before.
        return open_in_place(path);
    }
    if (exists) {
        // The owner where the system lets us (root, or a group we are in);
        // the permission bits always, after the owner, which may clear set-id bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Best effort: the file stays ours.
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return open_in_place(path);
        }
    }
    m_handle = fd;
    m_target = std::move(target);
    m_temp = std::move(temp);
    return true;
}

bool File::open_in_place(const char* path) {
    const int fd = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    m_handle = fd;
    return true;
}

DWORD File::read(void* buffer, DWORD count) {
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < count) {
        const ssize_t got = fault_due(DibFaultSite::FileRead)
                                ? fail_with(kInjectedReadError)
                                : ::read(static_cast<int>(m_handle), out + total, count - total);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw_file_error("file read failed", errno);
        }
        if (got == 0) break;  // end of file
        total += static_cast<DWORD>(got);
    }
    return total;
}

void File::write(const void* buffer, DWORD count) {
    DWORD total = 0;
    auto* in = static_cast<const unsigned char*>(buffer);
    while (total < count) {
        const ssize_t put = fault_due(DibFaultSite::FileWrite)
                                ? fail_with(kInjectedError)
                                : ::write(static_cast<int>(m_handle), in + total, count - total);
        if (put < 0) {
            if (errno == EINTR) continue;
            throw_file_error("file write failed", errno);
        }
        if (put == 0) throw_file_error("file write failed", ENOSPC);
        total += static_cast<DWORD>(put);
    }
}

std::uint64_t File::length() {
    struct stat st;
    const int rc = fault_due(DibFaultSite::FileLength) ? fail_with(kInjectedReadError)
                                                      : ::fstat(static_cast<int>(m_handle), &st);
    if (rc != 0) throw_file_error("file length failed", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::commit() {
    if (!replacing()) {
        close();
        return;
    }
    const int fd = static_cast<int>(m_handle);
    if ((fault_due(DibFaultSite::FileFlush) ? fail_with(kInjectedError) : ::fsync(fd)) != 0) {
        const int error = errno;
        abandon();
        throw_file_error("file flush failed", error);
    }
    m_handle = kClosed;
    if (close_fd(fd) != 0) {
        const int error = errno;
        abandon();
        throw_file_error("file close failed", error);
    }
    const int renamed = fault_due(DibFaultSite::FileRename) ? fail_with(kInjectedError)
                                                            : ::rename(m_temp.c_str(), m_target.c_str());
    if (renamed != 0) {
        const int error = errno;
        abandon();
        throw_file_error("file rename failed", error);
    }
    m_temp.clear();
    sync_folder(m_target);
    m_target.clear();
}

void File::close() {
    if (replacing()) {
        abandon();
        return;
    }
    if (!is_open()) return;
    const int fd = static_cast<int>(m_handle);
    m_handle = kClosed;
    if (close_fd(fd) != 0) throw_file_error("file close failed", errno);
}

void File::abandon() noexcept {
    if (is_open()) ::close(static_cast<int>(m_handle));
    m_handle = kClosed;
    if (!m_temp.empty()) ::unlink(m_temp.c_str());
    m_temp.clear();
    m_target.clear();
}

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
