// SSE2 kernels. Without a byte shuffle, bytes are moved with shifts and
// unpacks, and table lookups stay one byte at a time.
#include <emmintrin.h>

#include "row_kernels_impl.h"

namespace bmpk::rows {

namespace {

inline __m128i get(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void put(Stores<false>, std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void put(Stores<true>, std::uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
inline void fence() { _mm_sfence(); }

// ---- 24 -> 32 ---------------------------------------------------------------------

// Four pixels from one 16-byte load, of which 12 bytes are used.
inline __m128i bgrx4(__m128i v, __m128i keep, __m128i alpha) {
    const __m128i ab = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i cd = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi64(ab, cd), keep), alpha);
}

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // The load of the fourth group reaches byte 3i + 51: inside while 18 pixels remain.
        for (; count - i >= 18; i += 16) {
            put(st, d + 4 * i, bgrx4(get(s + 3 * i), keep, alpha));
            put(st, d + 4 * i + 16, bgrx4(get(s + 3 * i + 12), keep, alpha));
            put(st, d + 4 * i + 32, bgrx4(get(s + 3 * i + 24), keep, alpha));
            put(st, d + 4 * i + 48, bgrx4(get(s + 3 * i + 36), keep, alpha));
        }
        for (; count - i >= 6; i += 4) put(st, d + 4 * i, bgrx4(get(s + 3 * i), keep, alpha));
        return i;
    };
    auto rest = [a](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        tail::bgr24_to_bgrx32(d, s, count, a);
    };
    run_row(dst, src, n, 4, 3, 16, stream, body, rest, fence);
}

// ---- table lookups, one byte at a time -------------------------------------------

}  // namespace

void sse2_lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table,
                  bool stream) {
    auto word = [table](const std::uint8_t* s) {
        return static_cast<int>(std::uint32_t{table[s[0]]} | std::uint32_t{table[s[1]]} << 8 |
                                std::uint32_t{table[s[2]]} << 16 | std::uint32_t{table[s[3]]} << 24);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 16; i += 16)
            put(st, d + i, _mm_setr_epi32(word(s + i), word(s + i + 4), word(s + i + 8), word(s + i + 12)));
        return i;
    };
    auto rest = [table](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        tail::lookup8(d, s, count, table);
    };
    run_row(dst, src, n, 1, 1, 16, stream, body, rest, fence);
}

void sse2_lookup8_alpha32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table) {
    tail::lookup8_alpha32(dst, src, n, table);
}

namespace {

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

// Eight 5-6-5 pixels to two vectors of four B, G, R, 0 pixels.
inline void rgb565_dwords(__m128i w, __m128i& first, __m128i& second) {
    const __m128i low3 = _mm_set1_epi16(7);
    const __m128i top5 = _mm_set1_epi16(0xF8);
    const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(w, 3), top5), low3);
    const __m128i g = _mm_and_si128(_mm_slli_epi16(w, 5), _mm_set1_epi16(static_cast<short>(0xFC00)));
    const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(w, 8), top5), low3);
    const __m128i bg = _mm_or_si128(b, g);
    first = _mm_unpacklo_epi16(bg, r);
    second = _mm_unpackhi_epi16(bg, r);
}

// Four B, G, R, 0 pixels to their 12 bytes, followed by 4 zero bytes.
inline __m128i compact12(__m128i v) {
    const __m128i even = _mm_and_si128(v, _mm_set_epi32(0, -1, 0, -1));
    const __m128i odd = _mm_srli_epi64(_mm_and_si128(v, _mm_set_epi32(-1, 0, -1, 0)), 8);
    const __m128i t = _mm_or_si128(even, odd);  // each 64 bits: p0 | p1 << 24
    return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

template <class St>
inline void put48(St st, std::uint8_t* d, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
    put(st, d, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    put(st, d + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    put(st, d + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 16; i += 16) {
            __m128i p0, p1, p2, p3;
            rgb565_dwords(get(s + 2 * i), p0, p1);
            rgb565_dwords(get(s + 2 * i + 16), p2, p3);
            put48(st, d + 3 * i, compact12(p0), compact12(p1), compact12(p2), compact12(p3));
        }
        return i;
    };
    auto rest = [](std::uint8_t* d, const std::uint8_t* s, std::size_t count) { tail::rgb565_to_bgr24(d, s, count); };
    run_row(dst, src, n, 3, 2, 16, stream, body, rest, fence);
}

void gray_table(std::uint8_t* gray, const std::uint8_t* colourTable) { tail::gray_table(gray, colourTable); }

}  // namespace

// ---- kernels later levels share ---------------------------------------------------

void sse2_lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                       bool stream) {
    auto body = [table](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 4; i += 4)
            put(st, d + 4 * i,
                _mm_setr_epi32(static_cast<int>(table[s[i]]), static_cast<int>(table[s[i + 1]]),
                               static_cast<int>(table[s[i + 2]]), static_cast<int>(table[s[i + 3]])));
        return i;
    };
    auto rest = [table](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        tail::lookup8_to32(d, s, count, table);
    };
    run_row(dst, src, n, 4, 1, 16, stream, body, rest, fence);
}

void sse2_gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                   bool stream) {
    auto pixel = [row](std::int32_t c) {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(c), 4);
        return static_cast<int>(v);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        const auto* c = reinterpret_cast<const std::int32_t*>(s);
        std::size_t i = 0;
        for (; count - i >= 4; i += 4)
            put(st, d + 4 * i, _mm_setr_epi32(pixel(c[i]), pixel(c[i + 1]), pixel(c[i + 2]), pixel(c[i + 3])));
        return i;
    };
    auto rest = [row](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        tail::gather32(d, row, reinterpret_cast<const std::int32_t*>(s), count);
    };
    run_row(dst, reinterpret_cast<const std::uint8_t*>(columns), n, 4, 4, 16, stream, body, rest, fence);
}

void sse2_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    if (!stream) {
        std::memcpy(dst, src, n);
        return;
    }
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 64; i += 64) {
            const __m128i a = get(s + i), b = get(s + i + 16), c = get(s + i + 32), e = get(s + i + 48);
            put(st, d + i, a);
            put(st, d + i + 16, b);
            put(st, d + i + 32, c);
            put(st, d + i + 48, e);
        }
        return i;
    };
    auto rest = [](std::uint8_t* d, const std::uint8_t* s, std::size_t count) { std::memcpy(d, s, count); };
    run_row(dst, src, n, 1, 1, 16, true, body, rest, fence);
}

const Kernels kSse2Kernels = {
    Variant::Sse2, bgr24_to_bgrx32, sse2_lookup8, sse2_lookup8_alpha32, sse2_lookup8_to32,
    rgb565_to_bgr24, sse2_gather32, sse2_copy, gray_table,
};

}  // namespace bmpk::rows
