#pragma once
// Inside the row kernels: the kernel sets of each level, and the plain loops
// that are the scalar level and that every other level uses for the pixels a
// vector cannot take.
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

// The vector kernels of each level, each defined in its level's file and
// gathered into the levels' tables in row_kernels.cpp. A level takes over
// the kernels of the level below where it has nothing better.
namespace sse2 {
Bgr24ToBgrx32 bgr24_to_bgrx32;
Lookup8 lookup8;
Lookup8To32 lookup8_to32;
RowKernel rgb565_to_bgr24, copy;
Gather32 gather32;
}  // namespace sse2
namespace ssse3 {
Bgr24ToBgrx32 bgr24_to_bgrx32;
RowKernel rgb565_to_bgr24;
}  // namespace ssse3
// AVX2 and AVX-512 have a vector form of every kernel but the gray table.
namespace avx2 {
Bgr24ToBgrx32 bgr24_to_bgrx32; Lookup8 lookup8; Lookup8Alpha32 lookup8_alpha32; Lookup8To32 lookup8_to32;
RowKernel rgb565_to_bgr24, copy; Gather32 gather32;
}  // namespace avx2
namespace avx512 {
Bgr24ToBgrx32 bgr24_to_bgrx32; Lookup8 lookup8; Lookup8Alpha32 lookup8_alpha32; Lookup8To32 lookup8_to32;
RowKernel rgb565_to_bgr24, copy; Gather32 gather32;
}  // namespace avx512
namespace avx512vbmi {
Bgr24ToBgrx32 bgr24_to_bgrx32;
Lookup8 lookup8;
Lookup8Alpha32 lookup8_alpha32;
Lookup8To32 lookup8_to32;
RowKernel rgb565_to_bgr24;
}  // namespace avx512vbmi

namespace scalar {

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

// gather32 as run_row walks it: the columns are the row it steps through.
static inline void gather32_columns(std::uint8_t* d, const std::uint8_t* columns, std::size_t n,
                                    const std::uint8_t* row) {
    gather32(d, row, reinterpret_cast<const std::int32_t*>(columns), n);
}

static inline void gray_table(std::uint8_t* gray, const std::uint8_t* t) {
    for (unsigned i = 0; i < 256; ++i) gray[i] = gray_level(t[4 * i + 2], t[4 * i + 1], t[4 * i]);
}

// The same loops with the kernels' signatures: streaming stores are a
// matter for vectors only.
static inline void bgr24_to_bgrx32_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n, std::uint8_t alpha,
                                       bool) {
    bgr24_to_bgrx32(d, s, n, alpha);
}
static inline void lookup8_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const std::uint8_t* table,
                               bool) {
    lookup8(d, s, n, table);
}
static inline void lookup8_to32_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n,
                                    const std::uint32_t* table, bool) {
    lookup8_to32(d, s, n, table);
}
static inline void rgb565_to_bgr24_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool) {
    rgb565_to_bgr24(d, s, n);
}
static inline void gather32_row(std::uint8_t* d, const std::uint8_t* row, const std::int32_t* columns,
                                std::size_t n, bool) {
    gather32(d, row, columns, n);
}
static inline void copy_row(std::uint8_t* d, const std::uint8_t* s, std::size_t n, bool) {
    if (n) std::memcpy(d, s, n);
}

}  // namespace scalar

// The scalar level's table, where the others start: a new kernel is a field
// in Kernels, its plain loop above and a line here, and the levels add their
// vector forms in row_kernels.cpp as they get them.
constexpr Kernels scalar_kernels() {
    Kernels k{};
    k.variant = Variant::Scalar;
    k.bgr24_to_bgrx32 = scalar::bgr24_to_bgrx32_row;
    k.lookup8 = scalar::lookup8_row;
    k.lookup8_alpha32 = scalar::lookup8_alpha32;
    k.lookup8_to32 = scalar::lookup8_to32_row;
    k.rgb565_to_bgr24 = scalar::rgb565_to_bgr24_row;
    k.gather32 = scalar::gather32_row;
    k.copy = scalar::copy_row;
    k.gray_table = scalar::gray_table;
    return k;
}

// Every kernel set: a field left empty in the scalar table, where every
// level starts, fails to compile.
constexpr bool complete(const Kernels& k) {
    return k.bgr24_to_bgrx32 && k.lookup8 && k.lookup8_alpha32 && k.lookup8_to32 && k.rgb565_to_bgr24 &&
           k.gather32 && k.copy && k.gray_table;
}

// Pixels of bpp bytes to write before dst + bpp * h is aligned to `align`
// bytes; `kUnaligned` when no whole number of pixels gets there.
constexpr std::size_t kUnaligned = ~std::size_t{0};
static inline std::size_t pixels_to_align(const std::uint8_t* dst, std::size_t bpp, std::size_t align) {
    const auto at = reinterpret_cast<std::uintptr_t>(dst);
    for (std::size_t h = 0; h < align; ++h)
        if ((at + bpp * h) % align == 0) return h;
    return kUnaligned;
}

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
        const std::size_t h = pixels_to_align(d, dBpp, align);
        if (h != kUnaligned && h < n) {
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

// The plain loop F for the pixels a vector body leaves (the `rest` of
// run_row), with the kernel's arguments that follow the count.
template <auto F, class... Args>
inline auto plain(Args... args) {
    return [=](std::uint8_t* d, const std::uint8_t* s, std::size_t count) { F(d, s, count, args...); };
}

// The copy kernel of a vector level: memcpy for plain stores, and with
// streaming stores four vectors of W bytes a step (load, store and fence
// those of the level).
template <std::size_t W, class Load, class Store, class Fence>
inline void copy_with(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream, Load load,
                      Store store, Fence fence) {
    if (!stream) {
        std::memcpy(dst, src, n);
        return;
    }
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 4 * W; i += 4 * W) {
            const auto a = load(s + i), b = load(s + i + W), c = load(s + i + 2 * W), e = load(s + i + 3 * W);
            store(st, d + i, a);
            store(st, d + i + W, b);
            store(st, d + i + 2 * W, c);
            store(st, d + i + 3 * W, e);
        }
        return i;
    };
    auto rest = [](std::uint8_t* d, const std::uint8_t* s, std::size_t count) { std::memcpy(d, s, count); };
    run_row(dst, src, n, 1, 1, W, true, body, rest, fence);
}

}  // namespace bmpk::rows
