// ELF constructor and destructor stand in for the DLL entry point. A
// constructor cannot make dlopen fail: when the framework refuses the module,
// the library stays loaded but unregistered (see docs/decisions.md).
#include <dlfcn.h>

#include "platform/platform.h"

namespace {

HINSTANCE this_module() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&this_module), &info) == 0) return nullptr;
    return info.dli_fbase;
}

__attribute__((constructor)) void dib_module_attach() { dib::process_attach(this_module()); }

__attribute__((destructor)) void dib_module_detach() {
    dib::process_detach();
}

}  // namespace
