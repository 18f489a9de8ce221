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

enum class BindFault { None, ShortRegion, NullRoot };

// Takes the root from the record, queries the four services, constructs the
// codec once and publishes it. On a fault nothing is published.
BindFault bind_host(RendezvousRecord& record);

// Bytes readable from view->data on, as far as this platform can tell
// (posix_view.cpp, win32_view.cpp).
std::size_t view_extent(const MappedView* view);

}  // namespace bmpdec
