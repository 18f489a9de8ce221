#pragma once
// Module state and the attach sequence, apart from how the region is reached.
#include "host_abi.h"

namespace bmpdec {

// Written during attach only, read afterwards.
struct ModuleState {
    _IHost* root = nullptr;
    _IHostMemory* memory = nullptr;
    void* second = nullptr;  // kept, never called
    void* third = nullptr;   // kept, never called
    _IHostMedia* media = nullptr;
    unsigned once = 0;  // bit 0: the codec has been constructed
};

ModuleState& module_state();

enum class BindFault { None, ShortRegion, NullRoot, ForeignRoot };

// Takes the root from the record, queries the four services, constructs the
// codec once and publishes it. On a fault nothing is published. ForeignRoot:
// the root is no object of this process that can be called (a region another
// process wrote, or garbage).
BindFault bind_host(RendezvousRecord& record);

// Whether an object here has a table whose given slot holds code: its table
// pointer, the table up to that slot and the first byte of the function are
// checked without touching memory that may not be there.
bool callable_here(const void* object, std::size_t slot);

// What the system says of this process's memory (linux_memory.cpp,
// win32_memory.cpp): cheap enough to ask during attach, and safe under the
// loader lock.
bool memory_readable(const void* at, std::size_t bytes);
bool memory_executable(const void* at);
// Linux without /proc: whether the system can read the bytes (up to a page).
bool readable_by_the_system(const void* at, std::size_t bytes);

// Bytes readable from view->data on, as far as this platform can tell
// (posix_view.cpp, win32_view.cpp).
std::size_t view_extent(const MappedView* view);

}  // namespace bmpdec
