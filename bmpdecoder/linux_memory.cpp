// This process's memory as the system sees it: the mappings listed in
// /proc/self/maps, read with plain system calls into a buffer on the stack,
// so nothing of the range itself is touched and nothing is allocated.
// Where /proc is missing, a write of the bytes into a pipe tells at least
// whether they can be read.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "plugin_platform.h"

namespace bmpdec {

namespace {

bool parse_hex(const char*& p, const char* end, std::uintptr_t* value) {
    std::uintptr_t v = 0;
    const char* start = p;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) break;
        v = v << 4 | static_cast<unsigned>(digit);
    }
    *value = v;
    return p > start;
}

enum class Answer { No, Yes, Unknown };

// Walks the mappings, sorted by address, from a cursor on: whether those with
// one permission ('r' or 'x') cover [cursor, end) without a gap.
class Coverage {
public:
    Coverage(std::uintptr_t start, std::uintptr_t end, char permission)
        : m_cursor(start), m_end(end), m_permission(permission) {}
    // One line of the list, "start-end perms ...": false once the answer is known.
    bool line(const char* p, const char* eol) {
        std::uintptr_t lo = 0, hi = 0;
        if (!parse_hex(p, eol, &lo) || p == eol || *p++ != '-' || !parse_hex(p, eol, &hi) || eol - p < 5 || *p != ' ')
            return true;
        const char* perms = p + 1;  // "rwxp"
        const bool has = m_permission == 'r' ? perms[0] == 'r' : perms[2] == 'x';
        if (lo > m_cursor) return false;  // a gap before this mapping
        if (hi <= m_cursor) return true;  // wholly before the cursor
        if (!has) return false;
        m_cursor = hi;
        return m_cursor < m_end;
    }
    bool covered() const { return m_cursor >= m_end; }

private:
    std::uintptr_t m_cursor;
    const std::uintptr_t m_end;
    const char m_permission;
};

Answer covered(std::uintptr_t start, std::uintptr_t end, char permission) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Answer::Unknown;
    Coverage coverage(start, end, permission);
    char buffer[4096];
    std::size_t held = 0;
    bool skipping = false;  // the rest of a line that was already read
    bool going = true;
    while (going) {
        const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
        if (n <= 0) break;
        held += static_cast<std::size_t>(n);
        const char* line = buffer;
        const char* const stop = buffer + held;
        while (going) {
            const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(stop - line)));
            if (!eol) break;
            if (!skipping) going = coverage.line(line, eol);
            skipping = false;
            line = eol + 1;
        }
        held = static_cast<std::size_t>(stop - line);
        if (going && held == sizeof buffer) {
            // A line longer than the buffer (a long path): its fields are
            // all at its start.
            if (!skipping) going = coverage.line(buffer, stop);
            skipping = true;
            held = 0;
        }
        std::memmove(buffer, line, held);
    }
    close(fd);
    return coverage.covered() ? Answer::Yes : Answer::No;
}

}  // namespace

// Without /proc: the system reads the bytes into a pipe and says EFAULT
// where it cannot, so nothing faults here. The few bytes asked about fit in
// any pipe's buffer.
bool readable_by_the_system(const void* at, std::size_t bytes) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const ssize_t n = write(ends[1], at, bytes);
    close(ends[0]);
    close(ends[1]);
    return n == static_cast<ssize_t>(bytes);
}

bool memory_readable(const void* at, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    if (!at || start + bytes < start) return false;
    if (bytes == 0) return true;
    const Answer a = covered(start, start + bytes, 'r');
    return a == Answer::Unknown ? bytes <= 4096 && readable_by_the_system(at, bytes) : a == Answer::Yes;
}

// Without /proc, code is only known to be readable.
bool memory_executable(const void* at) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    if (!at) return false;
    const Answer a = covered(start, start + 1, 'x');
    return a == Answer::Unknown ? readable_by_the_system(at, 1) : a == Answer::Yes;
}

}  // namespace bmpdec
