#pragma once
// What the plug-in keeps of its host: written during attach only, read afterwards.
#include "host_abi.h"

namespace bmpdec {

// The second and third services are asked for, in the host's order, and
// never used, so they are not kept.
struct ModuleState {
    _IHostMemory* memory = nullptr;
    _IHostMedia* media = nullptr;
    unsigned once = 0;  // bit 0: the codec has been constructed
};

ModuleState& module_state();

}  // namespace bmpdec
