// x86: __thiscall through a hand-made call sequence (win32_thiscall.S), which
// also tells whether the callee popped its arguments.
#include "slot_call.h"

#include <vector>

extern "C" std::uint32_t msvc_thiscall(void* self, unsigned slot, const std::uint32_t* args, unsigned count,
                                       std::int32_t* stackLeft);

namespace decoder_test {

SlotResult call_slot(void* self, unsigned slot, std::initializer_list<std::uintptr_t> args) {
    const std::vector<std::uint32_t> words(args.begin(), args.end());
    std::int32_t left = -1;
    const std::uint32_t rc =
        msvc_thiscall(self, slot, words.data(), static_cast<unsigned>(words.size()), &left);
    return {rc, left == 0};
}

}  // namespace decoder_test
