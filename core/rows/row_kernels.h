#pragma once
// Row kernels: the inner loops of the pixel conversions, one set per x86
// instruction-set level, chosen once per module by what the processor
// offers. Each kernel handles one row of n pixels and reads and writes
// exactly the bytes of that row: never a byte before src or dst, never one
// past the row's last pixel, whatever n is. Tails shorter than a vector are
// done pixel by pixel or with masked loads and stores.
//
// The scalar level is a table like the others: its plain loops are the
// reference, and every other level must give the same bytes as they do.
//
// Both libraries link their own copy of this code, so each makes its own
// choice (the plug-in at attach, DIB at load).
#include <cstddef>
#include <cstdint>

namespace bmpk::rows {

enum class Variant : std::uint8_t {
    Scalar,      // plain loops: the reference
    Sse2,
    Ssse3,
    Avx2,
    Avx512,      // AVX-512 F + BW + VL
    Avx512Vbmi,  // the same plus byte permutes (table lookups of 128 entries)
};
constexpr int kVariantCount = 6;

const char* variant_name(Variant v);

// What this processor and its operating system can run.
bool cpu_supports(Variant v);
// The fastest level this processor can run.
Variant best_variant();

// Output of at least this many bytes in one call may be written with
// streaming stores, which bypass the caches: for surfaces the caller keeps,
// 12 MiB and 64 MiB outputs measured 25-40% faster with them, 16 MiB the same
// either way. Never for a block just allocated, whose pages the system has
// just cleared into the cache.
constexpr std::uint64_t kStreamThreshold = std::uint64_t{8} << 20;

// Gray level of a B, G, R colour: blue weighs one half, red and green a
// quarter each.
constexpr std::uint8_t gray_level(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((((r + g) >> 1) + b) >> 1);
}

// The shapes of the kernels.
// B, G, R bytes to B, G, R, alpha: n pixels, 3n bytes read, 4n written.
// alpha is 0xFF for opaque pixels, 0 for the device context's surface.
using Bgr24ToBgrx32 = void(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t alpha,
                           bool stream);
// dst[i] = table[src[i]] for n bytes; the table has 256 entries.
using Lookup8 = void(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table,
                     bool stream);
// Byte 3 of each of n 32-bit pixels becomes table[src[i]]; bytes 0-2 keep
// their values.
using Lookup8Alpha32 = void(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table);
// n 32-bit pixels: dst[i] = table[src[i]], little-endian, 256 entries.
using Lookup8To32 = void(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                         bool stream);
// n pixels of one format to another (5-6-5 to B, G, R), or n bytes copied.
using RowKernel = void(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream);
// n 32-bit pixels picked from a row of 32-bit pixels: dst[i] = row[columns[i]].
// Every column must lie inside the row; the caller vouches for that.
using Gather32 = void(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                      bool stream);
// The gray level of each of the 256 entries of a B, G, R, x colour table.
using GrayTable = void(std::uint8_t* gray, const std::uint8_t* colourTable);

// Each level's table is filled by field name (row_kernels.cpp), so two
// kernels of the same shape cannot be swapped unseen.
struct Kernels {
    Variant variant;
    Bgr24ToBgrx32* bgr24_to_bgrx32;
    Lookup8* lookup8;
    Lookup8Alpha32* lookup8_alpha32;
    Lookup8To32* lookup8_to32;
    // 16-bit 5-6-5 pixels to B, G, R bytes: blue and red get their low three
    // bits set, green none. 2n bytes read, 3n written.
    RowKernel* rgb565_to_bgr24;
    Gather32* gather32;
    // n bytes; streaming copies keep the caches for the rest of the program.
    RowKernel* copy;
    // gray_level of each entry.
    GrayTable* gray_table;
};

// The kernels of a level, never null. Does not check what the processor
// supports.
const Kernels* kernels_of(Variant v);

// The module's choice, never null. Starts at the scalar level; choose_best()
// sets the fastest level the processor runs.
const Kernels* active();
void choose_best();
// Forces a level (tests, benchmarks): false, and nothing changed, when the
// processor cannot run it.
bool choose(Variant v);
Variant active_variant();

}  // namespace bmpk::rows
