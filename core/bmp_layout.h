#pragma once
// Byte layout of the BMP records and the geometry every part of the toolkit
// shares: field offsets, the compression values, the row stride, the size
// limit, and one little-endian reader and writer. Readers take the bytes they
// need as a view and never look past it.
#include <cstddef>
#include <cstdint>

namespace bmp {

// BITMAPFILEHEADER: 14 bytes, little-endian, no gaps.
namespace file_header {
constexpr std::size_t kType = 0;
constexpr std::size_t kSize = 2;
constexpr std::size_t kReserved1 = 6;
constexpr std::size_t kReserved2 = 8;
constexpr std::size_t kOffBits = 10;
constexpr std::size_t kLength = 14;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"
}  // namespace file_header

// BITMAPINFOHEADER: 40 bytes. The longer headers (52, 56, 108, 124 bytes)
// start with the same fields.
namespace info_header {
constexpr std::size_t kSize = 0;
constexpr std::size_t kWidth = 4;
constexpr std::size_t kHeight = 8;
constexpr std::size_t kPlanes = 12;
constexpr std::size_t kBitCount = 14;
constexpr std::size_t kCompression = 16;
constexpr std::size_t kSizeImage = 20;
constexpr std::size_t kXPelsPerMeter = 24;
constexpr std::size_t kYPelsPerMeter = 28;
constexpr std::size_t kClrUsed = 32;
constexpr std::size_t kClrImportant = 36;
constexpr std::size_t kLength = 40;
// The three bit-field masks behind a 40-byte header (and inside the longer ones).
constexpr std::size_t kMasks = 40;
constexpr std::size_t kMaskBytes = 12;
// BI_ALPHABITFIELDS puts a fourth, the alpha mask, behind them.
constexpr std::size_t kAlphaMaskBytes = 16;
}  // namespace info_header

// BITMAPCOREHEADER: 12 bytes, 16-bit unsigned sizes, 3-byte colour entries.
namespace core_header {
constexpr std::size_t kSize = 0;
constexpr std::size_t kWidth = 4;
constexpr std::size_t kHeight = 6;
constexpr std::size_t kPlanes = 8;
constexpr std::size_t kBitCount = 10;
constexpr std::size_t kLength = 12;
}  // namespace core_header

// biCompression.
enum class Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

constexpr bool is_rle(std::uint32_t compression) {
    return compression == static_cast<std::uint32_t>(Compression::Rle8) ||
           compression == static_cast<std::uint32_t>(Compression::Rle4);
}
constexpr bool is(std::uint32_t compression, Compression c) { return compression == static_cast<std::uint32_t>(c); }

// The largest pixel array (or new block of pixels) any part allocates or draws: 2^31 bytes.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 31;

// Bytes of one stored row: width x bitCount bits, padded to 4 bytes. In 64
// bits, so no width and depth that fit their fields can wrap.
constexpr std::uint64_t row_stride(std::uint64_t width, std::uint32_t bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

// Entries of a colour table: clrUsed, or 2^bitCount up to 8 bits when it is 0.
constexpr std::uint64_t colour_table_entries(std::uint32_t clrUsed, std::uint32_t bitCount) {
    if (clrUsed) return clrUsed;
    return bitCount >= 1 && bitCount <= 8 ? (std::uint64_t{1} << bitCount) : 0;
}

// CDib's own counts, which its accessors report and its save writes.
// Rows count whole bytes per pixel: sub-byte depths count as 0 bits, 12 as 8.
constexpr std::uint32_t whole_byte_bits(std::uint32_t bitCount) { return 8u * (bitCount / 8u); }

// The row length CDib reports: whole bytes per pixel times the width, in
// 32-bit two's-complement arithmetic (a negative width wraps), rounded up to
// a multiple of 4.
constexpr std::uint32_t reported_row_bytes(std::uint32_t bitCount, std::int32_t width) {
    return static_cast<std::uint32_t>(row_stride(static_cast<std::uint32_t>(width), whole_byte_bits(bitCount)));
}

// The header block length CDib reports: biSize plus the colour table or
// masks the depth implies, in 32-bit arithmetic.
constexpr std::uint32_t reported_header_length(std::uint32_t biSize, std::uint32_t bitCount, std::uint32_t compression) {
    std::uint32_t entries = 0;
    switch (bitCount) {
    case 1: entries = 2; break;
    case 4: entries = 16; break;
    case 8: entries = 256; break;
    case 16: entries = is(compression, Compression::BitFields) ? 3 : 0; break;
    default: break;
    }
    return biSize + 4u * entries;
}

// Little-endian loads and stores at a pointer the caller has checked.
constexpr std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
constexpr std::uint32_t load_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void store_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A read-only byte range. Loads outside it read as zero.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    constexpr bool covers(std::size_t offset, std::size_t length) const {
        return offset <= size && length <= size - offset;
    }
    std::uint16_t u16(std::size_t offset) const { return covers(offset, 2) ? load_u16(data + offset) : 0; }
    std::uint32_t u32(std::size_t offset) const { return covers(offset, 4) ? load_u32(data + offset) : 0; }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
};

}  // namespace bmp
