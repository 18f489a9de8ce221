#pragma once
// One call into an object's virtual slot the way the platform's own compiler
// makes it, independent of g++'s member-call code (win32_slot_call.cpp with
// win32_thiscall.S on x86, win64_slot_call.cpp on x64). Arguments are words;
// count at most four.
#include <cstdint>
#include <initializer_list>

namespace decoder_test {

struct SlotResult {
    std::uintptr_t value;  // the return register; only its low 32 bits for an int
    bool stackBalanced;    // the callee popped what the convention says it pops
};

SlotResult call_slot(void* self, unsigned slot, std::initializer_list<std::uintptr_t> args);

}  // namespace decoder_test
