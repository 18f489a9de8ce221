// What an x86 processor offers, asked with CPUID. A level counts only when
// the operating system also saves its registers on a task switch (XGETBV).
#include <cpuid.h>

#include "row_kernels.h"

namespace bmpk::rows {

namespace {

struct Features {
    bool sse2 = false, ssse3 = false, avx2 = false, avx512 = false, vbmi = false;
};

// XCR0: which register states the operating system saves.
unsigned long long xcr0() {
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (static_cast<unsigned long long>(hi) << 32) | lo;
}

Features detect() {
    Features f;
    unsigned a, b, c, d;
    // Zero also when the processor has no CPUID at all.
    const unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf < 1 || !__get_cpuid(1, &a, &b, &c, &d)) return f;
    f.sse2 = (d >> 26) & 1;
    f.ssse3 = f.sse2 && ((c >> 9) & 1);
    const bool osxsave = (c >> 27) & 1;
    const bool avx = (c >> 28) & 1;
    if (maxLeaf < 7 || !osxsave || !avx) return f;
    const unsigned long long xcr = xcr0();
    const bool ymmSaved = (xcr & 0x6) == 0x6;         // SSE and AVX state
    const bool zmmSaved = (xcr & 0xE6) == 0xE6;       // plus opmask and the upper ZMM state
    __cpuid_count(7, 0, a, b, c, d);
    f.avx2 = f.ssse3 && ymmSaved && ((b >> 5) & 1);
    const bool avx512f = (b >> 16) & 1, avx512bw = (b >> 30) & 1, avx512vl = (b >> 31) & 1;
    f.avx512 = f.avx2 && zmmSaved && avx512f && avx512bw && avx512vl;
    f.vbmi = f.avx512 && ((c >> 1) & 1);
    return f;
}

}  // namespace

// Asked afresh each time: it is asked only when a module makes its choice,
// which may be under the system's loader lock, where no lazy static belongs.
bool cpu_supports(Variant v) {
    const Features f = detect();
    switch (v) {
    case Variant::Scalar: return true;
    case Variant::Sse2: return f.sse2;
    case Variant::Ssse3: return f.ssse3;
    case Variant::Avx2: return f.avx2;
    case Variant::Avx512: return f.avx512;
    case Variant::Avx512Vbmi: return f.vbmi;
    }
    return false;
}

}  // namespace bmpk::rows
