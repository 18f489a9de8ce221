#pragma once
// What the level files share, by vector width: loads, stores, the 5-6-5
// unpacking, the masks of a row's tail. Each width is there only for the
// files built for it. Like the plain loops, everything here has internal
// linkage, so each level file gets its own copy built with its own flags.
#include <immintrin.h>

#include "row_kernels_impl.h"

namespace bmpk::rows {
namespace {

// ---- 16 bytes (SSE2 and up) -------------------------------------------------------

inline __m128i get16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void put(Stores<false>, std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void put(Stores<true>, std::uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
inline void fence() { _mm_sfence(); }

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

// Four groups of four pixels, 12 bytes each in the low bytes of c0..c3, as
// 48 bytes.
template <class St>
inline void put48(St st, std::uint8_t* d, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
    put(st, d, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    put(st, d + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    put(st, d + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

#if defined(__AVX2__)
// ---- 32 bytes (AVX2 and up) -------------------------------------------------------

inline __m256i get32(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void put(Stores<false>, std::uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline void put(Stores<true>, std::uint8_t* p, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
#endif

#if defined(__AVX512BW__)
// ---- 64 bytes (AVX-512 F, BW, VL), and masks whose loads and stores touch no
// byte outside them --------------------------------------------------------------

inline __m512i get64(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
inline void put(Stores<false>, std::uint8_t* p, __m512i v) { _mm512_storeu_si512(p, v); }
inline void put(Stores<true>, std::uint8_t* p, __m512i v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v); }

// The lowest `bytes` bits set (bytes <= 64).
inline __mmask64 first_bytes(std::size_t bytes) {
    return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
}
inline __mmask16 first_words(std::size_t count) {
    return static_cast<__mmask16>(count >= 16 ? 0xFFFFu : (1u << count) - 1);
}
constexpr __mmask64 kAlphaBytes = 0x8888888888888888ull;

// 32 5-6-5 pixels as 16-bit words: blue and green in the low and high byte
// of bg, red in the low byte of r.
inline void rgb565_words(__m512i w, __m512i& bg, __m512i& r) {
    const __m512i low3 = _mm512_set1_epi16(7);
    const __m512i top5 = _mm512_set1_epi16(0xF8);
    const __m512i b = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(w, 3), top5), low3);
    const __m512i g = _mm512_and_si512(_mm512_slli_epi16(w, 5), _mm512_set1_epi16(static_cast<short>(0xFC00)));
    r = _mm512_or_si512(_mm512_and_si512(_mm512_srli_epi16(w, 8), top5), low3);
    bg = _mm512_or_si512(b, g);
}

// A row of bytes through a 256-entry byte table of the level (Table(table)
// built once, then Table::operator() on 64 bytes), the tail with masked loads
// and stores. Rows shorter than `plainBelow` take the plain loop: building
// the table would cost more than they do.
template <class Table, std::size_t plainBelow>
inline void lookup8_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table,
                        bool stream) {
    if constexpr (plainBelow > 0) {
        if (n < plainBelow) {
            scalar::lookup8(dst, src, n, table);
            return;
        }
    }
    const Table t(table);
    auto body = [&t](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 64; i += 64) put(st, d + i, t(get64(s + i)));
        return i;
    };
    auto rest = [&t](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        if (!count) return;
        const __mmask64 m = first_bytes(count);
        _mm512_mask_storeu_epi8(d, m, t(_mm512_maskz_loadu_epi8(m, s)));
    };
    run_row(dst, src, n, 1, 1, 64, stream, body, rest, fence);
}

// A row of 5-6-5 pixels, 32 at a time through pack32(words, out0, out1),
// which makes 96 bytes: the first 64 in out0, the rest in the low half of
// out1. The tail goes through it too, with masked loads and stores.
template <class Pack32>
inline void rgb565_row(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream, Pack32 pack32) {
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 32; i += 32) {
            __m512i out0, out1;
            pack32(get64(s + 2 * i), out0, out1);
            std::uint8_t* o = d + 3 * i;
            // 96 bytes as three 32-byte stores keep streaming stores aligned.
            put(st, o, _mm512_castsi512_si256(out0));
            put(st, o + 32, _mm512_extracti64x4_epi64(out0, 1));
            put(st, o + 64, _mm512_castsi512_si256(out1));
        }
        return i;
    };
    auto rest = [&](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 32) {
            const std::size_t k = count - i < 32 ? count - i : 32;
            __m512i out0, out1;
            pack32(_mm512_maskz_loadu_epi8(first_bytes(2 * k), s + 2 * i), out0, out1);
            const std::size_t bytes = 3 * k;
            _mm512_mask_storeu_epi8(d + 3 * i, first_bytes(bytes), out0);
            if (bytes > 64) _mm512_mask_storeu_epi8(d + 3 * i + 64, first_bytes(bytes - 64), out1);
        }
    };
    run_row(dst, src, n, 3, 2, 32, stream, body, rest, fence);
}
#endif

}  // namespace
}  // namespace bmpk::rows
