#pragma once
// Reading a header block safely: fields that lie beyond the block's DibSize
// read as zero, so a short or hostile block is never read past its end.
#include <cstdint>

#include "Dibdll.h"
#include "bmp_layout.h"

namespace dib {

struct HeaderFields {
    DWORD size = 0;
    LONG width = 0;
    LONG height = 0;
    WORD planes = 0;
    WORD bitCount = 0;
    DWORD compression = 0;
    DWORD sizeImage = 0;
    LONG xPelsPerMeter = 0;
    LONG yPelsPerMeter = 0;
    DWORD clrUsed = 0;
    DWORD clrImportant = 0;
};

inline bmp::ByteView block_view(const unsigned char* block) { return {block, block ? DibSize(block) : 0}; }

inline HeaderFields read_header(const unsigned char* block) {
    namespace ih = bmp::info_header;
    const bmp::ByteView v = block_view(block);
    HeaderFields h;
    h.size = v.u32(ih::kSize);
    h.width = v.i32(ih::kWidth);
    h.height = v.i32(ih::kHeight);
    h.planes = v.u16(ih::kPlanes);
    h.bitCount = v.u16(ih::kBitCount);
    h.compression = v.u32(ih::kCompression);
    h.sizeImage = v.u32(ih::kSizeImage);
    h.xPelsPerMeter = v.i32(ih::kXPelsPerMeter);
    h.yPelsPerMeter = v.i32(ih::kYPelsPerMeter);
    h.clrUsed = v.u32(ih::kClrUsed);
    h.clrImportant = v.u32(ih::kClrImportant);
    return h;
}

constexpr std::uint32_t bytes_per_pixel(WORD bitCount) { return bitCount / 8u; }

// The depth CDib's row arithmetic counts with: whole bytes per pixel, so
// sub-byte depths count as 0 bits and 12 bits as 8.
constexpr std::uint32_t whole_byte_bits(WORD bitCount) { return 8u * bytes_per_pixel(bitCount); }

// The row length as CDib reports it: whole bytes per pixel times the width,
// in 32-bit two's-complement arithmetic (a negative width wraps), rounded up
// to a multiple of 4.
constexpr DWORD width_bytes(WORD bitCount, LONG width) {
    return static_cast<DWORD>(bmp::row_stride(static_cast<std::uint32_t>(width), whole_byte_bits(bitCount)));
}

// The row length as a size, never wrapped. A negative width gives a
// negative length, its size rounded down: such rows are never addressed.
constexpr std::int64_t row_bytes64(WORD bitCount, LONG width) {
    if (width >= 0)
        return static_cast<std::int64_t>(bmp::row_stride(static_cast<std::uint64_t>(width), whole_byte_bits(bitCount)));
    const std::int64_t n = static_cast<std::int64_t>(bytes_per_pixel(bitCount)) * -std::int64_t{width};
    return -(n & ~std::int64_t{3});
}

// The header block length: biSize plus the colour table or masks that the
// depth implies, in 32-bit arithmetic as CDib reports it.
constexpr DWORD header_length(DWORD biSize, WORD bitCount, DWORD compression) {
    DWORD entries = 0;
    switch (bitCount) {
    case 1: entries = 2; break;
    case 4: entries = 16; break;
    case 8: entries = 256; break;
    case 16: entries = bmp::is(compression, bmp::Compression::BitFields) ? 3 : 0; break;
    default: break;
    }
    return biSize + 4u * entries;
}

constexpr bool is_compressed_rle(DWORD compression) { return bmp::is_rle(compression); }

}  // namespace dib
