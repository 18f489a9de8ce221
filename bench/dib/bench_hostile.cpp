// Hostile headers through every operation that allocates or does file work:
// a 40000 x 40000 picture, a width near 2^31 and a height of -2^31, each in
// a file of a few dozen bytes. Every one must be refused in microseconds,
// whatever the header claims.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Dibdll.h"

namespace {

struct Hostile {
    const char* name;
    std::int32_t width, height;
    std::uint16_t bitCount;
    std::uint32_t compression;
};

constexpr Hostile kHostile[] = {
    {"square_40000_16", 40000, 40000, 16, 3},
    {"width_near_2_31_16", INT_MAX - 1, 2, 16, 3},
    {"height_int_min_16", 4, INT_MIN, 16, 3},
};

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string temp_path(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name + "-" + std::to_string(getpid()) + ".bmp";
}

// The file header, a 40-byte header with its three 5-6-5 masks, 64 bytes of pixels.
std::string write_hostile(const Hostile& h) {
    std::vector<std::uint8_t> f(14 + 52 + 64, 0x5A);
    std::fill(f.begin(), f.begin() + 66, 0);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, static_cast<std::uint32_t>(f.size()));
    put32(f, 10, 66);
    put32(f, 14, 40);
    put32(f, 18, static_cast<std::uint32_t>(h.width));
    put32(f, 22, static_cast<std::uint32_t>(h.height));
    f[26] = 1;
    f[28] = static_cast<std::uint8_t>(h.bitCount);
    put32(f, 30, h.compression);
    put32(f, 54, 0xF800);
    put32(f, 58, 0x07E0);
    put32(f, 62, 0x001F);
    const std::string path = temp_path(std::string("bench-hostile-") + h.name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(f.data(), 1, f.size(), out) != f.size()) std::abort();
    std::fclose(out);
    return path;
}

// Load, copy, cut the whole picture out, convert and save: what a program
// does with a file it was sent.
void BM_HostileHeaderEveryOperation(benchmark::State& state) {
    const Hostile& h = kHostile[state.range(0)];
    state.SetLabel(h.name);
    const std::string in = write_hostile(h);
    const std::string out = temp_path("bench-hostile-saved");
    for (auto _ : state) {
        CDib dib;
        if (dib.LoadFile2Dib(in.c_str()) != 1) state.SkipWithError("load failed");
        CDib copy(dib);
        CDib sub, converted;
        RECT all{0, 0, INT_MAX, INT_MAX};
        benchmark::DoNotOptimize(dib.CreateSubDib(&sub, all));
        benchmark::DoNotOptimize(dib.Convert16To24(&converted));
        benchmark::DoNotOptimize(dib.SaveDib2File(out.c_str()));
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
}

}  // namespace

BENCHMARK(BM_HostileHeaderEveryOperation)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
