#pragma once
// 32-bit Windows: members use the platform's member calling convention, and a
// host's mapped view carries only the address of its first byte.
#include <cstddef>
#include <cstdint>

#define BMPK_CALL __thiscall

struct MappedView {
    const std::uint8_t* data;  // first mapped byte
};
static_assert(sizeof(void*) == 4, "the Windows build is 32-bit");
static_assert(offsetof(MappedView, data) == 0, "MappedView.data");
