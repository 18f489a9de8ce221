// The module's one choice of kernels.
#include <atomic>

#include "row_kernels_impl.h"

namespace bmpk::rows {

namespace {
// Written at load (or by a test between conversions), read by every conversion.
std::atomic<const Kernels*> g_active{nullptr};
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
    switch (v) {
    case Variant::Scalar: return nullptr;
    case Variant::Sse2: return &kSse2Kernels;
    case Variant::Ssse3: return &kSsse3Kernels;
    case Variant::Avx2: return &kAvx2Kernels;
    case Variant::Avx512: return &kAvx512Kernels;
    case Variant::Avx512Vbmi: return &kAvx512VbmiKernels;
    }
    return nullptr;
}

Variant best_variant() {
    for (int i = kVariantCount - 1; i > 0; --i) {
        const auto v = static_cast<Variant>(i);
        if (cpu_supports(v) && kernels_of(v)) return v;
    }
    return Variant::Scalar;
}

const Kernels* active() { return g_active.load(std::memory_order_relaxed); }

Variant active_variant() {
    const Kernels* k = active();
    return k ? k->variant : Variant::Scalar;
}

bool choose(Variant v) {
    if (!cpu_supports(v)) return false;
    g_active.store(kernels_of(v), std::memory_order_relaxed);
    return true;
}

void choose_best() { choose(best_variant()); }

}  // namespace bmpk::rows
