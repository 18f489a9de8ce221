// AVX-512 kernels (F, BW, VL): 64-byte vectors, and masked loads and stores
// for the tail of a row, which touch no byte outside the mask.
#include "simd.h"

namespace bmpk::rows::avx512 {

// ---- 24 -> 32 ---------------------------------------------------------------------

// 16 pixels from the low 48 bytes of v.
inline __m512i bgrx16(__m512i v, __m512i alpha) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
    return _mm512_or_si512(_mm512_shuffle_epi8(_mm512_permutexvar_epi32(lanes, v), spread), alpha);
}

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // A 64-byte load for 16 pixels: inside while 22 pixels remain.
        for (; count - i >= 22; i += 16) put(st, d + 4 * i, bgrx16(get64(s + 3 * i), alpha));
        return i;
    };
    auto rest = [&](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 16) {
            const std::size_t k = count - i < 16 ? count - i : 16;
            const __m512i v = _mm512_maskz_loadu_epi8(first_bytes(3 * k), s + 3 * i);
            _mm512_mask_storeu_epi32(d + 4 * i, first_words(k), bgrx16(v, alpha));
        }
    };
    run_row(dst, src, n, 4, 3, 64, stream, body, rest, fence);
}

// ---- 256-entry byte tables (see the SSSE3 kernels for the method) -----------------

struct ByteTable {
    __m512i low[8], high[8];
    explicit ByteTable(const std::uint8_t* table) {
        for (int k = 0; k < 8; ++k) {
            low[k] = _mm512_broadcast_i32x4(get16(table + 16 * k));
            high[k] = _mm512_broadcast_i32x4(get16(table + 128 + 16 * k));
        }
        for (int k = 7; k > 0; --k) {
            low[k] = _mm512_xor_si512(low[k], low[k - 1]);
            high[k] = _mm512_xor_si512(high[k], high[k - 1]);
        }
    }
    // The eight lookups are independent of each other, and so are their sums.
    static __m512i half(const __m512i* t, __m512i x) {
        auto at = [&](int k) {
            return _mm512_shuffle_epi8(t[k], _mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(16 * k))));
        };
        const __m512i a = _mm512_xor_si512(_mm512_xor_si512(at(0), at(1)), _mm512_xor_si512(at(2), at(3)));
        const __m512i b = _mm512_xor_si512(_mm512_xor_si512(at(4), at(5)), _mm512_xor_si512(at(6), at(7)));
        return _mm512_xor_si512(a, b);
    }
    __m512i operator()(__m512i v) const {
        const __m512i lo = half(low, v);
        const __m512i hi = half(high, _mm512_xor_si512(v, _mm512_set1_epi8(static_cast<char>(0x80))));
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi);
    }
};

void lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table, bool stream) {
    lookup8_row<ByteTable, 16>(dst, src, n, table, stream);
}

// Gray bytes into the alpha bytes of the 32-bit pixels: only those bytes are
// stored, so the pixels' colour is not even read.
template <int K>
inline void put_alpha_part(std::uint8_t* d, __m512i gray, std::size_t count) {
    if (count <= 16 * K) return;
    const std::size_t left = count - 16 * K;
    const __m512i v = _mm512_slli_epi32(_mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(gray, K)), 24);
    _mm512_mask_storeu_epi8(d + 64 * K, kAlphaBytes & first_bytes(4 * (left < 16 ? left : 16)), v);
}

inline void put_alpha(std::uint8_t* d, __m512i gray, std::size_t count) {
    put_alpha_part<0>(d, gray, count);
    put_alpha_part<1>(d, gray, count);
    put_alpha_part<2>(d, gray, count);
    put_alpha_part<3>(d, gray, count);
}

void lookup8_alpha32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table) {
    if (n < 16) {
        scalar::lookup8_alpha32(dst, src, n, table);
        return;
    }
    const ByteTable t(table);
    std::size_t i = 0;
    for (; n - i >= 64; i += 64) put_alpha(dst + 4 * i, t(get64(src + i)), 64);
    if (i < n) put_alpha(dst + 4 * i, t(_mm512_maskz_loadu_epi8(first_bytes(n - i), src + i)), n - i);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

// 32 pixels to 96 bytes (see rgb565_row).
inline void rgb565_32(__m512i w, __m512i& out0, __m512i& out1) {
    __m512i bg, r;
    rgb565_words(w, bg, r);
    const __m512i pack = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    // Lane k of `first` holds pixels 8k..8k+3 as 12 bytes, of `second` 8k+4..8k+7.
    const __m512i first = _mm512_shuffle_epi8(_mm512_unpacklo_epi16(bg, r), pack);
    const __m512i second = _mm512_shuffle_epi8(_mm512_unpackhi_epi16(bg, r), pack);
    // Three 32-bit words of each group in pixel order; 16 and up name `second`.
    const __m512i pick0 = _mm512_setr_epi32(0, 1, 2, 16, 17, 18, 4, 5, 6, 20, 21, 22, 8, 9, 10, 24);
    const __m512i pick1 = _mm512_setr_epi32(25, 26, 12, 13, 14, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0);
    out0 = _mm512_permutex2var_epi32(first, pick0, second);
    out1 = _mm512_permutex2var_epi32(first, pick1, second);
}

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    rgb565_row(dst, src, n, stream, [](__m512i w, __m512i& out0, __m512i& out1) { rgb565_32(w, out0, out1); });
}

// ---- kernels the VBMI level shares --------------------------------------------------

void lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                         bool stream) {
    auto body = [table](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 16; i += 16)
            put(st, d + 4 * i, _mm512_i32gather_epi32(_mm512_cvtepu8_epi32(get16(s + i)), table, 4));
        return i;
    };
    auto rest = [table](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        if (!count) return;
        const __mmask16 m = first_words(count);
        const __m512i index = _mm512_cvtepu8_epi32(_mm_maskz_loadu_epi8(m, s));
        _mm512_mask_storeu_epi32(d, m, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, index, table, 4));
    };
    run_row(dst, src, n, 4, 1, 64, stream, body, rest, fence);
}

void gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n,
                     bool stream) {
    // Where 16 columns rise within a window of 16 pixels from the first of
    // them (an enlargement), one load of that window and a permute replace the
    // gather; the load takes only the pixels up to the last column.
    auto sixteen = [row](const std::uint8_t* c) {
        const __m512i index = get64(c);
        const __m512i first = _mm512_permutexvar_epi32(_mm512_setzero_si512(), index);
        const __m512i rel = _mm512_sub_epi32(index, first);
        const __m512i last = _mm512_permutexvar_epi32(_mm512_set1_epi32(15), rel);
        const __mmask16 inside = _mm512_cmple_epu32_mask(rel, last);
        const auto span = static_cast<std::uint32_t>(_mm_extract_epi32(_mm512_extracti32x4_epi32(rel, 3), 3));
        if (inside == 0xFFFF && span < 16) {
            const auto at = static_cast<std::size_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(index)));
            const __m512i window =
                _mm512_maskz_loadu_epi32(static_cast<__mmask16>((2u << span) - 1), row + 4 * at);
            return _mm512_permutexvar_epi32(rel, window);
        }
        return _mm512_i32gather_epi32(index, row, 4);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 16; i += 16) put(st, d + 4 * i, sixteen(s + 4 * i));
        return i;
    };
    auto rest = [row](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        if (!count) return;
        const __mmask16 m = first_words(count);
        const __m512i index = _mm512_maskz_loadu_epi32(m, s);
        _mm512_mask_storeu_epi32(d, m, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, index, row, 4));
    };
    run_row(dst, reinterpret_cast<const std::uint8_t*>(columns), n, 4, 4, 64, stream, body, rest, fence);
}

void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto load = [](const std::uint8_t* p) { return get64(p); };
    auto store = [](auto st, std::uint8_t* p, __m512i v) { put(st, p, v); };
    copy_with<64>(dst, src, n, stream, load, store, fence);
}

}  // namespace bmpk::rows::avx512
