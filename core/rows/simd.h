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
#endif

}  // namespace
}  // namespace bmpk::rows
