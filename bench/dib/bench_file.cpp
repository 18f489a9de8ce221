// Loading and saving a large .bmp with CDib, beside the plain system calls
// that move the same bytes: read() into fresh memory, and write().
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dibdll.h"

namespace {

// Side of the square test picture in pixels; a 24-bit row of 4096 × 3 = 12288 bytes needs no
// padding, so the pixel data is exactly 4096 × 4096 × 3 bytes.
constexpr int kSide = 4096;

// Puts the file in TMPDIR, or /tmp when that is unset, with the process id in the name so that
// runs at the same time never share a file.
std::string temp_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/" + name + "-" + std::to_string(getpid()) + ".bmp";
}

// Stores v little-endian, low byte first, at offset at; the caller must already have sized b to
// hold four bytes there.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 4096 x 4096 24-bit file, written once per process.
const std::string& big_file() {
    // The static local runs the lambda only once, on the first call, so every benchmark reads the
    // same file; offsets 2 and 10 hold the file size and pixel offset, the 40-byte header starts
    // at 14 (width, height, planes at 26, bit count at 28), and compression stays 0 from the zero
    // fill.
    static const std::string path = [] {
        const std::size_t bits = std::size_t{kSide} * kSide * 3;
        std::vector<std::uint8_t> f(54 + bits);
        f[0] = 'B';
        f[1] = 'M';
        put32(f, 2, static_cast<std::uint32_t>(f.size()));
        put32(f, 10, 54);
        put32(f, 14, 40);
        put32(f, 18, kSide);
        put32(f, 22, kSide);
        f[26] = 1;
        f[28] = 24;
        for (std::size_t i = 54; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>(i * 31);
        const std::string p = temp_path("bench-big");
        // Failing to create or fully write the file aborts the process, since none of the
        // benchmarks can run without it.
        const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, f.data(), f.size()) != static_cast<ssize_t>(f.size())) std::abort();
        ::close(fd);
        return p;
    }();
    return path;
}

void BM_LoadFile2Dib(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) {
        CDib dib;
        if (dib.LoadFile2Dib(path.c_str()) != 1) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(dib.GetBits());
    }
    // Counts the whole file, 54 + 50331648 = 50331702 bytes, per iteration, the same figure the
    // read and write baselines use so that their rates compare.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + std::size_t{kSide} * kSide * 3));
}

void BM_ReadIntoFreshMemory(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const off_t length = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
        // read may return fewer bytes than asked, so the loop carries on from the offset reached;
        // it stops at end of file or on error (n <= 0).
        for (off_t done = 0; done < length;) {
            const ssize_t n = ::read(fd, buffer + done, static_cast<std::size_t>(length - done));
            if (n <= 0) break;
            done += n;
        }
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + std::size_t{kSide} * kSide * 3));
}

// The same read into a fresh DibAlloc block (huge pages for large blocks on Linux).
void BM_ReadIntoFreshBlock(benchmark::State& state) {
    const std::string& path = big_file();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        const off_t length = ::lseek(fd, 0, SEEK_END);
        ::lseek(fd, 0, SEEK_SET);
        // Same loop as above, only the memory comes from DibAlloc and goes back through DibFree,
        // so the gap between the two runs shows what the allocator costs.
        unsigned char* buffer = DibAlloc(static_cast<DWORD>(length));
        for (off_t done = 0; done < length;) {
            const ssize_t n = ::read(fd, buffer + done, static_cast<std::size_t>(length - done));
            if (n <= 0) break;
            done += n;
        }
        benchmark::DoNotOptimize(buffer);
        DibFree(buffer);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + std::size_t{kSide} * kSide * 3));
}

void BM_SaveDib2File(benchmark::State& state) {
    CDib dib;
    // The picture is loaded once, outside the timed loop; only the save is measured, and it
    // overwrites the same output file each time.
    if (dib.LoadFile2Dib(big_file().c_str()) != 1) state.SkipWithError("load failed");
    const std::string out = temp_path("bench-save");
    for (auto _ : state) {
        if (dib.SaveDib2File(out.c_str()) != 1) state.SkipWithError("save failed");
    }
    ::unlink(out.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + std::size_t{kSide} * kSide * 3));
}

void BM_WriteSameBytes(benchmark::State& state) {
    CDib dib;
    if (dib.LoadFile2Dib(big_file().c_str()) != 1) state.SkipWithError("load failed");
    const std::string out = temp_path("bench-write");
    // Only the signature is set; the other twelve bytes of the file header stay zero.
    unsigned char fileHeader[14] = {'B', 'M'};
    for (auto _ : state) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = ::write(fd, fileHeader, 14) == 14 &&
                  ::write(fd, dib.GetBitmapInfo(), 40) == 40;
        // The pixel data written is as many bytes as DibSize reports for the bits block, looping
        // over short writes; a write that returns 0 or less ends the loop and marks the run as
        // failed.
        const std::size_t n = DibSize(dib.GetBits());
        for (std::size_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, dib.GetBits() + done, n - done);
            ok = w > 0;
            done += ok ? static_cast<std::size_t>(w) : 0;
        }
        ::close(fd);
        if (!ok) state.SkipWithError("write failed");
    }
    ::unlink(out.c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(54 + std::size_t{kSide} * kSide * 3));
}

// Hostile-input bound: a header that describes 2 GiB of rows over a bits
// block of 64 bytes saves only what the blocks hold.
void BM_SaveHugeHeaderTinyBlock(benchmark::State& state) {
    std::vector<std::uint8_t> header(40, 0);
    put32(header, 0, 40);
    // Width 0x7FFF is 32767 pixels; at 3 bytes each a row is 98301 bytes, padded to 98304, and
    // 21845 such rows make 2147450880 bytes.
    put32(header, 4, 0x7FFF);
    put32(header, 8, 21845);  // 98304 bytes a row: just under 2^31 in all
    header[12] = 1;
    header[14] = 24;
    unsigned char* h = DibAlloc(40);
    std::memcpy(h, header.data(), 40);
    unsigned char* bits = DibAlloc(64);
    std::memset(bits, 0x5A, 64);
    CDib dib;
    dib.AttachDib(h, bits);
    const std::string out = temp_path("bench-hostile");
    for (auto _ : state) {
        if (dib.SaveDib2File(out.c_str()) != 1) state.SkipWithError("save failed");
    }
    ::unlink(out.c_str());
}

// Whole-file loads and saves are reported in milliseconds, the hostile save in microseconds.
BENCHMARK(BM_LoadFile2Dib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoFreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoFreshBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDib2File)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHugeHeaderTinyBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

