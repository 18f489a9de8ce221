#pragma once
// What the CDib fuzz targets share: a scratch file of their own process, a
// message handler that shows nothing, painting into a small device context,
// and checks that abort when an operation breaks a promise the sanitizers
// cannot see.
#include <cstdint>
#include <string>
#include <vector>

#include "Dibdll.h"

namespace fuzz_support {

// A path in a fast temporary folder, distinct per process and per `what`.
std::string scratch_path(const char* what);

// Writes bytes to a file; false when it cannot.
bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// Draws the image unscaled, banded and stretched into a small device context.
void paint(CDib& dib);

// Both blocks of an object, exactly as DibSize says.
struct Blocks {
    std::vector<unsigned char> header;
    std::vector<unsigned char> bits;
    bool hasHeader = false;
    bool hasBits = false;
    bool operator==(const Blocks& o) const {
        return hasHeader == o.hasHeader && hasBits == o.hasBits && header == o.header && bits == o.bits;
    }
    bool operator!=(const Blocks& o) const { return !(*this == o); }
};
Blocks blocks_of(const unsigned char* header, const unsigned char* bits);

// Every operation that takes `dib` as a source or a target, on images made
// from it. Aborts when a source changes or a copy differs from its original.
// `params` holds up to ten little-endian 32-bit coordinates (the rectangle cut
// out, then the region copy's origins and extent); fixed ones stand in for
// those it does not hold.
constexpr std::size_t kParamBytes = 40;
void exercise(CDib& dib, const std::uint8_t* params, std::size_t paramCount);

}  // namespace fuzz_support
