// The global block allocator. Each block carries its byte count in a prefix
// so that DibSize can tell it; the prefix keeps the block 16-byte aligned.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Dibdll.h"
#include "faults.h"

namespace {
constexpr std::size_t kPrefix = 16;
static_assert(kPrefix >= sizeof(DWORD), "the prefix holds the size");
}  // namespace

unsigned char* DibAlloc(DWORD bytes) {
    dibfw::count_request(bytes);
    if (dibfw::fault_due(DibFaultSite::Alloc)) return nullptr;
    // Where size_t is 32 bits, the prefix can carry the total past its top:
    // the block would be a few bytes while DibSize tells nearly 4 GiB.
    if (bytes > std::numeric_limits<std::size_t>::max() - kPrefix) return nullptr;
    void* raw = std::malloc(kPrefix + static_cast<std::size_t>(bytes));
    if (!raw) return nullptr;
    auto* base = static_cast<unsigned char*>(raw);
    const DWORD size = bytes;
    std::memcpy(base, &size, sizeof size);
    dibfw::count_held(bytes, true);
    return base + kPrefix;
}

void DibFree(void* block) {
    if (!block) return;
    dibfw::count_held(DibSize(block), false);
    std::free(static_cast<unsigned char*>(block) - kPrefix);
}

DWORD DibSize(const void* block) {
    if (!block) return 0;
    DWORD size;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - kPrefix, sizeof size);
    return size;
}
