// Region copy, sub-images and 16-to-24 conversion of large images, each
// beside a plain memcpy of the same output bytes in the same run.
//
// Each operation that makes a new image allocates its blocks afresh, so its
// baseline "memcpy_fresh" allocates a block of the same size too; "memcpy_warm"
// copies into memory already touched, the floor for BitBlt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Dibdll.h"

namespace {

constexpr std::int32_t kSide = 4096;

void put32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t stride_of(int bitCount, std::int32_t width) { return (std::uint64_t(bitCount / 8) * width + 3) & ~3ull; }

// A kSide x kSide image of the given depth, pixels filled with a pattern.
void make_image(CDib& dib, int bitCount, std::uint32_t compression = 0) {
    const DWORD headerSize = compression == 3 ? 52 : 40;
    unsigned char* h = DibAlloc(headerSize);
    std::memset(h, 0, headerSize);
    put32(h, 40);
    put32(h + 4, kSide);
    put32(h + 8, kSide);
    h[12] = 1;
    h[14] = static_cast<unsigned char>(bitCount);
    put32(h + 16, compression);
    if (compression == 3) {
        put32(h + 40, 0xF800);
        put32(h + 44, 0x07E0);
        put32(h + 48, 0x001F);
    }
    const auto size = static_cast<DWORD>(stride_of(bitCount, kSide) * kSide);
    unsigned char* bits = DibAlloc(size);
    std::uint32_t x = 12345;
    for (DWORD i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bits[i] = static_cast<unsigned char>(x >> 24);
    }
    dib.AttachDib(h, bits);
}

void finish(benchmark::State& state, std::uint64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// ---------------------------------------------------------------------------

void BM_Convert16To24(benchmark::State& state) {
    CDib src;
    make_image(src, 16, 3);
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.Convert16To24(&dst));
        benchmark::DoNotOptimize(dst.GetBits());
    }
    finish(state, stride_of(24, kSide) * kSide);
}
BENCHMARK(BM_Convert16To24)->Unit(benchmark::kMillisecond);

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
    make_image(src, 24);
    for (auto _ : state) {
        CDib dst;
        benchmark::DoNotOptimize(src.CreateSubDib(&dst, RECT{0, 0, kSide, kSide}));
        benchmark::DoNotOptimize(dst.GetBits());
    }
    finish(state, stride_of(24, kSide) * kSide);
}
BENCHMARK(BM_CreateSubDib)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
    CDib src, dst;
    make_image(src, 24);
    make_image(dst, 24);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dst.BitBlt(&src, POINT{0, 0}, POINT{0, 0}, SIZE{kSide, kSide}, 0));
        benchmark::ClobberMemory();
    }
    finish(state, stride_of(24, kSide) * kSide);
}
BENCHMARK(BM_BitBlt)->Unit(benchmark::kMillisecond);

// The baselines: the 24-bit output of all three, 48 MiB.
void BM_Memcpy_Fresh(benchmark::State& state) {
    const std::uint64_t size = stride_of(24, kSide) * kSide;
    std::vector<unsigned char> from(size, 0x5A);
    for (auto _ : state) {
        unsigned char* to = DibAlloc(static_cast<DWORD>(size));
        std::memcpy(to, from.data(), size);
        benchmark::DoNotOptimize(to);
        DibFree(to);
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy_Fresh)->Unit(benchmark::kMillisecond);

void BM_Memcpy_Warm(benchmark::State& state) {
    const std::uint64_t size = stride_of(24, kSide) * kSide;
    std::vector<unsigned char> from(size, 0x5A), to(size, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    finish(state, size);
}
BENCHMARK(BM_Memcpy_Warm)->Unit(benchmark::kMillisecond);

}  // namespace
