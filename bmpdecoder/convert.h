#pragma once
// Row conversion: a rectangle of bottom-up 8-bit palette or 24-bit rows,
// written upright into a 32-bit ARGB or an 8-bit surface, a row at a time
// through the row kernels the module chose (the scalar level until then).
#include <cstddef>
#include <cstdint>

#include "bmp_refusal.h"
#include "host_abi.h"
#include "row_kernels.h"
#include "source_layout.h"

namespace bmpdec {

// The surface a format value names: exactly SURFACE_ARGB32 or exactly
// SURFACE_8BIT, anything else none the decoder takes.
constexpr bmp::DecodeSurface surface_of(std::uint32_t targetFormat) {
    return targetFormat == SURFACE_ARGB32 ? bmp::DecodeSurface::Argb32
           : targetFormat == SURFACE_8BIT ? bmp::DecodeSurface::Gray8
                                          : bmp::DecodeSurface::Other;
}

using ConvertFault = bmp::ConversionFault;

// Which pair may be converted; looks at nothing but its arguments.
inline ConvertFault check_conversion(std::uint16_t bitCount, std::uint32_t targetFormat) {
    return bmp::check_conversion(bitCount, surface_of(targetFormat));
}

using RowConverter = void (*)(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX,
                              std::int32_t destY, std::int32_t width, std::int32_t height, std::int32_t pitch,
                              std::ptrdiff_t stride, const std::uint8_t* colourTable);

// The converters, one per pair the decoder converts (bmp::kDecodePairs). A
// pair that is not in the table has no converter, so no pair can reach
// another's.
struct ConverterRoute {
    std::uint16_t bitCount;
    std::uint32_t targetFormat;
    RowConverter convert;
};
extern const ConverterRoute RowConverterTable[3];

// The converter of a pair, or null when the table has none.
RowConverter converter_for(std::uint16_t bitCount, std::uint32_t targetFormat);

// Converts the rectangle. The caller has checked the rectangle against the
// surface and the picture, and that the rows it covers lie in the source.
// headerExtent is how many bytes are readable from header on: colour-table
// entries past it read as black. Compressed pictures are refused.
int ConvertRows(const std::uint8_t* header, std::uint8_t* destPixels, const std::uint8_t* sourceBits,
                std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                std::int32_t srcX, std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat,
                std::size_t headerExtent);

// The same on a source whose layout the caller has worked out and whose rows
// it has placed: the decode's own path, and the body of ConvertRows.
int convert_placed_rows(const SourceLayout& source, std::uint8_t* destPixels, std::int32_t destX,
                        std::int32_t destY, std::int32_t width, std::int32_t height, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat);

// The module's choice of kernel level, at attach: the fastest the processor
// runs.
void choose_row_converters();

// Forces a level (tests, benchmarks). False, and nothing changed, when the
// processor cannot run it. Never while a conversion runs.
bool select_row_converters(bmpk::rows::Variant v);

}  // namespace bmpdec
