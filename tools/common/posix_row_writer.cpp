// A thousand rows to a system call, taken from where they lie.
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "row_writer.h"

namespace toolio {

bool write_spans(std::FILE* f, const RowSpan* spans, std::size_t count) {
    if (std::fflush(f) != 0) return false;
    const int fd = fileno(f);
    std::vector<iovec> io(count);
    for (std::size_t i = 0; i < count; ++i) io[i] = {const_cast<std::uint8_t*>(spans[i].data), spans[i].size};
    std::size_t next = 0;
    while (next < count) {
        const int n = static_cast<int>(count - next < IOV_MAX ? count - next : IOV_MAX);
        const ssize_t put = ::writev(fd, &io[next], n);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Step past what was written; a partial span goes on from its middle.
        auto left = static_cast<std::size_t>(put);
        while (next < count && left >= io[next].iov_len) left -= io[next++].iov_len;
        if (next < count && left) {
            io[next].iov_base = static_cast<char*>(io[next].iov_base) + left;
            io[next].iov_len -= left;
        }
        if (put == 0 && next < count && io[next].iov_len) return false;
    }
    return true;
}

}  // namespace toolio
