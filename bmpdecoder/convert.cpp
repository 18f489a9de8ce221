#include "convert.h"

#include <cstring>

#include "convert_variants.h"
#include "host_abi.h"

namespace bmpdec {

namespace {

// Row step of a 32-bit surface: the pitch rounded down to whole pixels.
inline std::ptrdiff_t argb_row_step(std::int32_t pitch) { return std::ptrdiff_t{4} * (pitch >> 2); }

inline std::uint8_t gray_entry(const std::uint8_t* table, std::uint8_t index) {
    const std::uint8_t* e = table + 4 * std::size_t{index};
    return gray_of(e[2], e[1], e[0]);
}

// Every converter walks the rectangle as one run of width x height pixels with
// a column counter; at the end of a row the destination moves down one row and
// the source up one stride (one picture row down in a bottom-up array). The
// pointers move only while another row follows, so they never leave the
// surface or the source.
template <typename PixelOp>
inline void walk(std::uint8_t* d, const std::uint8_t* s, std::int32_t width, std::int32_t height,
                 std::ptrdiff_t destStep, std::ptrdiff_t stride, std::size_t destBpp, std::size_t srcBpp,
                 PixelOp op) {
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::int32_t col = 0;
    std::int32_t rowsLeft = height - 1;
    for (std::uint64_t i = 0; i < count; ++i) {
        op(d + destBpp * static_cast<std::size_t>(col), s + srcBpp * static_cast<std::size_t>(col));
        if (++col == width) {
            col = 0;
            if (rowsLeft-- > 0) {
                d += destStep;
                s -= stride;
            }
        }
    }
}

}  // namespace

ConvertFault check_conversion(std::uint16_t bitCount, std::uint32_t targetFormat) {
    if (targetFormat != SURFACE_ARGB32 && targetFormat != SURFACE_8BIT) return ConvertFault::TargetFormat;
    if ((bitCount & 0xF) == 0) return ConvertFault::Depth;
    // Only 8-bit palette sources into either format and 24-bit sources into
    // ARGB have a converter; the table index of any other pair names the wrong one.
    if (bitCount == 8) return ConvertFault::None;
    if (bitCount == 24 && targetFormat == SURFACE_ARGB32) return ConvertFault::None;
    return ConvertFault::NoConverter;
}

int Convert8ToGray8(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                    std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                    const std::uint8_t* colourTable) {
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * pitch + destX;
    walk(d, srcStart, width, height, pitch, stride, 1, 1,
         [colourTable](std::uint8_t* q, const std::uint8_t* p) { *q = gray_entry(colourTable, *p); });
    return 0;
}

int Convert8ToAlpha32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                      std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                      const std::uint8_t* colourTable) {
    const std::ptrdiff_t step = argb_row_step(pitch);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    // Only the alpha byte changes: (old & 0x00FFFFFF) | gray << 24.
    walk(d, srcStart, width, height, step, stride, 4, 1,
         [colourTable](std::uint8_t* q, const std::uint8_t* p) { q[3] = gray_entry(colourTable, *p); });
    return 0;
}

int Convert24To32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                  std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                  const std::uint8_t*) {
    const std::ptrdiff_t step = argb_row_step(pitch);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    // Byte loads: a word load of the last pixel could pass the end of the rows.
    walk(d, srcStart, width, height, step, stride, 4, 3, [](std::uint8_t* q, const std::uint8_t* p) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
        q[3] = 0xFF;
    });
    return 0;
}

const RowConverter RowConverterTable[3] = {Convert8ToGray8, Convert8ToAlpha32, Convert24To32};

int ConvertRows(const std::uint8_t* header, std::uint8_t* destPixels, const std::uint8_t* sourceBits,
                std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                std::int32_t srcX, std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat,
                std::size_t headerExtent) {
    SourceLayout source = read_source(header, headerExtent, 0);
    source.rows = sourceBits;
    return convert_rows(source, destPixels, destX, destY, width, height, srcX, srcY, pitch, targetFormat);
}

int convert_rows(const SourceLayout& source, std::uint8_t* destPixels, std::int32_t destX, std::int32_t destY,
                 std::int32_t width, std::int32_t height, std::int32_t srcX, std::int32_t srcY, std::int32_t pitch,
                 std::uint32_t targetFormat) {
    if (!compression_supported(source.compression)) return -1;
    if (check_conversion(source.bitCount, targetFormat) != ConvertFault::None) return -1;

    // The table is read in place when all 256 four-byte entries lie in the
    // source and before the rows; otherwise the entries present are copied
    // (a core header's 3-byte entries widened to 4) and the rest read as
    // black. The table's place may lie far past the source: no pointer is
    // formed to it until it is known to lie inside.
    const std::uint64_t tableAt = source.tableAt;
    const std::size_t headerExtent = source.headerExtent;
    const std::uint8_t* table = nullptr;
    std::uint8_t local[256 * 4];
    if (source.bitCount == 8) {
        std::uint64_t held = tableAt < headerExtent ? headerExtent - tableAt : 0;
        if (held > source.tableHeld) held = source.tableHeld;
        const std::uint64_t entries = held / source.entrySize;
        if (source.entrySize == 4 && entries >= 256) {
            table = source.header + tableAt;
        } else {
            std::memset(local, 0, sizeof local);
            const std::size_t n = static_cast<std::size_t>(entries < 256 ? entries : 256);
            if (n && source.entrySize == 4) {
                std::memcpy(local, source.header + tableAt, 4 * n);
            } else if (n) {
                const std::uint8_t* e = source.header + tableAt;
                for (std::size_t i = 0; i < n; ++i, e += 3) std::memcpy(local + 4 * i, e, 3);
            }
            table = local;
        }
    }

    const unsigned index = (source.bitCount >> 4) + (targetFormat == SURFACE_ARGB32 ? 1u : 0u);
    return active_row_converters()[index](destPixels, source.pixel(srcX, srcY), destX, destY, width, height, pitch,
                                          static_cast<std::ptrdiff_t>(source.stride), table);
}

}  // namespace bmpdec
