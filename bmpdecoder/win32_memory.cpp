// This process's memory as the system sees it: VirtualQuery, which reads
// nothing of the range itself and is safe to call under the loader lock.
#include <windows.h>

#include <cstdint>

#include "plugin_platform.h"

namespace bmpdec {

namespace {
constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Committed pages with one of the wanted protections from at on, as far as
// they reach without a gap (0 when at itself is not such a page).
std::uintptr_t reach(std::uintptr_t at, DWORD wanted, std::uintptr_t end) {
    std::uintptr_t cursor = at;
    while (cursor < end) {
        MEMORY_BASIC_INFORMATION mbi{};
        if (VirtualQuery(reinterpret_cast<const void*>(cursor), &mbi, sizeof mbi) != sizeof mbi) break;
        if (mbi.State != MEM_COMMIT || !(mbi.Protect & wanted) || (mbi.Protect & PAGE_GUARD)) break;
        cursor = reinterpret_cast<std::uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
    }
    return cursor;
}
}  // namespace

bool memory_readable(const void* at, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    if (!at || start + bytes < start) return false;
    return bytes == 0 || reach(start, kReadable, start + bytes) >= start + bytes;
}

bool memory_executable(const void* at) {
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    return at && reach(start, kExecutable, start + 1) > start;
}

}  // namespace bmpdec
