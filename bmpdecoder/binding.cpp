#include "binding.h"

#include "codec.h"
#include "convert.h"
#include "module_state.h"
#include "plugin_platform.h"

namespace bmpdec {

ModuleState& module_state() {
    static ModuleState state;
    return state;
}

bool callable_here(const void* object, std::size_t slot) {
    if (!memory_readable(object, sizeof(void*))) return false;
    const void* const* table = *static_cast<const void* const* const*>(object);
    if (!memory_readable(table, (slot + 1) * sizeof(void*))) return false;
    return memory_executable(table[slot]);
}

BindFault bind_host(RendezvousRecord& record) {
    ModuleState& s = module_state();
    _IHost* root = record.root;
    if (!root) return BindFault::NullRoot;
    // The root is only an address some process wrote; following a foreign one
    // would fault inside the loader.
    if (!callable_here(root, kHostQueryServiceSlot)) return BindFault::ForeignRoot;

    // Each pointer starts null so that a host which answers nothing leaves a
    // null service, which the codec's slots refuse.
    void* services[4] = {};
    for (int i = 0; i < 4; ++i) root->QueryService(kServiceOrder[i], &services[i]);
    s.memory = static_cast<_IHostMemory*>(services[0]);
    s.media = static_cast<_IHostMedia*>(services[3]);

    if (!(s.once & 1)) {
        s.once |= 1;
        choose_row_converters();
        construct_codec();
    }
    record.codec = codec_instance();
    return BindFault::None;
}

}  // namespace bmpdec
