// DecodeImage of 4096 x 4096 files through the loaded plug-in, each beside a
// memcpy of the same output bytes, so the ratio of the two is the measure.
// The files are made at start-up in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "host.h"

namespace {

constexpr std::int32_t kSide = 4096;

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string write_bmp(const std::filesystem::path& dir, const char* name, std::uint16_t bitCount) {
    const std::size_t table = bitCount == 8 ? 1024 : 0;
    const std::size_t stride = (static_cast<std::size_t>(kSide) * bitCount / 8 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> f(54 + table + stride * kSide);
    f[0] = 'B', f[1] = 'M';
    put32(f, 2, static_cast<std::uint32_t>(f.size()));
    put32(f, 10, static_cast<std::uint32_t>(54 + table));
    put32(f, 14, 40);
    put32(f, 18, kSide);
    put32(f, 22, kSide);
    f[26] = 1;
    f[28] = static_cast<std::uint8_t>(bitCount);
    std::uint32_t x = 12345;
    for (std::size_t i = 54; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
}

struct Setup {
    Setup() {
        dir = std::filesystem::temp_directory_path() / ("bmpk-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        rgb24 = write_bmp(dir, "rgb24.bmp", 24);
        pal8 = write_bmp(dir, "pal8.bmp", 8);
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
    std::filesystem::path dir;
    std::string rgb24, pal8;
    refhost::Host host;
};

Setup& setup() {
    static Setup s;
    return s;
}

void decode_into(benchmark::State& state, const std::string& path, std::uint32_t format) {
    refhost::Surface surface(kSide, kSide, format);
    DecodeRequest req{};
    _ICodec* codec = setup().host.codec();
    for (auto _ : state) {
        if (codec->DecodeImage(1, surface.image(), path.c_str(), &req) != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(surface.bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(surface.byte_size()));
}

void copy_of(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

constexpr std::size_t kArgbBytes = std::size_t{kSide} * kSide * 4;
constexpr std::size_t kGrayBytes = std::size_t{kSide} * kSide;

void BM_Decode24ToArgb32(benchmark::State& s) { decode_into(s, setup().rgb24, SURFACE_ARGB32); }
void BM_Memcpy_Argb32(benchmark::State& s) { copy_of(s, kArgbBytes); }
void BM_Decode8ToGray8(benchmark::State& s) { decode_into(s, setup().pal8, SURFACE_8BIT); }
void BM_Memcpy_Gray8(benchmark::State& s) { copy_of(s, kGrayBytes); }
void BM_Decode8ToAlpha32(benchmark::State& s) { decode_into(s, setup().pal8, SURFACE_ARGB32); }

BENCHMARK(BM_Decode24ToArgb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Argb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode8ToGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Gray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode8ToAlpha32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
