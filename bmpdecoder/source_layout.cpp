/*
 * Fills a SourceLayout from the header bytes through the one header reader. place_in_file records
 * where bfOffBits would put the rows. rows stays null here; the caller sets it once place_rows has
 * chosen an offset.
 */
#include "source_layout.h"

namespace bmpdec {

SourceLayout read_source(const std::uint8_t* header, std::size_t headerExtent, std::uint32_t offBits) {
    const bmp::HeaderRecord h = bmp::read_header(bmp::ByteView{header, headerExtent});
    SourceLayout s;
    s.header = header;
    s.headerExtent = headerExtent;
    s.offBits = offBits;
    s.core = h.kind == bmp::HeaderKind::Core;
    s.width = h.width;
    s.height = h.height;
    s.bitCount = h.bitCount;
    s.compression = h.compression;
    // The converters step whole bytes per pixel.
    s.stride = s.width > 0 ? bmp::row_stride(static_cast<std::uint64_t>(s.width), 8u * (s.bitCount >> 3)) : 0;
    s.tableAt = h.tableAt;
    s.entrySize = h.entrySize;
    s.placement = bmp::place_in_file(h, offBits);
    return s;
}

// Longer info headers still count as 54 here, since only the 40-byte fields are needed.
std::size_t headers_end(const SourceLayout& l) { return l.core ? kCoreHeaderEnd : kHeaderEnd; }

std::uint64_t rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount) {
    return bmp::info_rows_offset(compression, clrUsed, bitCount);
}

}  // namespace bmpdec
