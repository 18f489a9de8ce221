// AVX2 kernels: 32-byte vectors, shuffles within each 16-byte lane, and
// gathers for 32-bit table lookups.
#include "simd.h"

namespace bmpk::rows::avx2 {

// ---- 24 -> 32 ---------------------------------------------------------------------

// Eight pixels: bytes 0-11 in the low lane, 12-23 in the high one (28 bytes read).
inline __m256i load24(const std::uint8_t* p) {
    // The low lane gets bytes 0-15 and the high lane bytes 12-27, so pixels 0-3 start at byte 0 of
    // the low lane and pixels 4-7 at byte 0 of the high one. The shuffle ignores the last four
    // bytes of each lane.
    return _mm256_inserti128_si256(_mm256_castsi128_si256(get16(p)), get16(p + 12), 1);
}

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    // The same pattern sits in both lanes because the byte shuffle works within each 16-byte lane.
    // A -1 zeroes byte 3 of each pixel so that the alpha can be ORed in.
    const __m256i spread =
        _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1,
                         9, 10, 11, -1);
    // The alpha goes to the top byte of each 32-bit pixel: a = 0xFF gives 0xFF000000.
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        auto eight = [&](std::size_t at) {
            put(st, d + 4 * at, _mm256_or_si256(_mm256_shuffle_epi8(load24(s + 3 * at), spread), alpha));
        };
        std::size_t i = 0;
        // The last group of 8 reads up to byte 3i + 99: inside while 34 pixels remain.
        for (; count - i >= 34; i += 32) {
            eight(i);
            eight(i + 8);
            eight(i + 16);
            eight(i + 24);
        }
        // One group of 8 reads up to byte 3i + 27, so at least 10 pixels must remain (30 bytes).
        // Nine pixels give only 27 bytes.
        for (; count - i >= 10; i += 8) eight(i);
        // The 16-byte load reads up to byte 3i + 15, so at least 6 pixels (18 bytes) must remain.
        // Five pixels give only 15 bytes.
        for (; count - i >= 6; i += 4)
            put(st, d + 4 * i,
                _mm_or_si128(_mm_shuffle_epi8(get16(s + 3 * i), _mm256_castsi256_si128(spread)),
                             _mm256_castsi256_si128(alpha)));
        return i;
    };
    // If dst is not a multiple of 4 bytes, no whole number of pixels aligns it to 32: an address
    // at 2 mod 32 never gets there. Such rows take the plain stores even when stream is set.
    run_row(dst, src, n, 4, 3, 32, stream, body, plain<scalar::bgr24_to_bgrx32>(a), fence);
}

// ---- 256-entry byte tables (see the SSSE3 kernels for the method) -----------------

struct ByteTable {
    // low[k] and high[k] hold table entries 16k..16k+15 and 128+16k.., copied into both lanes
    // because the shuffle cannot cross lanes.
    __m256i low[8], high[8];
    explicit ByteTable(const std::uint8_t* table) {
        for (int k = 0; k < 8; ++k) {
            low[k] = _mm256_broadcastsi128_si256(get16(table + 16 * k));
            high[k] = _mm256_broadcastsi128_si256(get16(table + 128 + 16 * k));
        }
        // The loop runs downward so that each step XORs with the unchanged entry below it.
        // Afterwards entry k holds the difference of slices k and k-1.
        for (int k = 7; k > 0; --k) {
            low[k] = _mm256_xor_si256(low[k], low[k - 1]);
            high[k] = _mm256_xor_si256(high[k], high[k - 1]);
        }
    }
    // The eight lookups are independent of each other, and so are their sums.
    static __m256i half(const __m256i* t, __m256i x) {
        // For a byte x below 128, x - 16k wraps past 127 whenever x < 16k, so the shuffle gives 0.
        // The low four bits stay those of x. The XOR of at(0) through at(x >> 4) then telescopes
        // to slice x >> 4. Take x = 37: at(0), at(1) and at(2) give entry 5, at(3) gives 0, and
        // the sum is table[37].
        auto at = [&](int k) {
            return _mm256_shuffle_epi8(t[k], _mm256_sub_epi8(x, _mm256_set1_epi8(static_cast<char>(16 * k))));
        };
        const __m256i a = _mm256_xor_si256(_mm256_xor_si256(at(0), at(1)), _mm256_xor_si256(at(2), at(3)));
        const __m256i b = _mm256_xor_si256(_mm256_xor_si256(at(4), at(5)), _mm256_xor_si256(at(6), at(7)));
        return _mm256_xor_si256(a, b);
    }
    __m256i operator()(__m256i v) const {
        const __m256i lo = half(low, v);
        // The high half is looked up with the top bit cleared. Its results, and the garbage the
        // low half gives for x ≥ 128, are sorted out by the blend on the top bit of v.
        const __m256i hi = half(high, _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80))));
        return _mm256_blendv_epi8(lo, hi, v);
    }
};

void lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table, bool stream) {
    // Building the 16 table vectors is skipped for rows too short to fill one vector.
    if (n < 32) {
        scalar::lookup8(dst, src, n, table);
        return;
    }
    const ByteTable t(table);
    auto body = [&t](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 32; i += 32) put(st, d + i, t(get32(s + i)));
        return i;
    };
    run_row(dst, src, n, 1, 1, 32, stream, body, plain<scalar::lookup8>(table), fence);
}

// Each 32 source bytes touch 128 destination bytes. Each 32-byte block of dst is read, its low
// three bytes kept by the mask, the gray byte shifted to the top, and the block stored back. No
// streaming stores are made here.
void lookup8_alpha32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table) {
    std::size_t i = 0;
    if (n >= 32) {
        const ByteTable t(table);
        const __m256i keep = _mm256_set1_epi32(0x00FFFFFF);
        for (; n - i >= 32; i += 32) {
            const __m256i g = t(get32(src + i));
            const __m128i g0 = _mm256_castsi256_si128(g), g1 = _mm256_extracti128_si256(g, 1);
            // These are the four 8-byte runs of gray in pixel order. cvtepu8_epi32 widens only the
            // low 8 bytes of each.
            const __m128i parts[4] = {g0, _mm_srli_si128(g0, 8), g1, _mm_srli_si128(g1, 8)};
            std::uint8_t* d = dst + 4 * i;
            for (int k = 0; k < 4; ++k) {
                const __m256i top = _mm256_slli_epi32(_mm256_cvtepu8_epi32(parts[k]), 24);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32 * k),
                                    _mm256_or_si256(_mm256_and_si256(get32(d + 32 * k), keep), top));
            }
        }
    }
    scalar::lookup8_alpha32(dst + 4 * i, src + i, n - i, table);
}

void lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                  bool stream) {
    const int* base = reinterpret_cast<const int*>(table);
    auto body = [base](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 8; i += 8) {
            // The 8-byte load needs exactly the 8 indices the loop guard leaves, so it reads
            // nothing past the row.
            const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i)));
            put(st, d + 4 * i, _mm256_i32gather_epi32(base, index, 4));
        }
        return i;
    };
    run_row(dst, src, n, 4, 1, 32, stream, body, plain<scalar::lookup8_to32>(table), fence);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto body = [](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        const __m256i low3 = _mm256_set1_epi16(7);
        const __m256i top5 = _mm256_set1_epi16(0xF8);
        const __m256i top6 = _mm256_set1_epi16(static_cast<short>(0xFC00));
        const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                              6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        std::size_t i = 0;
        // Example pixel 0xFFFF: blue (31 << 3) | 7 = 0xFF, green 63 << 2 = 0xFC in the high byte
        // of bg, red 0xFF. These are the scalar loop's bytes.
        for (; count - i >= 16; i += 16) {
            const __m256i w = get32(s + 2 * i);
            const __m256i b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(w, 3), top5), low3);
            const __m256i g = _mm256_and_si256(_mm256_slli_epi16(w, 5), top6);
            const __m256i r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(w, 8), top5), low3);
            const __m256i bg = _mm256_or_si256(b, g);
            // Lanes: pixels 0-3 and 8-11, then 4-7 and 12-15.
            const __m256i first = _mm256_shuffle_epi8(_mm256_unpacklo_epi16(bg, r), pack);
            const __m256i second = _mm256_shuffle_epi8(_mm256_unpackhi_epi16(bg, r), pack);
            // The four 12-byte parts are passed in pixel order, 0-3, 4-7, 8-11, 12-15, for 48
            // bytes per step.
            put48(st, d + 3 * i, _mm256_castsi256_si128(first), _mm256_castsi256_si128(second),
                  _mm256_extracti128_si256(first, 1), _mm256_extracti128_si256(second, 1));
        }
        return i;
    };
    // With 3-byte pixels a 16-byte alignment is always reachable within 16 pixels, since 3 and 16
    // share no factor. Each step then writes 48 bytes, which keeps the alignment.
    run_row(dst, src, n, 3, 2, 16, stream, body, plain<scalar::rgb565_to_bgr24>(), fence);
}

// ---- gathers and copies -----------------------------------------------------------

void gather32(std::uint8_t* dst, const std::uint8_t* row, const std::int32_t* columns, std::size_t n, bool stream) {
    const int* base = reinterpret_cast<const int*>(row);
    // Where 8 columns rise within a window of 8 pixels from the first of them
    // (an enlargement), a masked load of the window up to the last column and
    // a permute replace the gather.
    auto eight = [base](const std::uint8_t* c) {
        const __m256i index = get32(c);
        // rel is each column minus the first. A falling column wraps to a huge unsigned value,
        // fails inside, and goes to the gather.
        const __m256i rel = _mm256_sub_epi32(index, _mm256_permutevar8x32_epi32(index, _mm256_setzero_si256()));
        const __m256i last = _mm256_permutevar8x32_epi32(rel, _mm256_set1_epi32(7));
        const bool inside = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_max_epu32(rel, last), last)) == -1;
        const auto span = static_cast<std::uint32_t>(_mm256_extract_epi32(rel, 7));
        // Example columns 10,10,11,11,12,12,13,13: rel is 0,0,1,1,2,2,3,3 and span is 3. The
        // masked load reads pixels 10-13 only, and the permute spreads them.
        if (inside && span < 8) {
            const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
            const __m256i wanted = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(span) + 1), lanes);
            const int* at = base + _mm256_cvtsi256_si32(index);
            return _mm256_permutevar8x32_epi32(_mm256_maskload_epi32(at, wanted), rel);
        }
        return _mm256_i32gather_epi32(base, index, 4);
    };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 8; i += 8) put(st, d + 4 * i, eight(s + 4 * i));
        return i;
    };
    // The columns array is walked as run_row's source, 4 bytes per pixel. gather32_columns puts
    // the arguments back in gather32's order for the tail.
    run_row(dst, reinterpret_cast<const std::uint8_t*>(columns), n, 4, 4, 32, stream, body,
            plain<scalar::gather32_columns>(row), fence);
}

void copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    auto load = [](const std::uint8_t* p) { return get32(p); };
    auto store = [](auto st, std::uint8_t* p, __m256i v) { put(st, p, v); };
    // With 1-byte steps the destination always aligns to 32 within 32 bytes. Streaming then copies
    // 128 bytes a step, and memcpy takes the rest.
    copy_with<32>(dst, src, n, stream, load, store, fence);
}

}  // namespace bmpk::rows::avx2
