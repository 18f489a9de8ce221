// SSSE3 kernels: byte shuffles move pixels and look up 16-entry tables.
#include <tmmintrin.h>

#include "row_kernels_impl.h"

namespace bmpk::rows {

namespace {

inline __m128i get(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void put(Stores<false>, std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void put(Stores<true>, std::uint8_t* p, __m128i v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
inline void fence() { _mm_sfence(); }

// ---- 24 -> 32 ---------------------------------------------------------------------

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // 16 pixels are exactly three 16-byte loads.
        for (; count - i >= 16; i += 16) {
            const __m128i x = get(s + 3 * i), y = get(s + 3 * i + 16), z = get(s + 3 * i + 32);
            put(st, d + 4 * i, _mm_or_si128(_mm_shuffle_epi8(x, spread), alpha));
            put(st, d + 4 * i + 16, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(y, x, 12), spread), alpha));
            put(st, d + 4 * i + 32, _mm_or_si128(_mm_shuffle_epi8(_mm_alignr_epi8(z, y, 8), spread), alpha));
            put(st, d + 4 * i + 48, _mm_or_si128(_mm_shuffle_epi8(_mm_srli_si128(z, 4), spread), alpha));
        }
        // One load of 16 bytes for 4 pixels: inside while 6 pixels remain.
        for (; count - i >= 6; i += 4) put(st, d + 4 * i, _mm_or_si128(_mm_shuffle_epi8(get(s + 3 * i), spread), alpha));
        return i;
    };
    auto rest = [a](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        tail::bgr24_to_bgrx32(d, s, count, a);
    };
    run_row(dst, src, n, 4, 3, 16, stream, body, rest, fence);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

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

template <class St>
inline void put48(St st, std::uint8_t* d, __m128i c0, __m128i c1, __m128i c2, __m128i c3) {
    put(st, d, _mm_or_si128(c0, _mm_slli_si128(c1, 12)));
    put(st, d + 16, _mm_or_si128(_mm_srli_si128(c1, 4), _mm_slli_si128(c2, 8)));
    put(st, d + 32, _mm_or_si128(_mm_srli_si128(c2, 8), _mm_slli_si128(c3, 4)));
}

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        std::size_t i = 0;
        for (; count - i >= 16; i += 16) {
            __m128i p0, p1, p2, p3;
            rgb565_dwords(get(s + 2 * i), p0, p1);
            rgb565_dwords(get(s + 2 * i + 16), p2, p3);
            put48(st, d + 3 * i, _mm_shuffle_epi8(p0, pack), _mm_shuffle_epi8(p1, pack), _mm_shuffle_epi8(p2, pack),
                  _mm_shuffle_epi8(p3, pack));
        }
        return i;
    };
    auto rest = [](std::uint8_t* d, const std::uint8_t* s, std::size_t count) { tail::rgb565_to_bgr24(d, s, count); };
    run_row(dst, src, n, 3, 2, 16, stream, body, rest, fence);
}

void gray_table(std::uint8_t* gray, const std::uint8_t* colourTable) { tail::gray_table(gray, colourTable); }

}  // namespace

// The 16-entry shuffles of this level look a 256-entry table up more slowly
// than plain loads do, so its byte lookups are those of SSE2.
const Kernels kSsse3Kernels = {
    Variant::Ssse3, bgr24_to_bgrx32, sse2_lookup8, sse2_lookup8_alpha32, sse2_lookup8_to32,
    rgb565_to_bgr24, sse2_gather32, sse2_copy, gray_table,
};

}  // namespace bmpk::rows
