#pragma once
// Row conversion: a rectangle of bottom-up 8-bit palette or 24-bit rows,
// written upright into a 32-bit ARGB or an 8-bit surface.
#include <cstddef>
#include <cstdint>

#include "source_layout.h"

namespace bmpdec {

enum class ConvertFault {
    None,
    TargetFormat,  // neither exactly SURFACE_ARGB32 nor exactly SURFACE_8BIT
    Depth,         // low four bits of biBitCount are 0
    NoConverter,   // a depth and format pair that no converter handles
};

// Which pair may be converted; looks at nothing but its arguments.
ConvertFault check_conversion(std::uint16_t bitCount, std::uint32_t targetFormat);

// Gray level of a palette entry: blue weighs one half, red and green a quarter.
constexpr std::uint8_t gray_of(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<std::uint8_t>((((r + g) >> 1) + b) >> 1);
}

using RowConverter = int (*)(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX,
                             std::int32_t destY, std::int32_t width, std::int32_t height, std::int32_t pitch,
                             std::ptrdiff_t stride, const std::uint8_t* colourTable);

int Convert8ToGray8(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                    std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                    const std::uint8_t* colourTable);
int Convert8ToAlpha32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                      std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                      const std::uint8_t* colourTable);
int Convert24To32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                  std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                  const std::uint8_t* colourTable);

extern const RowConverter RowConverterTable[3];

// Only uncompressed rows can be converted; run-length data read as rows is
// never right.
constexpr bool compression_supported(std::uint32_t compression) {
    return bmp::is(compression, bmp::Compression::Rgb) || bmp::is(compression, bmp::Compression::BitFields);
}

// Converts the rectangle. The caller has checked the rectangle against the
// surface and the picture, and that the rows it covers lie in the source.
// headerExtent is how many bytes are readable from header on: colour-table
// entries past it read as black. Compressed pictures are refused.
int ConvertRows(const std::uint8_t* header, std::uint8_t* destPixels, const std::uint8_t* sourceBits,
                std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                std::int32_t srcX, std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat,
                std::size_t headerExtent);

// The same on a source whose layout the caller has worked out and whose rows
// it has placed: the decode's own path.
int convert_rows(const SourceLayout& source, std::uint8_t* destPixels, std::int32_t destX, std::int32_t destY,
                 std::int32_t width, std::int32_t height, std::int32_t srcX, std::int32_t srcY, std::int32_t pitch,
                 std::uint32_t targetFormat);

}  // namespace bmpdec
