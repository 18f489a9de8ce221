// Software PaintDIB, unscaled and stretched 2x, each beside a memcpy of the
// same number of output bytes in the same run; at 2048 x 1536, 640 x 480 and
// 64 x 64; and the 24-bit cases at each kernel level the processor runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "DibRowKernels.h"
#include "posix_DibGdi.h"
#include "Dibdll.h"

namespace {

// Builds each (bit count, width, height) picture once and keeps it in a static map for the life of
// the process; operator[] default-constructs an empty CDib on first lookup, and a non-null
// GetBitmapInfo marks one already attached.
CDib& picture(int bitCount, int width, int height) {
    static std::map<std::pair<int, std::pair<int, int>>, CDib> dibs;
    CDib& dib = dibs[{bitCount, {width, height}}];
    if (dib.GetBitmapInfo()) return dib;
    // An 8-bit picture carries a colour table of 256 four-byte entries; the other depths carry
    // none.
    const DWORD table = bitCount == 8 ? 1024 : 0;
    unsigned char* header = DibAlloc(40 + table);
    std::memset(header, 0, 40 + table);
    auto put32 = [&](int at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(height));
    header[12] = 1;
    header[14] = static_cast<unsigned char>(bitCount);
    // Table bytes are i × 7 modulo 256, so neighbouring entries differ.
    for (DWORD i = 0; i < table; ++i) header[40 + i] = static_cast<unsigned char>(i * 7);
    // Rows are padded to a multiple of 4 bytes: 64 pixels at 24 bits give 192 bytes, already
    // aligned.
    const DWORD stride = (static_cast<DWORD>(width) * bitCount / 8 + 3) & ~3u;
    unsigned char* bits = DibAlloc(stride * height);
    // Each pixel byte is the top byte of the 32-bit product i × 2654435761, which scatters the
    // values across the whole byte range.
    for (DWORD i = 0; i < stride * height; ++i) bits[i] = static_cast<unsigned char>(i * 2654435761u >> 24);
    dib.AttachDib(header, bits);
    return dib;
}

void paint(benchmark::State& state, int bitCount, int scale) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    CDib& dib = picture(bitCount, w, h);
    // The surface is sized to the output, so with scale 2 the destination rectangle is twice the
    // source each way and PaintDIB is asked to stretch.
    HDC dc = DibCreateSurfaceDC(w * scale, h * scale);
    RECT source{0, 0, w, h};
    RECT dest{0, 0, w * scale, h * scale};
    for (auto _ : state) {
        benchmark::DoNotOptimize(dib.PaintDIB(dc, &dest, &source, nullptr));
        benchmark::ClobberMemory();
    }
    // Bytes counted are output pixels at 4 bytes each; 2048 × 1536 at scale 2 gives 4096 × 3072 ×
    // 4 = 50331648 bytes.
    const auto bytes = static_cast<std::int64_t>(w) * scale * h * scale * 4;
    state.SetBytesProcessed(state.iterations() * bytes);
    DibDeleteSurfaceDC(dc);
}

// Copies the same byte count that paint counts for that size and scale, between two heap vectors,
// so the paint rate can be read against plain memory bandwidth.
void copy_reference(benchmark::State& state, int scale) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) * scale * static_cast<std::size_t>(state.range(1)) * scale * 4;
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

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({2048, 1536})->Args({640, 480})->Args({64, 64})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_MemcpyUnscaledOutput)->Apply(sizes);
BENCHMARK(BM_PaintUnscaled24)->Apply(sizes);
BENCHMARK(BM_PaintUnscaled32)->Apply(sizes);
BENCHMARK(BM_PaintUnscaled8)->Apply(sizes);
BENCHMARK(BM_MemcpyStretch2xOutput)->Apply(sizes);
BENCHMARK(BM_PaintStretch2x24)->Apply(sizes);

// 2048 x 1536 at kernel level range(0).
void at_level(benchmark::State& state, int bitCount, int scale) {
    // The current level is kept and put back at the end, so the benchmarks that follow run with
    // the kernels that were in use before.
    const int before = DibRowKernels();
    // A level the processor cannot run is skipped before any surface is made.
    if (!DibSelectRowKernels(static_cast<int>(state.range(0)))) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    CDib& dib = picture(bitCount, 2048, 1536);
    HDC dc = DibCreateSurfaceDC(2048 * scale, 1536 * scale);
    RECT source{0, 0, 2048, 1536};
    RECT dest{0, 0, 2048 * scale, 1536 * scale};
    for (auto _ : state) {
        benchmark::DoNotOptimize(dib.PaintDIB(dc, &dest, &source, nullptr));
        benchmark::ClobberMemory();
    }
    DibDeleteSurfaceDC(dc);
    DibSelectRowKernels(before);
}
void BM_PaintUnscaled24_Level(benchmark::State& s) { at_level(s, 24, 1); }
void BM_PaintUnscaled8_Level(benchmark::State& s) { at_level(s, 8, 1); }
void BM_PaintStretch2x24_Level(benchmark::State& s) { at_level(s, 24, 2); }
// DenseRange(0, 5) runs levels 0 to 5, one run per level.
BENCHMARK(BM_PaintUnscaled24_Level)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintUnscaled8_Level)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintStretch2x24_Level)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
