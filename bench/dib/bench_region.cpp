// Region copy, sub-images and 16-to-24 conversion, each beside a plain memcpy
// of the same output bytes in the same run; at 4096 x 4096, 640 x 480 and
// 64 x 64.
//
// Each operation that makes a new image allocates its blocks afresh, so its
// baselines allocate a block of the same size too: "FreshHeap" from the C
// heap (a fresh block as it comes, 4 KiB pages faulted in one by one), and
// "FreshBlock" from DibAlloc (huge pages for large blocks on Linux).
// "Warm" copies into memory already touched, the floor for BitBlt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DibRowKernels.h"
#include "Dibdll.h"

namespace {

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t stride_of(int bitCount, std::int64_t width) { return (std::uint64_t(bitCount / 8) * width + 3) & ~3ull; }

// A w x h image of the given depth, pixels filled with a pattern.
void make_image(CDib& dib, int bitCount, std::int32_t w, std::int32_t h, std::uint32_t compression = 0) {
    const DWORD headerSize = compression == 3 ? 52 : 40;
    unsigned char* hd = DibAlloc(headerSize);
    std::memset(hd, 0, headerSize);
    put32(hd, 40);
    put32(hd + 4, static_cast<std::uint32_t>(w));
    put32(hd + 8, static_cast<std::uint32_t>(h));
    hd[12] = 1;
    hd[14] = static_cast<unsigned char>(bitCount);
    put32(hd + 16, compression);
    if (compression == 3) {
        put32(hd + 40, 0xF800);
        put32(hd + 44, 0x07E0);
        put32(hd + 48, 0x001F);
    }
    const auto size = static_cast<DWORD>(stride_of(bitCount, w) * h);
    unsigned char* bits = DibAlloc(size);
    std::uint32_t x = 12345;
    for (DWORD i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bits[i] = static_cast<unsigned char>(x >> 24);
    }
    dib.AttachDib(hd, bits);
}

std::int32_t W(const benchmark::State& s) { return static_cast<std::int32_t>(s.range(0)); }
std::int32_t H(const benchmark::State& s) { return static_cast<std::int32_t>(s.range(1)); }
std::uint64_t out24(const benchmark::State& s) { return stride_of(24, W(s)) * static_cast<std::uint64_t>(H(s)); }

void finish(benchmark::State& state, std::uint64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({4096, 4096})->Args({640, 480})->Args({64, 64})->Unit(benchmark::kMicrosecond);
}

// ---------------------------------------------------------------------------

void BM_Convert16To24(benchmark::State& state) {
    CDib src;
    make_image(src, 16, W(state), H(state), 3);
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.Convert16To24(&dst));
        benchmark::DoNotOptimize(dst.GetBits());
    }
    finish(state, out24(state));
}
BENCHMARK(BM_Convert16To24)->Apply(sizes);

// Hostile-input bound: a 66-byte file can describe a 5-6-5 image of width 0
// and 2^31 - 1 rows. There is nothing to convert, and no row is visited.
void BM_Convert16To24ZeroWidthTallest(benchmark::State& state) {
    CDib src;
    unsigned char* h = DibAlloc(52);
    std::memset(h, 0, 52);
    put32(h, 40);
    put32(h + 8, 0x7FFFFFFF);
    h[12] = 1;
    h[14] = 16;
    put32(h + 16, 3);
    put32(h + 40, 0xF800);
    put32(h + 44, 0x07E0);
    put32(h + 48, 0x001F);
    src.AttachDib(h, DibAlloc(0));
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.Convert16To24(&dst));
        benchmark::DoNotOptimize(dst.GetBits());
    }
}
BENCHMARK(BM_Convert16To24ZeroWidthTallest)->Unit(benchmark::kMicrosecond);

void BM_CreateSubDib(benchmark::State& state) {
    CDib src;
    make_image(src, 24, W(state), H(state));
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.CreateSubDib(&dst, RECT{0, 0, W(state), H(state)}));
        benchmark::DoNotOptimize(dst.GetBits());
    }
    finish(state, out24(state));
}
BENCHMARK(BM_CreateSubDib)->Apply(sizes);

void BM_BitBlt(benchmark::State& state) {
    CDib src, dst;
    make_image(src, 24, W(state), H(state));
    make_image(dst, 24, W(state), H(state));
    for (auto _ : state) {
        benchmark::DoNotOptimize(dst.BitBlt(&src, POINT{0, 0}, POINT{0, 0}, SIZE{W(state), H(state)}, 0));
        benchmark::ClobberMemory();
    }
    finish(state, out24(state));
}
BENCHMARK(BM_BitBlt)->Apply(sizes);

// The baselines: the 24-bit output of all three.
void BM_Memcpy_FreshHeap(benchmark::State& state) {
    const std::uint64_t size = out24(state);
    std::vector<unsigned char> from(size, 0x5A);
    for (auto _ : state) {
        auto* to = static_cast<unsigned char*>(std::malloc(size));
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        std::free(to);
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy_FreshHeap)->Apply(sizes);

void BM_Memcpy_FreshBlock(benchmark::State& state) {
    const std::uint64_t size = out24(state);
    std::vector<unsigned char> from(size, 0x5A);
    for (auto _ : state) {
        unsigned char* to = DibAlloc(static_cast<DWORD>(size));
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
        DibFree(to);
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy_FreshBlock)->Apply(sizes);

void BM_Memcpy_Warm(benchmark::State& state) {
    const std::uint64_t size = out24(state);
    std::vector<unsigned char> from(size, 0x5A), to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy_Warm)->Apply(sizes);

// Convert16To24 of 4096 x 4096 at each kernel level the processor runs.
void BM_Convert16To24_Level(benchmark::State& state) {
    const int before = DibRowKernels();
    if (!DibSelectRowKernels(static_cast<int>(state.range(0)))) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    CDib src;
    make_image(src, 16, 4096, 4096, 3);
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.Convert16To24(&dst));
        benchmark::DoNotOptimize(dst.GetBits());
    }
    DibSelectRowKernels(before);
    finish(state, stride_of(24, 4096) * 4096);
}
BENCHMARK(BM_Convert16To24_Level)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace
