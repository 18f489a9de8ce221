// abi_time: CDib's main operations timed through the DIB.dll beside the
// program, with the Windows API and the C runtime only, so that the same
// source builds in either C++ ABI and the two DLLs can be timed side by side
// (scripts/abi-timing.sh).
//
//   abi_time FOLDER [REPETITIONS]    scratch files go to FOLDER; median of
//                                    REPETITIONS runs (default 9)
//
// Prints one line per operation: its name and the median in milliseconds.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "DibRowKernels.h"
#include "Dibdll.h"

namespace {

int g_repetitions = 9;

double now_ms() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return 1000.0 * static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int by_value(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Median milliseconds of the repetitions, after one warm-up run.
template <typename F>
double median_ms(F f) {
    f();
    double t[64];
    const int n = g_repetitions < 64 ? g_repetitions : 64;
    for (int i = 0; i < n; ++i) {
        const double start = now_ms();
        f();
        t[i] = now_ms() - start;
    }
    qsort(t, n, sizeof(double), by_value);
    return t[n / 2];
}

// A picture of pseudo-random pixels in two blocks of the library.
void make_picture(CDib& dib, long w, long h, WORD bitCount, bool masks565) {
    const DWORD table = masks565 ? 12 : bitCount == 8 ? 1024 : 0;
    const DWORD stride = ((static_cast<DWORD>(w) * bitCount / 8) + 3) & ~3u;
    unsigned char* header = DibAlloc(40 + table);
    unsigned char* bits = DibAlloc(stride * static_cast<DWORD>(h));
    memset(header, 0, 40 + table);
    BITMAPINFOHEADER* bi = reinterpret_cast<BITMAPINFOHEADER*>(header);
    bi->biSize = 40;
    bi->biWidth = w;
    bi->biHeight = h;
    bi->biPlanes = 1;
    bi->biBitCount = bitCount;
    bi->biCompression = masks565 ? BI_BITFIELDS : BI_RGB;
    if (masks565) {
        const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        memcpy(header + 40, masks, sizeof masks);
    }
    unsigned x = 12345;
    for (DWORD i = 0; i < stride * static_cast<DWORD>(h); ++i) bits[i] = static_cast<unsigned char>((x = x * 1664525u + 1013904223u) >> 24);
    dib.AttachDib(header, bits);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printf("usage: abi_time FOLDER [REPETITIONS]\n");
        return 2;
    }
    if (argc >= 3) g_repetitions = atoi(argv[2]) > 0 ? atoi(argv[2]) : 9;
    char path24[MAX_PATH], pathOut[MAX_PATH];
    snprintf(path24, sizeof path24, "%s\\abi-time-24.bmp", argv[1]);
    snprintf(pathOut, sizeof pathOut, "%s\\abi-time-out.bmp", argv[1]);

    CDib picture24, picture16;
    make_picture(picture24, 2048, 1536, 24, false);
    make_picture(picture16, 2048, 1536, 16, true);
    if (picture24.SaveDib2File(path24) != 1) {
        printf("cannot write %s\n", path24);
        return 1;
    }
    const double load = median_ms([&] {
        CDib dib;
        dib.LoadFile2Dib(path24);
    });
    const double save = median_ms([&] { picture24.SaveDib2File(pathOut); });
    const RECT cut = {256, 256, 1792, 1280};
    const double sub = median_ms([&] {
        CDib part;
        picture24.CreateSubDib(&part, cut);
    });
    const double to24 = median_ms([&] {
        CDib wide;
        picture16.Convert16To24(&wide);
    });
    // Both builds must run the same kernels for the figures to compare.
    printf("row kernel level %d\n", DibRowKernels());
    printf("load 2048x1536x24 %.3f\n", load);
    printf("save 2048x1536x24 %.3f\n", save);
    printf("subimage 1536x1024x24 %.3f\n", sub);
    printf("to24 2048x1536 %.3f\n", to24);
    DeleteFileA(path24);
    DeleteFileA(pathOut);
    return 0;
}
