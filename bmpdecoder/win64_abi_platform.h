#pragma once
// 64-bit Windows: one calling convention for every function, members
// included, so no keyword; records take the 64-bit offsets of host_abi.h. A
// host's mapped view carries only the address of its first byte, as on
// 32-bit Windows: the plug-in asks the system how far it reaches.
#include <cstddef>
#include <cstdint>

#define BMPK_CALL

struct MappedView {
    const std::uint8_t* data;  // first mapped byte
};
static_assert(sizeof(void*) == 8, "the 64-bit Windows build");
static_assert(offsetof(MappedView, data) == 0, "MappedView.data");
