// The global block allocator. Each block carries its byte count in a prefix
// so that DibSize can tell it, and where its memory came from; the prefix
// keeps the block 16-byte aligned.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Dibdll.h"
#include "faults.h"
#include "platform/platform.h"

namespace {
constexpr std::size_t kPrefix = 16;
constexpr std::size_t kKindAt = 8;
static_assert(sizeof(DWORD) <= kKindAt, "the prefix holds the size, then the kind");
// Where a block's memory came from.
enum : std::uint32_t { kHeap = 0, kPages = 0x73656770 };
}  // namespace

unsigned char* DibAlloc(DWORD bytes) {
    dibfw::count_request(bytes);
    if (dibfw::fault_due(DibFaultSite::Alloc)) return nullptr;
    // Where size_t is 32 bits, the prefix can carry the total past its top:
    // the block would be a few bytes while DibSize tells nearly 4 GiB.
    if (bytes > std::numeric_limits<std::size_t>::max() - kPrefix) return nullptr;
    const std::size_t total = kPrefix + static_cast<std::size_t>(bytes);
    std::uint32_t kind = kPages;
    void* raw = dibfw::large_block_alloc(total);
    if (!raw) {
        kind = kHeap;
        raw = std::malloc(total);
    }
    if (!raw) return nullptr;
    auto* base = static_cast<unsigned char*>(raw);
    const DWORD size = bytes;
    std::memcpy(base, &size, sizeof size);
    std::memcpy(base + kKindAt, &kind, sizeof kind);
    dibfw::count_held(bytes, true);
    return base + kPrefix;
}

void DibFree(void* block) {
    if (!block) return;
    dibfw::count_held(DibSize(block), false);
    unsigned char* base = static_cast<unsigned char*>(block) - kPrefix;
    std::uint32_t kind;
    std::memcpy(&kind, base + kKindAt, sizeof kind);
    if (kind == kPages)
        dibfw::large_block_free(base, kPrefix + static_cast<std::size_t>(DibSize(block)));
    else
        std::free(base);
}

DWORD DibSize(const void* block) {
    if (!block) return 0;
    DWORD size;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kPrefix, sizeof size);
    return size;
}
