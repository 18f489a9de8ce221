#pragma once
// Inside the row kernels: the kernel sets of each level, and the plain loops
// that every level uses for the pixels a vector cannot take.
//
// Each level's file is compiled for its instruction set. To keep code of one
// level from leaking into another through the linker's choice among
// duplicate inline functions, the helpers here have internal linkage (every
// file gets its own copy, built with its own flags), and the level files use
// nothing of the standard library but memcpy.
#include <cstdint>
#include <cstring>

#include "row_kernels.h"

namespace bmpk::rows {

extern const Kernels kSse2Kernels;
extern const Kernels kSsse3Kernels;
extern const Kernels kAvx2Kernels;
extern const Kernels kAvx512Kernels;
extern const Kernels kAvx512VbmiKernels;

// The SSE2 kernels that later levels take over where they have nothing better.
void sse2_lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table,
                  bool stream);
void sse2_lookup8_alpha32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table);
void sse2_lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                       bool stream);
void sse2_gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                   bool stream);
void sse2_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream);
void avx512_lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                         bool stream);
void avx512_gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                     bool stream);
void avx512_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream);

namespace tail {

static inline void bgr24_to_bgrx32(std::uint8_t* d, const std::uint8_t* s, std::size_t n, std::uint8_t alpha) {
    for (std::size_t i = 0; i < n; ++i, d += 4, s += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        d[3] = alpha;
    }
}

static inline void lookup8(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) d[i] = table[s[i]];
}

static inline void lookup8_alpha32(std::uint8_t* d, const std::uint8_t* s, std::size_t n,
                                   const std::uint8_t* table) {
    for (std::size_t i = 0; i < n; ++i) d[4 * i + 3] = table[s[i]];
}

static inline void lookup8_to32(std::uint8_t* d, const std::uint8_t* s, std::size_t n,
                                const std::uint32_t* table) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t v = table[s[i]];
        d[4 * i] = static_cast<std::uint8_t>(v);
        d[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        d[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        d[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
    }
}

static inline void rgb565_to_bgr24(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i, d += 3, s += 2) {
        const unsigned p = s[0] | (s[1] << 8);
        d[0] = static_cast<std::uint8_t>(((p & 0x001Fu) << 3) | 7u);
        d[1] = static_cast<std::uint8_t>(((p & 0x07E0u) >> 5) << 2);
        d[2] = static_cast<std::uint8_t>((((p & 0xF800u) >> 11) << 3) | 7u);
    }
}

static inline void gather32(std::uint8_t* d, const std::uint8_t* row, const std::int32_t* columns, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) std::memcpy(d + 4 * i, row + 4 * static_cast<std::size_t>(columns[i]), 4);
}

static inline void gray_table(std::uint8_t* gray, const std::uint8_t* t) {
    for (unsigned i = 0; i < 256; ++i) {
        const unsigned b = t[4 * i], g = t[4 * i + 1], r = t[4 * i + 2];
        gray[i] = static_cast<std::uint8_t>((((r + g) >> 1) + b) >> 1);
    }
}

// Pixels of bpp bytes to write before dst + bpp * h is aligned to `align`
// bytes; `none` when no whole number of pixels gets there.
constexpr std::size_t none = ~std::size_t{0};
static inline std::size_t pixels_to_align(const std::uint8_t* dst, std::size_t bpp, std::size_t align) {
    const auto at = reinterpret_cast<std::uintptr_t>(dst);
    for (std::size_t h = 0; h < align; ++h)
        if ((at + bpp * h) % align == 0) return h;
    return none;
}

}  // namespace tail

// Which stores a loop body makes: plain, or streaming (aligned).
template <bool Streaming>
struct Stores {};

// One row through a vector body and the plain loop: with streaming stores,
// the first pixels go plainly until the destination is aligned for them (when
// it can be), the body streams, and `fence` orders the streamed stores before
// anything later. body(Stores<>, d, s, n) returns how many pixels it did;
// rest(d, s, n) does the remaining ones.
template <class Body, class Rest, class Fence>
inline void run_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n, std::size_t dBpp, std::size_t sBpp,
                    std::size_t align, bool stream, Body body, Rest rest, Fence fence) {
    if (stream) {
        const std::size_t h = tail::pixels_to_align(d, dBpp, align);
        if (h != tail::none && h < n) {
            rest(d, s, h);
            d += dBpp * h;
            s += sBpp * h;
            n -= h;
            const std::size_t done = body(Stores<true>{}, d, s, n);
            rest(d + dBpp * done, s + sBpp * done, n - done);
            fence();
            return;
        }
    }
    const std::size_t done = body(Stores<false>{}, d, s, n);
    rest(d + dBpp * done, s + sBpp * done, n - done);
}

}  // namespace bmpk::rows
