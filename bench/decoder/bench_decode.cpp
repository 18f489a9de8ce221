// DecodeImage through the loaded plug-in, each beside a memcpy of the same
// output bytes in the same run, so the ratio of the two is the measure; at
// 4096 x 4096 (bandwidth), 640 x 480 and 64 x 64 (per-call overhead). The
// converters alone at each kernel level, and what mapping a file costs.
// The files are made at start-up in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert.h"
#include "host.h"

namespace {

using bmpk::rows::Variant;

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bottom-up file with pattern bytes everywhere past the header (so an
// 8-bit file has a colourful table, never a gray ramp).
std::vector<std::uint8_t> bmp_bytes(std::int32_t w, std::int32_t h, std::uint16_t bitCount) {
    const std::size_t table = bitCount == 8 ? 1024 : 0;
    const std::size_t stride = (static_cast<std::size_t>(w) * bitCount / 8 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> f(54 + table + stride * static_cast<std::size_t>(h));
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, static_cast<std::uint32_t>(f.size()));
    put32(f, 10, static_cast<std::uint32_t>(54 + table));
    put32(f, 14, 40);
    put32(f, 18, static_cast<std::uint32_t>(w));
    put32(f, 22, static_cast<std::uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<std::uint8_t>(bitCount);
    std::uint32_t x = 12345;
    for (std::size_t i = 54; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return f;
}

struct Setup {
    Setup() {
        dir = std::filesystem::temp_directory_path() / ("bmpk-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        const refhost::AttachStatus status =
            host.attach(std::string(BMPK_PLUGIN_DIR) + "/" + refhost::plugin_file_name());
        if (status != refhost::AttachStatus::Attached) {
            std::fprintf(stderr, "cannot load the plug-in: %s\n", refhost::describe(status));
            std::exit(1);
        }
    }
    ~Setup() {
        host.unload();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The file of that shape, written on first use.
    const std::string& file(std::int32_t w, std::int32_t h, std::uint16_t bitCount) {
        const std::string name = std::to_string(w) + "x" + std::to_string(h) + "-" + std::to_string(bitCount) + ".bmp";
        auto it = files.find(name);
        if (it != files.end()) return it->second;
        const std::vector<std::uint8_t> bytes = bmp_bytes(w, h, bitCount);
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return files.emplace(name, path).first->second;
    }
    std::filesystem::path dir;
    std::map<std::string, std::string> files;
    refhost::Host host;
};

Setup& setup() {
    static Setup s;
    return s;
}

std::int32_t width_of(const benchmark::State& s) { return static_cast<std::int32_t>(s.range(0)); }
std::int32_t height_of(const benchmark::State& s) { return static_cast<std::int32_t>(s.range(1)); }

void decode_into(benchmark::State& state, std::uint16_t bitCount, std::uint32_t format) {
    const std::int32_t w = width_of(state), h = height_of(state);
    const std::string& path = setup().file(w, h, bitCount);
    refhost::Surface surface(w, h, format);
    DecodeRequest req{};
    _ICodec* codec = setup().host.codec();
    for (auto _ : state) {
        if (codec->DecodeImage(1, surface.image(), path.c_str(), &req) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(surface.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(surface.byte_size()));
}

// The baseline copies between buffers of the same kind as the host's
// surfaces (huge pages where large), so that both sides pay the same for
// their memory.
void copy_of(benchmark::State& state, std::size_t bpp) {
    const std::size_t bytes = static_cast<std::size_t>(width_of(state)) * static_cast<std::size_t>(height_of(state)) * bpp;
    refhost::GuardedBuffer from(bytes), to(bytes);
    std::memset(from.data(), 1, bytes);
    std::memset(to.data(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The same copy between two heap vectors, as the baseline was first defined:
// ordinary 4 KiB pages on both sides.
void copy_on_heap(benchmark::State& state, std::size_t bpp) {
    const std::size_t bytes = static_cast<std::size_t>(width_of(state)) * static_cast<std::size_t>(height_of(state)) * bpp;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_Decode24ToArgb32(benchmark::State& s) { decode_into(s, 24, SURFACE_ARGB32); }
void BM_Decode8ToGray8(benchmark::State& s) { decode_into(s, 8, SURFACE_8BIT); }
void BM_Decode8ToAlpha32(benchmark::State& s) { decode_into(s, 8, SURFACE_ARGB32); }
void BM_Memcpy_Argb32(benchmark::State& s) { copy_of(s, 4); }
void BM_Memcpy_Gray8(benchmark::State& s) { copy_of(s, 1); }
void BM_MemcpyHeap_Argb32(benchmark::State& s) { copy_on_heap(s, 4); }
void BM_MemcpyHeap_Gray8(benchmark::State& s) { copy_on_heap(s, 1); }

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({4096, 4096})->Args({640, 480})->Args({64, 64})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Decode24ToArgb32)->Apply(sizes);
BENCHMARK(BM_Memcpy_Argb32)->Apply(sizes);
BENCHMARK(BM_Decode8ToGray8)->Apply(sizes);
BENCHMARK(BM_Memcpy_Gray8)->Apply(sizes);
BENCHMARK(BM_MemcpyHeap_Argb32)->Apply(sizes);
BENCHMARK(BM_MemcpyHeap_Gray8)->Apply(sizes);
BENCHMARK(BM_Decode8ToAlpha32)->Apply(sizes);

// ---- the converters alone, at every level the processor runs ----------------------

// ConvertRows of a whole 4096 x 4096 picture held in memory (no file, no host),
// level range(0).
void convert_at_level(benchmark::State& state, std::uint16_t bitCount, std::uint32_t format) {
    const auto level = static_cast<Variant>(state.range(0));
    if (!bmpdec::select_row_converters(level)) {
        state.SkipWithError("this processor cannot run the level");
        return;
    }
    state.SetLabel(bmpk::rows::variant_name(level));
    const std::vector<std::uint8_t> file = bmp_bytes(4096, 4096, bitCount);
    const std::uint8_t* header = file.data() + 14;
    const std::uint8_t* rows = file.data() + 54 + (bitCount == 8 ? 1024 : 0);
    refhost::Surface surface(4096, 4096, format);
    for (auto _ : state) {
        bmpdec::ConvertRows(header, surface.bits(), rows, 0, 0, 4096, 4096, 0, 0, surface.pitch(), format,
                            file.size() - 14);
        benchmark::ClobberMemory();
    }
    bmpdec::select_row_converters(Variant::Scalar);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(surface.byte_size()));
}

void BM_Convert24ToArgb32_Level(benchmark::State& s) { convert_at_level(s, 24, SURFACE_ARGB32); }
void BM_Convert8ToGray8_Level(benchmark::State& s) { convert_at_level(s, 8, SURFACE_8BIT); }
void BM_Convert8ToAlpha32_Level(benchmark::State& s) { convert_at_level(s, 8, SURFACE_ARGB32); }

void levels(benchmark::internal::Benchmark* b) {
    b->DenseRange(0, bmpk::rows::kVariantCount - 1)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Convert24ToArgb32_Level)->Apply(levels);
BENCHMARK(BM_Convert8ToGray8_Level)->Apply(levels);
BENCHMARK(BM_Convert8ToAlpha32_Level)->Apply(levels);

// ---- what a decode's mapping of the whole file costs ------------------------------

// Open, Map of the whole 48 MiB file, Unmap and Close through the host's
// file service, without (range 0) or with (range 1) a read of every page.
void BM_MapWholeFile(benchmark::State& state) {
    const std::string& path = setup().file(4096, 4096, 24);
    _IHostFile* files = static_cast<_IHostFile*>(&setup().host.media());
    const bool touch = state.range(0) != 0;
    for (auto _ : state) {
        std::uint32_t handle = 0;
        MappedView* view = nullptr;
        if (files->Open(&handle, path.c_str(), 0) != 0 || files->Map(handle, &view, 0, 0) != 0 || !view) {
            state.SkipWithError("map failed");
            break;
        }
        unsigned sum = 0;
        if (touch)
            for (std::size_t at = 0; at < std::size_t{4096} * 4096 * 3; at += 4096) sum += view->data[at];
        benchmark::DoNotOptimize(sum);
        files->Unmap(handle, view);
        files->Close(handle);
    }
}
BENCHMARK(BM_MapWholeFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
