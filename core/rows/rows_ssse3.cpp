// SSSE3 kernels: byte shuffles move pixels and look up 16-entry tables.
#include <tmmintrin.h>

#include "simd.h"

namespace bmpk::rows::ssse3 {

// ---- 24 -> 32 ---------------------------------------------------------------------

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // 16 pixels are exactly three 16-byte loads.
        for (; count - i >= 16; i += 16) {
            const __m128i x = get16(s + 3 * i), y = get16(s + 3 * i + 16), z = get16(s + 3 * i + 32);
            put(st, d + 4 * i, _mm_or_si128(_mm_shuffle_epi8(x, spread), alpha));
            put(st, d + 4 * i + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(y, x, 12), spread), alpha));
            put(st, d + 4 * i + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(z, y, 8), spread), alpha));
            put(st, d + 4 * i + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(z, 4), spread), alpha));
        }
        // One load of 16 bytes for 4 pixels: inside while 6 pixels remain.
        for (; count - i >= 6; i += 4) put(st, d + 4 * i, _mm_or_si128(_mm_shuffle_epi8(get16(s + 3 * i), spread), alpha));
        return i;
    };
    run_row(dst, src, n, 4, 3, 16, stream, body, plain<scalar::bgr24_to_bgrx32>(a), fence);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        std::size_t i = 0;
        for (; count - i >= 16; i += 16) {
            __m128i p0, p1, p2, p3;
            rgb565_dwords(get16(s + 2 * i), p0, p1);
            rgb565_dwords(get16(s + 2 * i + 16), p2, p3);
            put48(st, d + 3 * i, _mm_shuffle_epi8(p0, pack), _mm_shuffle_epi8(p1, pack), _mm_shuffle_epi8(p2, pack),
                  _mm_shuffle_epi8(p3, pack));
        }
        return i;
    };
    run_row(dst, src, n, 3, 2, 16, stream, body, plain<scalar::rgb565_to_bgr24>(), fence);
}

// The 16-entry shuffles of this level look a 256-entry table up more slowly
// than plain loads do, so its byte lookups are those of SSE2.

}  // namespace bmpk::rows::ssse3
