#include <windows.h>

#include "plugin_platform.h"

namespace bmpdec {

// A 32-bit host's view carries only its address: ask the system how far the
// readable pages from there reach. A file that ends inside its last page
// reads as zeros to the end of that page.
std::size_t view_extent(const MappedView* view) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(view->data, &mbi, sizeof mbi) != sizeof mbi) return 0;
    if (mbi.State != MEM_COMMIT) return 0;
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    if (!(mbi.Protect & readable) || (mbi.Protect & PAGE_GUARD)) return 0;
    const auto* end = static_cast<const std::uint8_t*>(mbi.BaseAddress) + mbi.RegionSize;
    return static_cast<std::size_t>(end - view->data);
}

}  // namespace bmpdec
