// Any header block and any bits block handed to CDib through AttachDib, then
// every operation. Unlike a load, nothing vets the blocks first: a header
// shorter than its own fields, a colour table cut short, a bits block of any
// length, either block missing.
//
// The input is laid out like a .bmp file, so every .bmp file is a seed:
//   bytes 10..13  header block length + 14, taken modulo what follows byte 14;
//   byte 6        bit 0: no header block, bit 1: no bits block;
//   from byte 14  the header block, then the bits block (the rest);
//   last 40 bytes the rectangle and the region copy the operations use, as
//                 ten 32-bit numbers (they stay part of the bits block too).
// Each block is allocated with exactly its length, so ASan sees any byte read
// or written past it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"

namespace {

void quiet(const char*, const char*) {}

unsigned char* block(const std::uint8_t* data, std::size_t size) {
    unsigned char* b = DibAlloc(static_cast<DWORD>(size));
    if (b && size) std::memcpy(b, data, size);
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kPrefix = 14;
    constexpr std::size_t kParams = fuzz_support::kParamBytes;
    DibSetMessageHandler(quiet);

    std::size_t headerSize = 0;
    unsigned flags = 0;
    const std::uint8_t* rest = data + (size < kPrefix ? size : kPrefix);
    const std::size_t restSize = size < kPrefix ? 0 : size - kPrefix;
    if (size >= kPrefix) {
        const std::uint32_t offBits = data[10] | (data[11] << 8) | (data[12] << 16) |
                                      (static_cast<std::uint32_t>(data[13]) << 24);
        headerSize = static_cast<std::size_t>((std::uint64_t{offBits} - kPrefix) % (std::uint64_t{restSize} + 1));
        flags = data[6];
    }
    unsigned char* header = (flags & 1) ? nullptr : block(rest, headerSize);
    unsigned char* bits = (flags & 2) ? nullptr : block(rest + headerSize, restSize - headerSize);

    CDib dib;
    if (dib.AttachDib(header, bits) != 1) std::abort();
    const std::uint8_t* params = size >= kPrefix + kParams ? data + size - kParams : nullptr;
    fuzz_support::exercise(dib, params, kParams);

    // The object still holds the very blocks it was given.
    unsigned char* headerBack = nullptr;
    unsigned char* bitsBack = nullptr;
    if (dib.DetachDib(&headerBack, &bitsBack) != 1 || headerBack != header || bitsBack != bits) std::abort();
    if (dib.GetBitmapInfo() || dib.GetBits() || dib.Width() || dib.GetBILength()) std::abort();
    DibFree(headerBack);
    DibFree(bitsBack);
    return 0;
}
