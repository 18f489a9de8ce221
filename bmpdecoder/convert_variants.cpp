// Vector converters: the same rectangle walk as the reference converters,
// a row at a time through the chosen kernels. They give the same bytes.
#include "convert_variants.h"

namespace bmpdec {

namespace {

using bmpk::rows::Kernels;

inline std::ptrdiff_t argb_row_step(std::int32_t pitch) { return std::ptrdiff_t{4} * (pitch >> 2); }

// Calls row(d, s) for each of `height` rows (at least one), the destination
// moving down and the source up; pointers move only while another row follows.
template <typename Row>
inline void each_row(std::uint8_t* d, const std::uint8_t* s, std::int32_t height, std::ptrdiff_t destStep,
                     std::ptrdiff_t stride, Row row) {
    for (std::int32_t y = 1;; ++y) {
        row(d, s);
        if (y == height) break;
        d += destStep;
        s -= stride;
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

int Convert8ToGray8Rows(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                        std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                        const std::uint8_t* colourTable) {
    const Kernels* k = bmpk::rows::active();
    if (!k) return Convert8ToGray8(dest, srcStart, destX, destY, width, height, pitch, stride, colourTable);
    const GrayTable gray(*k, colourTable);
    const bool stream = streams(width, height, 1);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * pitch + destX;
    if (gray.identity)
        each_row(d, srcStart, height, pitch, stride,
                 [&](std::uint8_t* q, const std::uint8_t* p) { k->copy(q, p, n, stream); });
    else
        each_row(d, srcStart, height, pitch, stride,
                 [&](std::uint8_t* q, const std::uint8_t* p) { k->lookup8(q, p, n, gray.level, stream); });
    return 0;
}

int Convert8ToAlpha32Rows(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                          std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                          const std::uint8_t* colourTable) {
    const Kernels* k = bmpk::rows::active();
    if (!k) return Convert8ToAlpha32(dest, srcStart, destX, destY, width, height, pitch, stride, colourTable);
    const GrayTable gray(*k, colourTable);
    const std::ptrdiff_t step = argb_row_step(pitch);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    each_row(d, srcStart, height, step, stride,
             [&](std::uint8_t* q, const std::uint8_t* p) { k->lookup8_alpha32(q, p, n, gray.level); });
    return 0;
}

int Convert24To32Rows(std::uint8_t* dest, const std::uint8_t* srcStart, std::int32_t destX, std::int32_t destY,
                      std::int32_t width, std::int32_t height, std::int32_t pitch, std::ptrdiff_t stride,
                      const std::uint8_t* colourTable) {
    const Kernels* k = bmpk::rows::active();
    if (!k) return Convert24To32(dest, srcStart, destX, destY, width, height, pitch, stride, colourTable);
    const bool stream = streams(width, height, 4);
    const std::ptrdiff_t step = argb_row_step(pitch);
    const auto n = static_cast<std::size_t>(width);
    std::uint8_t* d = dest + std::ptrdiff_t{destY} * step + std::ptrdiff_t{4} * destX;
    each_row(d, srcStart, height, step, stride,
             [&](std::uint8_t* q, const std::uint8_t* p) { k->bgr24_to_bgrx32(q, p, n, 0xFF, stream); });
    return 0;
}

// Indexed like RowConverterTable.
const RowConverter kVectorConverters[3] = {Convert8ToGray8Rows, Convert8ToAlpha32Rows, Convert24To32Rows};

}  // namespace

const RowConverter* active_row_converters() {
    return bmpk::rows::active() ? kVectorConverters : RowConverterTable;
}

void choose_row_converters() { bmpk::rows::choose_best(); }

bool select_row_converters(bmpk::rows::Variant v) { return bmpk::rows::choose(v); }

}  // namespace bmpdec
