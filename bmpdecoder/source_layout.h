#pragma once
// Where the parts of a picture lie in the mapped file, worked out once from
// its headers: the decode checks its bounds with it and the converters
// address the rows and the colour table through it.
#include <cstddef>
#include <cstdint>

#include "bmp_header.h"
#include "bmp_layout.h"

namespace bmpdec {

constexpr std::size_t kInfoAt = bmp::file_header::kLength;                // 14
constexpr std::size_t kHeaderEnd = kInfoAt + bmp::info_header::kLength;  // 54
constexpr std::size_t kCoreHeaderEnd = kInfoAt + bmp::core_header::kLength;  // 26

struct SourceLayout {
    const std::uint8_t* header = nullptr;  // the info header
    std::size_t headerExtent = 0;          // bytes readable from header on
    std::uint32_t offBits = 0;             // bfOffBits
    bool core = false;                     // a 12-byte header
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint64_t stride = 0;      // bytes per stored row; 0 unless the width is positive
    std::uint64_t tableAt = 0;     // the colour table, from the info header on
    std::uint32_t entrySize = 4;   // 3 behind a core header
    std::uint64_t tableHeld = bmp::kUnlimited;  // table bytes at most, when the rows cut it short
    bmp::FilePlacement placement;  // where bfOffBits puts the rows
    const std::uint8_t* rows = nullptr;  // the first stored row (the bottom one), once placed

    // The first byte of picture row y, column x (bottom-up storage).
    const std::uint8_t* pixel(std::int64_t x, std::int64_t y) const {
        return rows + x * (bitCount >> 3) + (std::int64_t{height} - y - 1) * static_cast<std::int64_t>(stride);
    }
};

// The header at `header`, of which headerExtent bytes are readable (fields
// past them read as zero), as core/bmp_header.h reads it. Rows are not placed yet.
SourceLayout read_source(const std::uint8_t* header, std::size_t headerExtent, std::uint32_t offBits);

// Bytes of the two headers that a decode needs: 26 for a core header, else 54.
std::size_t headers_end(const SourceLayout& layout);

// Byte offset of the pixel rows in the file for a request that reads span
// bytes from the first row on, and how much of the colour table the rows
// leave; ok false when the rows do not lie in the file. holds(end) tells
// whether the file holds its first end bytes, of which at most reach are
// readable.
struct RowsPlace {
    bool ok;
    std::uint64_t rowsAt;
    std::uint64_t tableHeld;
};
template <typename Holds>
RowsPlace place_rows(const SourceLayout& l, std::uint64_t span, std::uint64_t reach, Holds holds) {
    const auto fits = [&](std::uint64_t at) { return at <= reach && span <= reach - at && holds(at + span); };
    const bmp::FilePlacement& p = l.placement;
    switch (p.offBitsPlace) {
    case bmp::OffBitsPlace::InTable:
        // The table ends where the rows begin; its missing entries read black.
        return {fits(p.rowsAt), p.rowsAt, p.tableHeld};
    case bmp::OffBitsPlace::AfterTable:
        // Trusted where the rows the request reads lie in the file from there.
        if (fits(p.rowsAt)) return {true, p.rowsAt, p.tableHeld};
        break;
    case bmp::OffBitsPlace::Absurd: break;
    }
    return {fits(p.fallbackRowsAt), p.fallbackRowsAt, p.tableHeld};
}

// Byte offset of the pixel rows in a file laid out as with a 40-byte header
// (bmp::info_rows_offset).
std::uint64_t rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount);

}  // namespace bmpdec
