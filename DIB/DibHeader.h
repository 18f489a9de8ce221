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

// The row length as CDib reports it: whole bytes per pixel times the width,
// in 32-bit two's-complement arithmetic, rounded up to a multiple of 4.
constexpr DWORD width_bytes(WORD bitCount, LONG width) {
    const auto n = static_cast<std::uint32_t>(static_cast<std::int64_t>(bytes_per_pixel(bitCount)) * width);
    return (n + 3u) & ~3u;
}

// The row length as a size: negative for a negative width, never wrapped.
constexpr std::int64_t row_bytes64(WORD bitCount, LONG width) {
    const std::int64_t n = static_cast<std::int64_t>(bytes_per_pixel(bitCount)) * width;
    return n >= 0 ? (n + 3) & ~std::int64_t{3} : -((-n) & ~std::int64_t{3});
}

// The header block length: biSize plus the colour table or masks that the
// depth implies, in 32-bit arithmetic as CDib reports it.
constexpr DWORD header_length(DWORD biSize, WORD bitCount, DWORD compression) {
    DWORD entries = 0;
    switch (bitCount) {
    case 1: entries = 2; break;
    case 4: entries = 16; break;
    case 8: entries = 256; break;
    case 16: entries = compression == BI_BITFIELDS ? 3 : 0; break;
    default: break;
    }
    return biSize + 4u * entries;
}

constexpr bool is_compressed_rle(DWORD compression) { return compression == BI_RLE8 || compression == BI_RLE4; }

}  // namespace dib
