#pragma once
// What the plug-in keeps of its host: written during attach only, read afterwards.
#include "host_abi.h"

namespace bmpdec {

struct ModuleState {
    _IHost* root = nullptr;
    _IHostMemory* memory = nullptr;
    void* second = nullptr;  // kept, never called
    void* third = nullptr;   // kept, never called
    _IHostMedia* media = nullptr;
    unsigned once = 0;  // bit 0: the codec has been constructed
};

ModuleState& module_state();

}  // namespace bmpdec
