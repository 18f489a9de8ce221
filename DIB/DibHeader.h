#pragma once
// Reading a header block safely: fields that lie beyond the block's DibSize
// read as zero, so a short or hostile block is never read past its end.
#include <cstdint>

#include "Dibdll.h"
#include "bmp_header.h"
#include "bmp_layout.h"

namespace dib {

inline bmp::ByteView block_view(const unsigned char* block) { return {block, block ? DibSize(block) : 0}; }

// CDib reads every block as the 40-byte family, a core header's too: the
// fields at their fixed offsets, through the toolkit's one header reader.
using HeaderFields = bmp::HeaderRecord;

inline HeaderFields read_header(const unsigned char* block) { return bmp::read_info_header(block_view(block)); }

constexpr std::uint32_t bytes_per_pixel(WORD bitCount) { return bitCount / 8u; }

constexpr std::uint32_t whole_byte_bits(WORD bitCount) { return bmp::whole_byte_bits(bitCount); }

// WidthBytes(): see bmp::reported_row_bytes.
constexpr DWORD width_bytes(WORD bitCount, LONG width) { return bmp::reported_row_bytes(bitCount, width); }

// The row length as a size, never wrapped. A negative width gives a
// negative length, its size rounded down: such rows are never addressed.
constexpr std::int64_t row_bytes64(WORD bitCount, LONG width) {
    if (width >= 0)
        return static_cast<std::int64_t>(bmp::row_stride(static_cast<std::uint64_t>(width), whole_byte_bits(bitCount)));
    const std::int64_t n = static_cast<std::int64_t>(bytes_per_pixel(bitCount)) * -std::int64_t{width};
    return -(n & ~std::int64_t{3});
}

// GetBILength(): see bmp::reported_header_length.
constexpr DWORD header_length(DWORD biSize, WORD bitCount, DWORD compression) {
    return bmp::reported_header_length(biSize, bitCount, compression);
}

constexpr bool is_compressed_rle(DWORD compression) { return bmp::is_rle(compression); }

}  // namespace dib
