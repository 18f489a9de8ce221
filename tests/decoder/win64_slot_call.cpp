// x64: the platform has one calling convention, members included (`this` is
// the first argument, in RCX), and the caller owns the stack. So a plain
// function call through the slot is exactly what the platform's compiler
// emits for a member call.
#include "slot_call.h"

#include <cstring>

namespace decoder_test {

SlotResult call_slot(void* self, unsigned slot, std::initializer_list<std::uintptr_t> args) {
    void* const* table;
    std::memcpy(&table, self, sizeof table);
    void* const entry = table[slot];
    using W = std::uintptr_t;
    const W* a = args.begin();
    W rc = 0;
    switch (args.size()) {
        case 0: rc = reinterpret_cast<W (*)(void*)>(entry)(self); break;
        case 1: rc = reinterpret_cast<W (*)(void*, W)>(entry)(self, a[0]); break;
        case 2: rc = reinterpret_cast<W (*)(void*, W, W)>(entry)(self, a[0], a[1]); break;
        case 3: rc = reinterpret_cast<W (*)(void*, W, W, W)>(entry)(self, a[0], a[1], a[2]); break;
        case 4: rc = reinterpret_cast<W (*)(void*, W, W, W, W)>(entry)(self, a[0], a[1], a[2], a[3]); break;
        default: return {0, false};
    }
    return {rc, true};
}

}  // namespace decoder_test
