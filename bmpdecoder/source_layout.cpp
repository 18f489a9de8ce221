#include "source_layout.h"

namespace bmpdec {

SourceLayout read_source(const std::uint8_t* header, std::size_t headerExtent, std::uint32_t offBits) {
    namespace ih = bmp::info_header;
    const bmp::ByteView h{header, headerExtent};
    SourceLayout s;
    s.header = header;
    s.headerExtent = headerExtent;
    s.offBits = offBits;
    s.biSize = h.u32(ih::kSize);
    s.width = h.i32(ih::kWidth);
    s.height = h.i32(ih::kHeight);
    s.bitCount = h.u16(ih::kBitCount);
    s.compression = h.u32(ih::kCompression);
    s.clrUsed = h.u32(ih::kClrUsed);
    // The converters step whole bytes per pixel.
    s.stride = s.width > 0 ? bmp::row_stride(static_cast<std::uint64_t>(s.width), 8u * (s.bitCount >> 3)) : 0;
    s.tableAt = colour_table_offset(s.biSize, s.compression);
    return s;
}

std::uint64_t rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount) {
    return kHeaderEnd + (compression ? bmp::info_header::kMaskBytes : 0) +
           4 * bmp::colour_table_entries(clrUsed, bitCount);
}

std::uint64_t pixel_rows_at(const SourceLayout& l, std::uint64_t span, std::uint64_t extent) {
    // Files that put the rows right after a table behind a 40-byte header
    // give the same place either way; bfOffBits matters for longer headers
    // and for bytes left between the table and the rows. A bfOffBits that
    // points into the table or sends the rows past the end is not trusted.
    const std::uint64_t tableEnd = kInfoAt + l.tableAt + 4 * bmp::colour_table_entries(l.clrUsed, l.bitCount);
    const std::uint64_t offBits = l.offBits;
    if (offBits >= tableEnd && offBits <= extent && span <= extent - offBits) return offBits;
    return rows_offset(l.compression, l.clrUsed, l.bitCount);
}

}  // namespace bmpdec
