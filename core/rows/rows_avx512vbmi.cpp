// AVX-512 VBMI kernels: byte permutes across the whole 64-byte vector, so a
// 256-entry table is four registers and two lookups.
#include "simd.h"

namespace bmpk::rows::avx512vbmi {

// Bits 0-2 of every nibble are set, so in each 32-bit pixel the three colour bytes come from the
// permute and byte 3 keeps the alpha of the pass-through operand.
constexpr __mmask64 kColourBytes = 0x7777777777777777ull;

// 64 byte indices, built at compile time.
struct Indices {
    // The 64-byte alignment is what lets indices() use the aligned load _mm512_load_si512.
    alignas(64) unsigned char at[64];
};

// Byte 4p + c of 16 pixels takes source byte 3p + c.
constexpr Indices spread_indices() {
    Indices x{};
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 4; ++c) x.at[4 * p + c] = static_cast<unsigned char>(c < 3 ? 3 * p + c : 0);
    return x;
}

// Output byte `first + o` of 32 pixels of 5-6-5 (3 bytes each) from the two
// unpacked vectors: lane k of the first holds pixels 8k..8k+3 as 32-bit
// words, lane k of the second 8k+4..8k+7; indices 64 and up name the second.
constexpr Indices pack_indices(int first) {
    Indices x{};
    for (int o = 0; o < 64; ++o) {
        const int byte = first + o;
        // p is the pixel and c its channel. Bytes 96 and up are reached only by pack_indices(64)
        // and are clamped to pixel 31, filler that rgb565_row never stores.
        const int p = byte / 3 < 32 ? byte / 3 : 31, c = byte % 3;
        const int group = p / 4, lane = group / 2;
        // Byte 29 is pixel 9, c = 2: that is group 2, lane 1, an even group so the first vector,
        // giving index 16 + 4 + 2 = 22. Byte 95 is pixel 31, c = 2, giving 48 + 12 + 2 + 64 = 126.
        const int at = lane * 16 + (p % 4) * 4 + c + (group % 2 ? 64 : 0);
        x.at[o] = static_cast<unsigned char>(at);
    }
    return x;
}

// Byte 4q + 3 of 16 pixels takes gray byte 16k + q.
constexpr Indices alpha_indices(int k) {
    Indices x{};
    // The other bytes stay index 0, and put_alpha masks them with kAlphaBytes, so only the alpha
    // positions are stored.
    for (int q = 0; q < 16; ++q) x.at[4 * q + 3] = static_cast<unsigned char>(16 * k + q);
    return x;
}

constexpr Indices kSpread = spread_indices();
constexpr Indices kPack0 = pack_indices(0);
// kPack0 gives output bytes 0-63 and kPack1 gives bytes 64-127, of which only 64-95 carry pixels.
constexpr Indices kPack1 = pack_indices(64);
constexpr Indices kAlpha[4] = {alpha_indices(0), alpha_indices(1), alpha_indices(2), alpha_indices(3)};

inline __m512i indices(const Indices& x) { return _mm512_load_si512(x.at); }

// ---- 24 -> 32 ---------------------------------------------------------------------

void bgr24_to_bgrx32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, std::uint8_t a, bool stream) {
    // Every pixel word starts as a << 24, so the masked permute below only has to fill bytes 0-2.
    const __m512i alpha = _mm512_set1_epi32(static_cast<int>(std::uint32_t{a} << 24));
    const __m512i spread = indices(kSpread);
    auto sixteen = [&](__m512i v) { return _mm512_mask_permutexvar_epi8(alpha, kColourBytes, spread, v); };
    auto body = [&](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        // A 64-byte load from s + 3i reaches byte 3i + 63, so it stays inside the row only while
        // 22 pixels remain (3 * 22 = 66 >= 64), though each step uses just 48 of the bytes.
        for (; count - i >= 22; i += 16) put(st, d + 4 * i, sixteen(get64(s + 3 * i)));
        return i;
    };
    // The pixels the body leaves are done 16 at a time. The masked load reads exactly 3k bytes and
    // the masked store writes k words, so neither row is passed: 5 pixels load 15 bytes and store
    // 5 words.
    auto rest = [&](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        for (std::size_t i = 0; i < count; i += 16) {
            const std::size_t k = count - i < 16 ? count - i : 16;
            _mm512_mask_storeu_epi32(d + 4 * i, first_words(k),
                                     sixteen(_mm512_maskz_loadu_epi8(first_bytes(3 * k), s + 3 * i)));
        }
    };
    // 4 and 3 are the per-pixel byte strides of dst and src that body and rest use.
    run_row(dst, src, n, 4, 3, 64, stream, body, rest, fence);
}

// ---- 256-entry byte tables --------------------------------------------------------

struct ByteTable {
    __m512i t0, t1, t2, t3;
    explicit ByteTable(const std::uint8_t* table)
        : t0(get64(table)), t1(get64(table + 64)), t2(get64(table + 128)), t3(get64(table + 192)) {}
    // Takes four finished 64-entry registers, as WordTable::cut builds them.
    ByteTable(__m512i a, __m512i b, __m512i c, __m512i d) : t0(a), t1(b), t2(c), t3(d) {}
    __m512i operator()(__m512i v) const {
        const __m512i lo = _mm512_permutex2var_epi8(t0, v, t1);  // index bits 0-6
        const __m512i hi = _mm512_permutex2var_epi8(t2, v, t3);
        // Bit 7 of each index, taken by movepi8_mask, picks the t2/t3 result. Index 200 has bit 7
        // set and bits 0-6 equal to 72, so it gets t3 byte 8, which is table entry 192 + 8.
        return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), lo, hi);
    }
};

void lookup8(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table, bool stream) {
    // A plainBelow of 0 skips the plain-loop fallback, so even short rows load the four registers.
    lookup8_row<ByteTable, 0>(dst, src, n, table, stream);
}

// Only the alpha bytes are stored: the pixels' colour is not even read.
inline void put_alpha(std::uint8_t* d, __m512i gray, std::size_t count) {
    // There is one 64-byte dst block per 16 pixels, and the loop stops when block k has no pixel
    // left. For example count 20 stores 16 alpha bytes in block 0 and 4 in block 1.
    for (int k = 0; k < 4 && count > 16 * static_cast<std::size_t>(k); ++k) {
        const std::size_t left = count - 16 * static_cast<std::size_t>(k);
        // The mask is the alpha positions of the first `left` pixels, clamped at 16, so the colour
        // bytes of dst keep their old values.
        _mm512_mask_storeu_epi8(d + 64 * k, kAlphaBytes & first_bytes(4 * (left < 16 ? left : 16)),
                                _mm512_permutexvar_epi8(indices(kAlpha[k]), gray));
    }
}

void lookup8_alpha32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint8_t* table) {
    const ByteTable t(table);
    std::size_t i = 0;
    // Each 64 source bytes give 256 dst bytes. The final fewer than 64 use a masked load of n - i
    // bytes, whose unloaded lanes are zero and are never stored.
    for (; n - i >= 64; i += 64) put_alpha(dst + 4 * i, t(get64(src + i)), 64);
    if (i < n) put_alpha(dst + 4 * i, t(_mm512_maskz_loadu_epi8(first_bytes(n - i), src + i)), n - i);
}

// 256 32-bit entries as four byte planes, each a ByteTable: the planes are cut
// out of the table with byte permutes, once per call.
struct WordTable {
    ByteTable plane[4];
    static constexpr Indices channel_indices(int c) {
        Indices x{};
        // The low 32 indices pick byte c of entries 0-15 from the first operand and of entries
        // 16-31 from the second, starting at index 64. The upper 32 stay 0, and cut overwrites
        // their results.
        for (int k = 0; k < 32; ++k) x.at[k] = static_cast<unsigned char>(k < 16 ? 4 * k + c : 64 + 4 * (k - 16) + c);
        return x;
    }
    static ByteTable cut(const std::uint8_t* t, int c) {
        static constexpr Indices kChannel[4] = {channel_indices(0), channel_indices(1), channel_indices(2),
                                                channel_indices(3)};
        const __m512i pick = indices(kChannel[c]);
        __m512i q[4];
        for (int part = 0; part < 4; ++part) {
            const std::uint8_t* at = t + 256 * part;  // entries 64 * part ...
            const __m512i a = _mm512_permutex2var_epi8(get64(at), pick, get64(at + 64));
            const __m512i b = _mm512_permutex2var_epi8(get64(at + 128), pick, get64(at + 192));
            // a holds byte c of entries 64 * part + 0-31 and b holds it for + 32-63. Putting b's
            // low half over a's upper half makes one 64-entry plane. For example entry 70, c = 2
            // is k = 6 of a in part 1, at index 26, byte 256 + 26 = 4 * 70 + 2.
            q[part] = _mm512_inserti64x4(a, _mm512_castsi512_si256(b), 1);
        }
        return ByteTable(q[0], q[1], q[2], q[3]);
    }
    explicit WordTable(const std::uint32_t* table)
        : plane{cut(reinterpret_cast<const std::uint8_t*>(table), 0),
                cut(reinterpret_cast<const std::uint8_t*>(table), 1),
                cut(reinterpret_cast<const std::uint8_t*>(table), 2),
                cut(reinterpret_cast<const std::uint8_t*>(table), 3)} {}

    // The 32-bit entries of 64 indices, 16 to a vector in index order.
    void operator()(__m512i v, __m512i out[4]) const {
        // b0..b3 hold bytes 0-3 of the 64 looked-up entries. The byte and then word unpacks
        // rebuild the 32-bit entries within each 128-bit lane.
        const __m512i b0 = plane[0](v), b1 = plane[1](v), b2 = plane[2](v), b3 = plane[3](v);
        const __m512i lo01 = _mm512_unpacklo_epi8(b0, b1), hi01 = _mm512_unpackhi_epi8(b0, b1);
        const __m512i lo23 = _mm512_unpacklo_epi8(b2, b3), hi23 = _mm512_unpackhi_epi8(b2, b3);
        // Lane L of w0..w3: entries 16L + 0-3, 4-7, 8-11, 12-15.
        const __m512i w0 = _mm512_unpacklo_epi16(lo01, lo23), w1 = _mm512_unpackhi_epi16(lo01, lo23);
        const __m512i w2 = _mm512_unpacklo_epi16(hi01, hi23), w3 = _mm512_unpackhi_epi16(hi01, hi23);
        // t0 is lanes 0 and 1 of w0 and then of w1, which is entries 0-3, 16-19, 4-7, 20-23. t1
        // does the same for w2 and w3, entries 8-11, 24-27, 12-15, 28-31. t2 and t3 do the same
        // with lanes 2 and 3.
        const __m512i t0 = _mm512_shuffle_i64x2(w0, w1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512i t1 = _mm512_shuffle_i64x2(w2, w3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m512i t2 = _mm512_shuffle_i64x2(w0, w1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m512i t3 = _mm512_shuffle_i64x2(w2, w3, _MM_SHUFFLE(3, 2, 3, 2));
        // The even lanes of t0 and then t1 give entries 0-15, and the odd lanes give 16-31, so
        // out[k] holds entries 16k to 16k + 15.
        out[0] = _mm512_shuffle_i64x2(t0, t1, _MM_SHUFFLE(2, 0, 2, 0));
        out[1] = _mm512_shuffle_i64x2(t0, t1, _MM_SHUFFLE(3, 1, 3, 1));
        out[2] = _mm512_shuffle_i64x2(t2, t3, _MM_SHUFFLE(2, 0, 2, 0));
        out[3] = _mm512_shuffle_i64x2(t2, t3, _MM_SHUFFLE(3, 1, 3, 1));
    }
};

void lookup8_to32(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, const std::uint32_t* table,
                  bool stream) {
    // A shorter row has no full 64-index block, so it goes to the AVX-512 kernel, and the
    // sixteen-register table is built only for longer rows.
    if (n < 64) {
        avx512::lookup8_to32(dst, src, n, table, stream);
        return;
    }
    const WordTable t(table);
    auto body = [&t](auto st, std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        std::size_t i = 0;
        for (; count - i >= 64; i += 64) {
            __m512i out[4];
            t(get64(s + i), out);
            // One 64-index step writes 256 dst bytes as four 64-byte stores.
            for (int k = 0; k < 4; ++k) put(st, d + 4 * i + 64 * k, out[k]);
        }
        return i;
    };
    auto rest = [&t](std::uint8_t* d, const std::uint8_t* s, std::size_t count) {
        if (!count) return;
        __m512i out[4];
        // Lanes past count load as index 0 and are looked up but never stored. Each of the four
        // stores runs only while pixels remain in its 16, and first_words clamps at 16.
        t(_mm512_maskz_loadu_epi8(first_bytes(count), s), out);
        for (int k = 0; k < 4 && count > 16 * static_cast<std::size_t>(k); ++k)
            _mm512_mask_storeu_epi32(d + 64 * k, first_words(count - 16 * static_cast<std::size_t>(k)), out[k]);
    };
    run_row(dst, src, n, 4, 1, 64, stream, body, rest, fence);
}

// ---- 5-6-5 -> 24 ------------------------------------------------------------------

// 32 pixels to 96 bytes (see rgb565_row).
inline void rgb565_32(__m512i w, __m512i& out0, __m512i& out1) {
    __m512i bg, r;
    rgb565_words(w, bg, r);
    const __m512i first = _mm512_unpacklo_epi16(bg, r), second = _mm512_unpackhi_epi16(bg, r);
    // In each lane, first holds pixels 8k..8k+3 as B, G, R, 0 words and second holds 8k+4..8k+7,
    // the layout pack_indices is built for. The two permutes drop the zero bytes, leaving 96
    // packed bytes.
    out0 = _mm512_permutex2var_epi8(first, indices(kPack0), second);
    out1 = _mm512_permutex2var_epi8(first, indices(kPack1), second);
}

void rgb565_to_bgr24(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, bool stream) {
    rgb565_row(dst, src, n, stream, [](__m512i w, __m512i& out0, __m512i& out1) { rgb565_32(w, out0, out1); });
}

}  // namespace bmpk::rows::avx512vbmi
