// SSE2 kernels. Without a byte shuffle, bytes are moved with shifts and
// unpacks, and table lookups stay one byte at a time.
#include "simd.h"

namespace bmpk::rows::sse2 {

// ---- 24 -> 32 ---------------------------------------------------------------------

// Four pixels from one 16-byte load, of which 12 bytes are used.
inline __m128i bgrx4(__m128i v, __m128i keep, __m128i alpha) {
    // Shifting by 3 bytes moves pixel 1 to byte 0. The dword unpack then puts bytes 0-3 and 3-6
    // side by side: pixels 0 and 1, each with a stray fourth byte.
    const __m128i ab = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    // The same for pixels 2 and 3, from bytes 6-9 and 9-12.
    const __m128i cd = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    // keep clears the stray byte 3 of every pixel, and alpha sets it to a.
    return _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi64(ab, cd), keep), alpha);
}

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // The load of the fourth group reaches byte 3i + 51: inside while 18 pixels remain.
        for (; count - i >= 18; i += 16) {
            put(st, d + 4 * i, bgrx4(get16(s + 3 * i), keep, alpha));
            put(st, d + 4 * i + 16, bgrx4(get16(s + 3 * i + 12), keep, alpha));
            put(st, d + 4 * i + 32, bgrx4(get16(s + 3 * i + 24), keep, alpha));
            put(st, d + 4 * i + 48, bgrx4(get16(s + 3 * i + 36), keep, alpha));
        }
        // One 16-byte load for 4 pixels reaches byte 3i + 15, which is inside the row while 6
        // pixels remain (18 >= 16). With 5 left it would read one byte past the row, so those go
        // to the plain loop.
        for (; count - i >= 6; i += 4) put(st, d + 4 * i, bgrx4(get16(s + 3 * i), keep, alpha));
        return i;
    };
    // Whatever the body leaves is converted by scalar::bgr24_to_bgrx32 with the same alpha.
    run_row(dst, src, n, 4, 3, 16, stream, body, plain<scalar::bgr24_to_bgrx32>(a), fence);
}

// ---- table lookups, one byte at a time -------------------------------------------

void lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table,
                  bool stream) {
    // Byte j of the word is table[s[j]], so on this little-endian target the stored vector keeps
    // the results in source order.
    auto word = [table](const std::uint8_t* s) {
        return static_cast<int>(std::uint32_t{table[s[0]]} | std::uint32_t{table[s[1]]} << 8 |
                                std::uint32_t{table[s[2]]} << 16 | std::uint32_t{table[s[3]]} << 24);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // Only whole 16-byte steps are done here; up to 15 remaining bytes go to scalar::lookup8.
        for (; count - i >= 16; i += 16)
            put(st, d + i, _mm_setr_epi32(word(s + i), word(s + i + 4), word(s + i + 8), word(s + i + 12)));
        return i;
    };
    run_row(dst, src, n, 1, 1, 16, stream, body, plain<scalar::lookup8>(table), fence);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

// Four B, G, R, 0 pixels to their 12 bytes, followed by 4 zero bytes.
inline __m128i compact12(__m128i v) {
    // _mm_set_epi32 lists dwords from the top, so this mask keeps dwords 0 and 2, and the next one
    // keeps dwords 1 and 3.
    const __m128i even = _mm_and_si128(v, _mm_set_epi32(0, -1, 0, -1));
    // Shifting each 64-bit half right by 8 bits moves the odd pixel from byte 4 to byte 3, over
    // the even pixel's zero byte.
    const __m128i odd = _mm_srli_epi64(_mm_and_si128(v, _mm_set_epi32(-1, 0, -1, 0)), 8);
    const __m128i t = _mm_or_si128(even, odd);  // each 64 bits: p0 | p1 << 24
    // The low half keeps p0 and p1 in bytes 0-5, and the high half's six bytes move to bytes 6-11.
    // Bytes 12-15 come out zero, so put48 can OR the groups together.
    return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 16; i += 16) {
            __m128i p0, p1, p2, p3;
            // Each load holds eight 5-6-5 pixels, 16 bytes, which become two vectors of four
            // pixels.
            rgb565_dwords(get16(s + 2 * i), p0, p1);
            rgb565_dwords(get16(s + 2 * i + 16), p2, p3);
            // 16 pixels, 32 source bytes, become 48 dst bytes.
            put48(st, d + 3 * i, compact12(p0), compact12(p1), compact12(p2), compact12(p3));
        }
        return i;
    };
    run_row(dst, src, n, 3, 2, 16, stream, body, plain<scalar::rgb565_to_bgr24>(), fence);
}

// ---- kernels later levels share ---------------------------------------------------

void lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                       bool stream) {
    auto body = [table](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // Four indices per step give one 16-byte store of four 32-bit entries; 1-3 left over go to
        // the plain loop.
        for (; count - i >= 4; i += 4)
            put(st, d + 4 * i,
                _mm_setr_epi32(static_cast<int>(table[s[i]]), static_cast<int>(table[s[i + 1]]),
                               static_cast<int>(table[s[i + 2]]), static_cast<int>(table[s[i + 3]])));
        return i;
    };
    run_row(dst, src, n, 4, 1, 16, stream, body, plain<scalar::lookup8_to32>(table), fence);
}

void gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                   bool stream) {
    auto pixel = [row](std::int32_t c) {
        std::uint32_t v;
        // memcpy reads the 4-byte pixel at column c without assuming any alignment.
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(c), 4);
        return static_cast<int>(v);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        // The source that run_row walks is the column list, 4 bytes per entry, so dst pixel i
        // becomes row pixel columns[i].
        const auto* c = reinterpret_cast<const std::int32_t*>(s);
        std::size_t i = 0;
        for (; count - i >= 4; i += 4)
            put(st, d + 4 * i, _mm_setr_epi32(pixel(c[i]), pixel(c[i + 1]), pixel(c[i + 2]), pixel(c[i + 3])));
        return i;
    };
    run_row(dst, reinterpret_cast<const std::uint8_t*>(columns), n, 4, 4, 16, stream, body,
            plain<scalar::gather32_columns>(row), fence);
}

void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto load = [](const std::uint8_t* p) { return get16(p); };
    // The Stores tag st chooses between the plain and the streaming 16-byte store overloads of
    // put.
    auto store = [](auto st, std::uint8_t* p, __m128i v) { put(st, p, v); };
    copy_with<16>(dst, src, n, stream, load, store, fence);
}

}  // namespace bmpk::rows::sse2
