#include "binding.h"

#include "codec.h"

namespace bmpdec {

ModuleState& module_state() {
    static ModuleState state;
    return state;
}

BindFault bind_host(RendezvousRecord& record) {
    ModuleState& s = module_state();
    _IHost* root = record.root;
    if (!root) return BindFault::NullRoot;
    s.root = root;

    // Each pointer starts null so that a host which answers nothing leaves a
    // null service, which the codec's slots refuse.
    void* services[4] = {};
    for (int i = 0; i < 4; ++i) root->QueryService(kServiceOrder[i], &services[i]);
    s.memory = static_cast<_IHostMemory*>(services[0]);
    s.second = services[1];
    s.third = services[2];
    s.media = static_cast<_IHostMedia*>(services[3]);

    if (!(s.once & 1)) {
        s.once |= 1;
        construct_codec();
    }
    record.codec = codec_instance();
    return BindFault::None;
}

}  // namespace bmpdec
