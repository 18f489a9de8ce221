#pragma once
// 64-bit Linux: the default member calling convention, and a mapped view that
// tells how many bytes it holds, since nothing else here can.
#include <cstddef>
#include <cstdint>

#define BMPK_CALL

struct MappedView {
    const std::uint8_t* data;  // first mapped byte
    std::uint64_t length;      // bytes readable from data on
};
static_assert(sizeof(void*) == 8, "the Linux build is 64-bit");
static_assert(offsetof(MappedView, data) == 0, "MappedView.data");
static_assert(offsetof(MappedView, length) == 8, "MappedView.length");
