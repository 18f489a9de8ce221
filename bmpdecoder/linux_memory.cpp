// This process's memory as the system sees it: the mappings listed in
// /proc/self/maps, read with plain system calls into a buffer on the stack,
// so nothing of the range itself is touched and nothing is allocated.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "binding.h"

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

// Whether the mappings with the given permission ('r' or 'x') cover
// [start, end) without a gap. The list is sorted by address.
bool covered(std::uintptr_t start, std::uintptr_t end, char permission) {
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    std::size_t held = 0;
    std::uintptr_t cursor = start;
    bool done = false;
    while (!done) {
        const ssize_t n = read(fd, buffer + held, sizeof buffer - held);
        if (n <= 0) break;
        held += static_cast<std::size_t>(n);
        const char* line = buffer;
        const char* const stop = buffer + held;
        for (;;) {
            const char* eol = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(stop - line)));
            if (!eol) break;
            // "start-end perms ...": the first four fields are all we read.
            const char* p = line;
            std::uintptr_t lo = 0, hi = 0;
            if (parse_hex(p, eol, &lo) && p < eol && *p++ == '-' && parse_hex(p, eol, &hi) && eol - p >= 5 &&
                *p == ' ') {
                const char* perms = p + 1;  // "rwxp"
                const bool has = permission == 'r' ? perms[0] == 'r' : perms[2] == 'x';
                if (lo > cursor) {
                    done = true;  // a gap before the next mapping
                    break;
                }
                if (hi > cursor) {
                    if (!has) {
                        done = true;
                        break;
                    }
                    cursor = hi;
                    if (cursor >= end) {
                        done = true;
                        break;
                    }
                }
            }
            line = eol + 1;
        }
        // Keep the unfinished line for the next read; a line longer than
        // the buffer is not one of ours.
        held = static_cast<std::size_t>(stop - line);
        if (held == sizeof buffer) held = 0;
        std::memmove(buffer, line, held);
    }
    close(fd);
    return cursor >= end;
}

}  // namespace

bool memory_readable(const void* at, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    if (!at || start + bytes < start) return false;
    return bytes == 0 || covered(start, start + bytes, 'r');
}

bool memory_executable(const void* at) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    return at && covered(start, start + 1, 'x');
}

}  // namespace bmpdec
