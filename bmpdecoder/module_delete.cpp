// The plug-in's global operator delete: every block goes back to the host's
// memory service, null included. It is linked into the plug-in alone and is
// never visible outside it, so a host's own delete is left alone.
#include <cstddef>
#include <new>

#include "module_state.h"

namespace {
void host_free(void* block) noexcept {
    if (_IHostMemory* memory = bmpdec::module_state().memory) memory->Free(block);
}
}  // namespace

void operator delete(void* block) noexcept { host_free(block); }
void operator delete(void* block, std::size_t) noexcept { host_free(block); }
