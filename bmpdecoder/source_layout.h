#pragma once
// Where the parts of a picture lie in the mapped file, worked out once from
// its headers: the decode checks its bounds with it and the converters
// address the rows and the colour table through it.
#include <cstddef>
#include <cstdint>

#include "bmp_layout.h"

namespace bmpdec {

constexpr std::size_t kInfoAt = bmp::file_header::kLength;                // 14
constexpr std::size_t kHeaderEnd = kInfoAt + bmp::info_header::kLength;  // 54

struct SourceLayout {
    const std::uint8_t* header = nullptr;  // the info header
    std::size_t headerExtent = 0;          // bytes readable from header on
    std::uint32_t offBits = 0;             // bfOffBits
    std::uint32_t biSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    std::uint64_t stride = 0;   // bytes per stored row; 0 unless the width is positive
    std::uint64_t tableAt = 0;  // the colour table, from the info header on
    const std::uint8_t* rows = nullptr;  // the first stored row (the bottom one), once placed

    // The first byte of picture row y, column x (bottom-up storage).
    const std::uint8_t* pixel(std::int64_t x, std::int64_t y) const {
        return rows + x * (bitCount >> 3) + (std::int64_t{height} - y - 1) * static_cast<std::int64_t>(stride);
    }
};

// Byte offset of the colour table from the start of the info header: right
// after the header, and after the three masks that follow a 40-byte header
// of a BI_BITFIELDS picture. A longer header holds its masks itself. A biSize
// below 40 counts as 40, since the fields read here fill 40 bytes.
constexpr std::uint64_t colour_table_offset(std::uint32_t biSize, std::uint32_t compression) {
    const std::uint64_t headerSize = biSize < bmp::info_header::kLength ? bmp::info_header::kLength : biSize;
    return headerSize + (headerSize == bmp::info_header::kLength && bmp::is(compression, bmp::Compression::BitFields)
                             ? bmp::info_header::kMaskBytes
                             : 0);
}

// The fields of the info header at `header`, of which headerExtent bytes are
// readable; fields past them read as zero. Rows are not placed yet.
SourceLayout read_source(const std::uint8_t* header, std::size_t headerExtent, std::uint32_t offBits);

// Byte offset of the pixel rows in a file laid out as with a 40-byte header:
// right after the masks (any compression counts as BI_BITFIELDS here) and
// the colour table.
std::uint64_t rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount);

// Byte offset of the pixel rows in the file: bfOffBits when it lies at or
// after the end of the colour table and the span bytes that a request reads
// from there lie within extent; otherwise rows_offset.
std::uint64_t pixel_rows_at(const SourceLayout& layout, std::uint64_t span, std::uint64_t extent);

}  // namespace bmpdec
