#include "convert.h"

#include <cstring>

#include "host_abi.h"

namespace bmpdec {

namespace {

using bmpk::rows::Kernels;

// Row step of a 32-bit surface: the pitch rounded down to whole pixels.
inline std::ptrdiff_t argb_row_step(std::int32_t pitch) { return std::ptrdiff_t{4} * (pitch >> 2); }

// Calls row(d, s) for each of `height` rows, the destination moving down one
// row and the source up one stride (one picture row down in a bottom-up
// array). The pointers move only while another row follows, so they never
// leave the surface or the source.
template <typename Row>
inline void each_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t height, std::ptrdiff_t destStep,
                     std::ptrdiff_t stride, Row row) {
    for (std::int32_t y = 0; y < height; ++y) {
        if (y) {
            d += destStep;
            s -= stride;
        }
        row(d, s);
    }
}

// Output this large is streamed past the caches.
inline bool streams(std::int32_t width, std::int32_t height, std::uint64_t bpp) {
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * bpp >=
           bmpk::rows::kStreamThreshold;
}

// The gray level of every palette entry, worked out once per call.
struct GrayTable {
    std::uint8_t level[256];
    bool identity = true;  // a gray ramp: each index is its own level
    GrayTable(const Kernels& k, const std::uint8_t* colourTable) {
        k.gray_table(level, colourTable);
        for (unsigned i = 0; i < 256 && identity; ++i) identity = level[i] == i;
    }
};

void Convert8ToGray8(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                     std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                     const std::uint8_t* colourTable) {
    const Kernels& k = *bmpk::rows::active();
    const GrayTable gray(k, colourTable);
    const bool stream = streams(width, height, 1);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * pitch + destX;
    if (gray.identity)
        each_row(d, srcStart, height, pitch, stride,
                 [&](std::uint8_t* q, const std::uint8_t* p) { k.copy(q, p, n, stream); });
    else
        each_row(d, srcStart, height, pitch, stride,
                 [&](std::uint8_t* q, const std::uint8_t* p) { k.lookup8(q, p, n, gray.level, stream); });
}

// Only the alpha byte changes: (old & 0x00FFFFFF) | gray << 24.
void Convert8ToAlpha32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                       std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                       const std::uint8_t* colourTable) {
    const Kernels& k = *bmpk::rows::active();
    const GrayTable gray(k, colourTable);
    const std::ptrdiff_t step = argb_row_step(pitch);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    each_row(d, srcStart, height, step, stride,
             [&](std::uint8_t* q, const std::uint8_t* p) { k.lookup8_alpha32(q, p, n, gray.level); });
}

// Every kernel reads the source row's bytes only: never a word past its last
// pixel, which for the top picture row is the end of the rows.
void Convert24To32(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                   std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                   const std::uint8_t*) {
    const Kernels& k = *bmpk::rows::active();
    const bool stream = streams(width, height, 4);
    const std::ptrdiff_t step = argb_row_step(pitch);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    each_row(d, srcStart, height, step, stride,
             [&](std::uint8_t* q, const std::uint8_t* p) { k.bgr24_to_bgrx32(q, p, n, 0xFF, stream); });
}

}  // namespace

const ConverterRoute RowConverterTable[3] = {
    {8, SURFACE_8BIT, Convert8ToGray8},
    {8, SURFACE_ARGB32, Convert8ToAlpha32},
    {24, SURFACE_ARGB32, Convert24To32},
};
static_assert(sizeof RowConverterTable / sizeof RowConverterTable[0] == sizeof bmp::kDecodePairs / sizeof bmp::kDecodePairs[0],
              "one converter for each pair decoded");

RowConverter converter_for(std::uint16_t bitCount, std::uint32_t targetFormat) {
    for (const ConverterRoute& r : RowConverterTable)
        if (r.bitCount == bitCount && r.targetFormat == targetFormat) return r.convert;
    return nullptr;
}

int ConvertRows(const std::uint8_t* header, std::uint8_t* destPixels, const std::uint8_t* sourceBits,
                std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                std::int32_t srcX, std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat,
                std::size_t headerExtent) {
    SourceLayout source = read_source(header, headerExtent, 0);
    source.rows = sourceBits;
    return convert_placed_rows(source, destPixels, destX, destY, width, height, srcX, srcY, pitch, targetFormat);
}

int convert_placed_rows(const SourceLayout& source, std::uint8_t* destPixels, std::int32_t destX,
                        std::int32_t destY, std::int32_t width, std::int32_t height, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t pitch, std::uint32_t targetFormat) {
    if (!bmp::decodable_compression(source.compression)) return -1;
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

    converter_for(source.bitCount, targetFormat)(destPixels, source.pixel(srcX, srcY), destX, destY, width, height,
                                                 pitch, static_cast<std::ptrdiff_t>(source.stride), table);
    return 0;
}

void choose_row_converters() { bmpk::rows::choose_best(); }

bool select_row_converters(bmpk::rows::Variant v) { return bmpk::rows::choose(v); }

}  // namespace bmpdec
