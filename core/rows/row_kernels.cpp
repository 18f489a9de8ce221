// The module's one choice of kernels.
#include <atomic>

#include "row_kernels_impl.h"

namespace bmpk::rows {

namespace {

// Each level starts from the one below it and sets, by name, the kernels it
// does better; the plain loops of the scalar level are the start of all.
constexpr Kernels level(Variant v, Kernels below) {
    below.variant = v;
    return below;
}

constexpr Kernels kScalar = scalar_kernels();

constexpr Kernels kSse2 = [] {
    Kernels k = level(Variant::Sse2, kScalar);
    k.bgr24_to_bgrx32 = sse2::bgr24_to_bgrx32;
    k.lookup8 = sse2::lookup8;
    k.lookup8_to32 = sse2::lookup8_to32;
    k.rgb565_to_bgr24 = sse2::rgb565_to_bgr24;
    k.gather32 = sse2::gather32;
    k.copy = sse2::copy;
    return k;
}();

// The 16-entry shuffles of SSSE3 look a 256-entry table up more slowly than
// plain loads do, so its byte lookups are those of SSE2.
constexpr Kernels kSsse3 = [] {
    Kernels k = level(Variant::Ssse3, kSse2);
    k.bgr24_to_bgrx32 = ssse3::bgr24_to_bgrx32;
    k.rgb565_to_bgr24 = ssse3::rgb565_to_bgr24;
    return k;
}();

constexpr Kernels kAvx2 = [] {
    Kernels k = level(Variant::Avx2, kSsse3);
    k.bgr24_to_bgrx32 = avx2::bgr24_to_bgrx32;
    k.lookup8 = avx2::lookup8;
    k.lookup8_alpha32 = avx2::lookup8_alpha32;
    k.lookup8_to32 = avx2::lookup8_to32;
    k.rgb565_to_bgr24 = avx2::rgb565_to_bgr24;
    k.gather32 = avx2::gather32;
    k.copy = avx2::copy;
    return k;
}();

constexpr Kernels kAvx512 = [] {
    Kernels k = level(Variant::Avx512, kAvx2);
    k.bgr24_to_bgrx32 = avx512::bgr24_to_bgrx32;
    k.lookup8 = avx512::lookup8;
    k.lookup8_alpha32 = avx512::lookup8_alpha32;
    k.lookup8_to32 = avx512::lookup8_to32;
    k.rgb565_to_bgr24 = avx512::rgb565_to_bgr24;
    k.gather32 = avx512::gather32;
    k.copy = avx512::copy;
    return k;
}();

constexpr Kernels kAvx512Vbmi = [] {
    Kernels k = level(Variant::Avx512Vbmi, kAvx512);
    k.bgr24_to_bgrx32 = avx512vbmi::bgr24_to_bgrx32;
    k.lookup8 = avx512vbmi::lookup8;
    k.lookup8_alpha32 = avx512vbmi::lookup8_alpha32;
    k.lookup8_to32 = avx512vbmi::lookup8_to32;
    k.rgb565_to_bgr24 = avx512vbmi::rgb565_to_bgr24;
    return k;
}();

// Indexed by Variant.
constexpr const Kernels* kLevels[kVariantCount] = {&kScalar, &kSse2, &kSsse3, &kAvx2, &kAvx512, &kAvx512Vbmi};
// The other levels start from this one, so none has an empty field.
static_assert(complete(kScalar), "the scalar level sets every kernel");

// Written at load (or by a test between conversions), read by every conversion.
std::atomic<const Kernels*> g_active{&kScalar};

}  // namespace

const char* variant_name(Variant v) {
    switch (v) {
    case Variant::Scalar: return "scalar";
    case Variant::Sse2: return "sse2";
    case Variant::Ssse3: return "ssse3";
    case Variant::Avx2: return "avx2";
    case Variant::Avx512: return "avx512";
    case Variant::Avx512Vbmi: return "avx512vbmi";
    }
    return "?";
}

const Kernels* kernels_of(Variant v) {
    const auto i = static_cast<unsigned>(v);
    return i < static_cast<unsigned>(kVariantCount) ? kLevels[i] : &kScalar;
}

Variant best_variant() {
    for (int i = kVariantCount - 1; i > 0; --i) {
        const auto v = static_cast<Variant>(i);
        if (cpu_supports(v)) return v;
    }
    return Variant::Scalar;
}

const Kernels* active() { return g_active.load(std::memory_order_relaxed); }

Variant active_variant() { return active()->variant; }

bool choose(Variant v) {
    if (!cpu_supports(v)) return false;
    g_active.store(kernels_of(v), std::memory_order_relaxed);
    return true;
}

void choose_best() { choose(best_variant()); }

}  // namespace bmpk::rows
