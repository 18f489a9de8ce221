#pragma once
// Linux: the default member calling convention, and a mapped view that tells
// how many bytes it holds, since nothing else here can. The x86-64 build is
// the usual one; the i686 build exists to meet 32-bit size arithmetic under
// the sanitizers, with the record offsets of the 32-bit contract.
#include <cstddef>
#include <cstdint>

#define BMPK_CALL

struct MappedView {
    const std::uint8_t* data;  // first mapped byte
    std::uint64_t length;      // bytes readable from data on
};
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "the Linux build is x86-64 or i686");
static_assert(offsetof(MappedView, data) == 0, "MappedView.data");
static_assert(offsetof(MappedView, length) == sizeof(void*), "MappedView.length");
