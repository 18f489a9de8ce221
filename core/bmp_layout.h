#pragma once
// Byte layout of the BMP records, read straight from memory that may be
// unaligned and shorter than a record. Every reader here takes the bytes it
// needs as a view and never looks past it.
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// BITMAPINFOHEADER: 40 bytes.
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
}  // namespace info_header

enum class Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// A read-only byte range. Loads outside it read as zero.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    constexpr bool covers(std::size_t offset, std::size_t length) const {
        return offset <= size && length <= size - offset;
    }
    std::uint16_t u16(std::size_t offset) const {
        if (!covers(offset, 2)) return 0;
        return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
    }
    std::uint32_t u32(std::size_t offset) const {
        if (!covers(offset, 4)) return 0;
        return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(data[offset + 3]) << 24);
    }
    std::int32_t i32(std::size_t offset) const { return static_cast<std::int32_t>(u32(offset)); }
};

inline void store_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_u32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace bmp
