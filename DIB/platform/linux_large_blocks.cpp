// Large blocks on transparent huge pages: the mapping starts on a 2 MiB
// boundary and asks for huge pages; the pages past the last whole huge page
// are ordinary ones, so no block holds more than a page it does not use.
#include <sys/mman.h>

#include <cstdint>

#include "platform/platform.h"

namespace dibfw {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// Below two huge pages, the heap serves as well.
constexpr std::size_t kLargeBlock = 2 * kHugePage;

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void* large_block_alloc(std::size_t bytes) {
    if (bytes < kLargeBlock || bytes > SIZE_MAX / 2) return nullptr;
    const std::size_t length = round_up(bytes, kPage);
    // A huge page more than needed, so that an aligned start can be cut out.
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = round_up(at, kHugePage);
    if (start > at) munmap(raw, start - at);
    const std::uintptr_t end = start + length;
    if (at + length + kHugePage > end) munmap(reinterpret_cast<void*>(end), at + length + kHugePage - end);
    // Without huge pages the block still works, on ordinary pages.
    madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void large_block_free(void* base, std::size_t bytes) { munmap(base, round_up(bytes, kPage)); }

}  // namespace dibfw
