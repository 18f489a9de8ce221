// Software PaintDIB of a large picture, unscaled and stretched 2x, each beside
// a memcpy of the same number of output bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "posix_DibGdi.h"
#include "Dibdll.h"

namespace {

constexpr int kWidth = 2048;
constexpr int kHeight = 1536;

CDib& picture(int bitCount) {
    static CDib dibs[33];
    CDib& dib = dibs[bitCount];
    if (dib.GetBitmapInfo()) return dib;
    const DWORD table = bitCount == 8 ? 1024 : 0;
    unsigned char* header = DibAlloc(40 + table);
    std::memset(header, 0, 40 + table);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
    put32(0, 40);
    put32(4, kWidth);
    put32(8, kHeight);
    header[12] = 1;
    header[14] = static_cast<unsigned char>(bitCount);
    for (DWORD i = 0; i < table; ++i) header[40 + i] = static_cast<unsigned char>(i * 7);
    const DWORD stride = (static_cast<DWORD>(kWidth) * bitCount / 8 + 3) & ~3u;
    unsigned char* bits = DibAlloc(stride * kHeight);
    for (DWORD i = 0; i < stride * kHeight; ++i) bits[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    dib.AttachDib(header, bits);
    return dib;
}

void paint(benchmark::State& state, int bitCount, int scale) {
    CDib& dib = picture(bitCount);
    HDC dc = DibCreateSurfaceDC(kWidth * scale, kHeight * scale);
    RECT source{0, 0, kWidth, kHeight};
    RECT dest{0, 0, kWidth * scale, kHeight * scale};
    for (auto _ : state) {
        benchmark::DoNotOptimize(dib.PaintDIB(dc, &dest, &source, nullptr));
        benchmark::ClobberMemory();
    }
    const auto bytes = static_cast<std::int64_t>(kWidth) * scale * kHeight * scale * 4;
    state.SetBytesProcessed(state.iterations() * bytes);
    DibDeleteSurfaceDC(dc);
}

void copy_reference(benchmark::State& state, int scale) {
    const auto bytes = static_cast<std::size_t>(kWidth) * scale * kHeight * scale * 4;
    std::vector<unsigned char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_PaintUnscaled24(benchmark::State& s) { paint(s, 24, 1); }
void BM_PaintUnscaled32(benchmark::State& s) { paint(s, 32, 1); }
void BM_PaintUnscaled8(benchmark::State& s) { paint(s, 8, 1); }
void BM_MemcpyUnscaledOutput(benchmark::State& s) { copy_reference(s, 1); }
void BM_PaintStretch2x24(benchmark::State& s) { paint(s, 24, 2); }
void BM_MemcpyStretch2xOutput(benchmark::State& s) { copy_reference(s, 2); }

BENCHMARK(BM_MemcpyUnscaledOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintUnscaled24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintUnscaled32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintUnscaled8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyStretch2xOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintStretch2x24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
