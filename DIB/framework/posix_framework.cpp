// POSIX beneath the framework layer: file descriptors, the trace sink
// library, and standard error for user messages.
#include <errno.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "DibTrace.h"
#include "framework.h"

namespace dibfw {

bool File::open(const char* path, Mode mode) noexcept {
    if (is_open() || path == nullptr) return false;
    const int flags = mode == Mode::Read ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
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

DWORD File::read(void* buffer, DWORD count) {
    DWORD total = 0;
    auto* out = static_cast<unsigned char*>(buffer);
    while (total < count) {
        const ssize_t got = ::read(static_cast<int>(m_handle), out + total, count - total);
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
        const ssize_t put = ::write(static_cast<int>(m_handle), in + total, count - total);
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
    if (::fstat(static_cast<int>(m_handle), &st) != 0) throw_file_error("file length failed", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void File::close() {
    if (!is_open()) return;
    const int fd = static_cast<int>(m_handle);
    m_handle = kClosed;
    // After close() the descriptor is gone whatever it returns; only EIO-like errors matter.
    if (::close(fd) != 0 && errno != EINTR) throw_file_error("file close failed", errno);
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
