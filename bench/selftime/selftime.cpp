// selftime: the main operations timed with std::chrono, each beside a memcpy
// (or a read) of the same output bytes in the same run, printed as ratios.
// It needs no benchmark library, so the Windows build runs it under Wine and
// its ratios can be set beside the native ones.
//
//   selftime [REPETITIONS]        median of REPETITIONS runs (default 7)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DibRowKernels.h"
#include "Dibdll.h"
#include "convert.h"
#include "host.h"
#include "row_kernels.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Repetition count read by every median_ms call; main sets it from argv[1] before any timing, and
// the clamp to at least 1 there keeps the sample vector from ever being empty.
int g_repetitions = 7;

// Median milliseconds of the repetitions, after one warm-up run.
double median_ms(const std::function<void()>& f) {
    // The warm-up run is not recorded, so first-touch costs such as page faults and cold caches
    // stay out of the samples.
    f();
    std::vector<double> t;
    for (int i = 0; i < g_repetitions; ++i) {
        const auto start = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    // With the default 7 runs this is t[3], the fourth smallest; with an even count it takes the
    // upper of the middle two, so 4 runs give t[2].
    return t[t.size() / 2];
}

// Writes v little-endian at byte offset at, the byte order of the BMP header fields.
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Builds a whole BMP file in memory: a 14-byte file header, a 40-byte info header, a colour table
// (1024 bytes for 8-bit, 12 mask bytes for 5-6-5, none otherwise), then rows padded to 4 bytes.
// For example, 640 wide at 24 bits gives a stride of (1920 + 3) & ~3 = 1920, and 641 wide at 8
// bits gives 644.
std::vector<std::uint8_t> bmp_bytes(std::int32_t w, std::int32_t h, std::uint16_t bitCount, bool masks565 = false) {
    const std::size_t table = bitCount == 8 ? 1024 : masks565 ? 12 : 0;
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
    // The pattern fills everything from offset 54 on, colour table included, so the masks below
    // must be written after it or they would be overwritten.
    for (std::size_t i = 54; i < f.size(); ++i) f[i] = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    if (masks565) {
        // Compression 3 marks the bit-field masks that follow the info header at 54, 58 and 62.
        put32(f, 30, 3);
        put32(f, 54, 0xF800);
        put32(f, 58, 0x07E0);
        put32(f, 62, 0x001F);
    }
    return f;
}

std::string write_file(const fs::path& dir, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (dir / name).string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A fresh block from the C heap, every byte written: what "a new block" costs.
double memcpy_fresh_ms(std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 0x5A);
    return median_ms([&] {
        // The malloc and free are inside the timed lambda, so the block's allocation and its
        // first-touch page faults count in the baseline.
        auto* to = static_cast<std::uint8_t*>(std::malloc(bytes));
        std::memcpy(to, from.data(), bytes);
        // Reading one byte of the copy through a volatile keeps the memcpy from being discarded as
        // unused.
        volatile std::uint8_t sink = to[bytes / 2];
        (void)sink;
        std::free(to);
    });
}

// Between buffers of the same kind as the host's surfaces.
double memcpy_warm_ms(std::size_t bytes) {
    refhost::GuardedBuffer from(bytes), to(bytes);
    // Both buffers are written once before timing, so their pages are already present and only the
    // copy itself is measured.
    std::memset(from.data(), 0x5A, bytes);
    std::memset(to.data(), 1, bytes);
    return median_ms([&] {
        std::memcpy(to.data(), from.data(), bytes);
        volatile std::uint8_t sink = to.data()[bytes / 2];
        (void)sink;
    });
}

void row(const char* what, int w, int h, double ms, const char* baseline, double baseMs) {
    // The ratio is ms over baseMs; 12.0 ms against 4.0 ms prints 3.00x.
    std::printf("| %s | %d x %d | %.3f | %s | %.3f | %.2fx |\n", what, w, h, ms, baseline, baseMs, ms / baseMs);
}

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 from atoi, which the clamp raises to 1.
    if (argc > 1) g_repetitions = std::max(1, std::atoi(argv[1]));
    const fs::path dir = fs::temp_directory_path() / ("bmpk-selftime-" + std::to_string(std::rand()));
    fs::create_directories(dir);

    refhost::Host host;
    const refhost::AttachStatus status =
        host.attach((fs::path(argv[0]).parent_path() / refhost::plugin_file_name()).string());
    if (status != refhost::AttachStatus::Attached) {
        std::fprintf(stderr, "selftime: cannot load the plug-in: %s\n", refhost::describe(status));
        return 2;
    }
    // Indexed both by DibRowKernels() and by the level loop over bmpk::rows variants below, so the
    // names follow the level numbers in order.
    static const char* const kLevels[] = {"scalar", "sse2", "ssse3", "avx2", "avx512", "avx512vbmi"};
    std::printf("kernel level: DIB %s, plug-in %s (chosen by CPUID at load); median of %d runs\n\n",
                kLevels[DibRowKernels()], bmpk::rows::variant_name(bmpk::rows::best_variant()), g_repetitions);
    std::printf("| operation | size | ms | baseline | baseline ms | ratio |\n|---|---|---|---|---|---|\n");

    _ICodec* codec = host.codec();
    for (const auto& size : {std::pair<int, int>{4096, 4096}, std::pair<int, int>{640, 480}}) {
        const int w = size.first, h = size.second;
        // Each size rewrites the same three file names, replacing the previous size's files.
        const std::string f24 = write_file(dir, "rgb24.bmp", bmp_bytes(w, h, 24));
        const std::string f8 = write_file(dir, "pal8.bmp", bmp_bytes(w, h, 8));
        const std::string f16 = write_file(dir, "rgb565.bmp", bmp_bytes(w, h, 16, true));
        const std::size_t argb = std::size_t(w) * h * 4, gray = std::size_t(w) * h;
        // bits24 uses the padded 24-bit stride, the size of the output of Convert16To24 and
        // CreateSubDib: 640 x 480 gives 1920 * 480 = 921600 bytes.
        const std::size_t bits24 = ((std::size_t(w) * 3 + 3) & ~std::size_t{3}) * h;

        const double copyArgb = memcpy_warm_ms(argb), copyGray = memcpy_warm_ms(gray);
        DecodeRequest req{};
        auto decode = [&](const std::string& path, std::uint32_t format) {
            // The surface is made outside the timed lambda, so only DecodeImage is timed; a
            // nonzero result aborts rather than printing a time for a failed decode.
            refhost::Surface s(w, h, format);
            return median_ms([&] {
                if (codec->DecodeImage(1, s.image(), path.c_str(), &req) != 0) std::abort();
            });
        };
        row("DecodeImage 24 -> ARGB32", w, h, decode(f24, SURFACE_ARGB32), "memcpy", copyArgb);
        // What the host's mapping of the whole file costs a decode: open, map,
        // a read of every page, unmap, close.
        _IHostFile* files = static_cast<_IHostFile*>(&host.media());
        const std::size_t fileBytes = static_cast<std::size_t>(fs::file_size(f24));
        row("map of the 24-bit file, every page read", w, h, median_ms([&] {
                std::uint32_t handle = 0;
                MappedView* view = nullptr;
                if (files->Open(&handle, f24.c_str(), 0) != 0 || files->Map(handle, &view, 0, 0) != 0 || !view)
                    std::abort();
                unsigned sum = 0;
                // One byte per 4096 touches each page once, forcing every page of the mapping in.
                for (std::size_t at = 0; at < fileBytes; at += 4096) sum += view->data[at];
                volatile unsigned sink = sum;
                (void)sink;
                files->Unmap(handle, view);
                files->Close(handle);
            }),
            "memcpy", copyArgb);
        row("DecodeImage 8 -> gray", w, h, decode(f8, SURFACE_8BIT), "memcpy", copyGray);
        row("DecodeImage 8 -> alpha", w, h, decode(f8, SURFACE_ARGB32), "memcpy", copyArgb);

        const double fresh24 = memcpy_fresh_ms(bits24);
        CDib src16, src24;
        if (!src16.LoadFile2Dib(f16.c_str()) || !src24.LoadFile2Dib(f24.c_str())) return 2;
        row("Convert16To24", w, h, median_ms([&] {
                CDib out;
                if (src16.Convert16To24(&out) != 1) std::abort();
            }),
            "memcpy into a fresh heap block", fresh24);
        row("CreateSubDib whole", w, h, median_ms([&] {
                CDib out;
                if (src24.CreateSubDib(&out, RECT{0, 0, w, h}) != 1) std::abort();
            }),
            "memcpy into a fresh heap block", fresh24);
        // Baseline for LoadFile2Dib: the file read whole into a new heap block, with the open,
        // close and free included in the time.
        const double readFresh = median_ms([&] {
            std::FILE* f = std::fopen(f24.c_str(), "rb");
            const std::size_t n = fs::file_size(f24);
            auto* to = static_cast<std::uint8_t*>(std::malloc(n));
            if (std::fread(to, 1, n, f) != n) std::abort();
            std::fclose(f);
            std::free(to);
        });
        row("LoadFile2Dib", w, h, median_ms([&] {
                CDib d;
                if (d.LoadFile2Dib(f24.c_str()) != 1) std::abort();
            }),
            "read into a fresh heap block", readFresh);
    }

    // What a call costs beside its pixels: a 64 x 64 picture, once with
    // pattern bytes to its end and once with a black top-right pixel, whose
    // zeros cannot show by themselves that the file holds them (Windows then
    // asks the system for the file's length), and GetImageInfo.
    {
        std::vector<std::uint8_t> bytes = bmp_bytes(64, 64, 24);
        const std::string pattern = write_file(dir, "small24.bmp", bytes);
        // Rows are stored bottom-up, and 64 * 3 = 192 bytes needs no padding, so the last three
        // bytes are exactly the top-right pixel.
        bytes[bytes.size() - 1] = bytes[bytes.size() - 2] = bytes[bytes.size() - 3] = 0;
        const std::string blackCorner = write_file(dir, "small24-black-corner.bmp", bytes);
        const double copy = memcpy_warm_ms(std::size_t{64} * 64 * 4);
        refhost::Surface s(64, 64, SURFACE_ARGB32);
        DecodeRequest req{};
        for (const auto& file : {std::pair<const char*, std::string>{"DecodeImage 24 -> ARGB32", pattern},
                                 std::pair<const char*, std::string>{"DecodeImage 24 -> ARGB32, black corner",
                                                                     blackCorner}})
            row(file.first, 64, 64, median_ms([&] {
                    // Each timed run makes 100 calls and the median is divided by 100, lifting a
                    // small call's cost well above the clock's resolution.
                    for (int i = 0; i < 100; ++i)
                        if (codec->DecodeImage(1, s.image(), file.second.c_str(), &req) != 0) std::abort();
                }) / 100,
                "memcpy", copy);
        ImageInfo info{};
        row("GetImageInfo", 64, 64, median_ms([&] {
                for (int i = 0; i < 100; ++i)
                    if (codec->GetImageInfo(1, pattern.c_str(), &info) != 0) std::abort();
            }) / 100,
            "memcpy", copy);
    }

    // The converters alone (linked in, no host, no file), at each level.
    std::printf("\n| ConvertRows, 4096 x 4096, ratio to memcpy | level | ms | ratio |\n|---|---|---|---|\n");
    // The warm baselines for this table are sized for the 4096 x 4096 surfaces: 4 bytes per pixel
    // for ARGB, 1 for gray.
    const double copyArgb = memcpy_warm_ms(std::size_t{4096} * 4096 * 4);
    const double copyGray = memcpy_warm_ms(std::size_t{4096} * 4096);
    for (const auto& pair : {std::pair<std::uint16_t, std::uint32_t>{24, SURFACE_ARGB32},
                             std::pair<std::uint16_t, std::uint32_t>{8, SURFACE_8BIT},
                             std::pair<std::uint16_t, std::uint32_t>{8, SURFACE_ARGB32}}) {
        const std::vector<std::uint8_t> file = bmp_bytes(4096, 4096, pair.first);
        refhost::Surface surface(4096, 4096, pair.second);
        const char* name = pair.first == 24 ? "24 -> ARGB32" : pair.second == SURFACE_8BIT ? "8 -> gray" : "8 -> alpha";
        for (int level = 0; level < bmpk::rows::kVariantCount; ++level) {
            // Levels this processor cannot run are skipped, so the table lists only the runnable
            // ones.
            if (!bmpdec::select_row_converters(static_cast<bmpk::rows::Variant>(level))) continue;
            const double ms = median_ms([&] {
                // The source starts at the info header (offset 14); the rows start at 54, plus the
                // 1024-byte colour table for 8-bit files; the last argument counts the bytes from
                // the info header to the end of the file.
                bmpdec::ConvertRows(file.data() + 14, surface.bits(), file.data() + 54 + (pair.first == 8 ? 1024 : 0),
                                    0, 0, 4096, 4096, 0, 0, surface.pitch(), pair.second, file.size() - 14);
            });
            std::printf("| %s | %s | %.3f | %.2fx |\n", name, kLevels[level], ms,
                        ms / (pair.second == SURFACE_8BIT ? copyGray : copyArgb));
        }
    }
    host.unload();
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing, so the run still
    // ends with 0.
    fs::remove_all(dir, ec);
    return 0;
}
