// An application of DIB as its callers write them: the public header, the
// import library, the Windows headers and the C runtime, nothing else.
//
//   dib_caller checks               the object's shape, its table, new and
//                                   delete, copies; built against the test
//                                   library with its fault switches, also
//                                   file errors and out of memory caught
//   dib_caller run OUTDIR DIR...    every operation on every .bmp under the
//                                   folders; what each gives is written to
//                                   OUTDIR, to be compared byte for byte with
//                                   the same run of another build
//
// Exit status 0 when every check held, 1 otherwise.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <new>

#include "DibPalette.h"
#include "bmp_files.h"
#include "Dibdll.h"
#if defined(DIB_CALLER_FAULTS)
#include "DibFaults.h"
#endif

#if !defined(DIB_MODULE)
#define DIB_MODULE "DIB.dll"
#endif

namespace {

int g_failures = 0;

void fail(const char* what, const char* detail) {
    ++g_failures;
    printf("FAIL %s: %s\n", what, detail);
}

#define CHECK(cond, what)                  \
    do {                                   \
        if (!(cond)) fail(what, #cond);    \
    } while (0)

// ---------------------------------------------------------------------------
// The caller's own heap: every global new and delete of this program goes to
// a private heap, as in a program that links another runtime than the
// library. CDib objects must never come from it nor go back to it.
HANDLE g_privateHeap = nullptr;
long g_privateNews = 0;
long g_foreignDeletes = 0;

HANDLE private_heap() {
    if (!g_privateHeap) g_privateHeap = HeapCreate(0, 0, 0);
    return g_privateHeap;
}

}  // namespace

void* operator new(size_t bytes) {
    ++g_privateNews;
    void* p = HeapAlloc(private_heap(), 0, bytes ? bytes : 1);
    if (!p) abort();
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // A block of another heap handed to this one is the fault this program looks for.
    if (!HeapFree(private_heap(), 0, p)) ++g_foreignDeletes;
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t bytes) { return operator new(bytes); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

// A view of the protected members, to check where they lie.
struct Peek : CDib {
    static size_t bitmap_info_offset(Peek& p) {
        return static_cast<size_t>(reinterpret_cast<char*>(&p.m_pBitmapInfo) - reinterpret_cast<char*>(&p));
    }
    static size_t bits_offset(Peek& p) {
        return static_cast<size_t>(reinterpret_cast<char*>(&p.m_pBits) - reinterpret_cast<char*>(&p));
    }
};

bool same_block(const unsigned char* a, const unsigned char* b) {
    if (!a || !b) return a == b;
    return DibSize(a) == DibSize(b) && memcmp(a, b, DibSize(a)) == 0;
}

// A 4 x 2 24-bit picture in two fresh blocks.
void attach_small(CDib& dib) {
    unsigned char* header = DibAlloc(40);
    unsigned char* bits = DibAlloc(24);
    memset(header, 0, 40);
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(header);
    h->biSize = 40;
    h->biWidth = 4;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 24;
    for (int i = 0; i < 24; ++i) bits[i] = static_cast<unsigned char>(i * 7);
    dib.AttachDib(header, bits);
}

void check_shape() {
    CHECK(sizeof(CDib) == 3 * sizeof(void*), "CDib is its table pointer and two block pointers");
    Peek peek;
    CHECK(Peek::bitmap_info_offset(peek) == sizeof(void*), "m_pBitmapInfo follows the table pointer");
    CHECK(Peek::bits_offset(peek) == 2 * sizeof(void*), "m_pBits follows m_pBitmapInfo");

    // The object's table is the one the library exports.
    HMODULE dll = GetModuleHandleA(DIB_MODULE);
    const void* exported = dll ? reinterpret_cast<const void*>(GetProcAddress(dll, "??_7CDib@@6B@")) : nullptr;
    CHECK(exported != nullptr, "the library exports CDib's table");
    CDib plain;
    CHECK(*reinterpret_cast<void* const*>(&plain) == exported, "a CDib points at the exported table");
}

void check_new_and_delete() {
    const long newsBefore = g_privateNews;
    for (int i = 0; i < 2000; ++i) {
        CDib* dib = new CDib;
        attach_small(*dib);
        delete dib;  // one call through slot 0, the deleting destructor
    }
    CDib* many = new CDib[3];
    attach_small(many[1]);
    delete[] many;
    CHECK(g_privateNews == newsBefore, "new CDib takes nothing from the caller's heap");
    CHECK(g_foreignDeletes == 0, "delete gives nothing of the library's heap to the caller's");

    // The destructor alone, through the same slot: the storage stays the caller's.
    alignas(CDib) unsigned char storage[sizeof(CDib)];
    CDib* placed = new (storage) CDib;
    attach_small(*placed);
    placed->~CDib();
    CHECK(g_foreignDeletes == 0, "an explicit destructor call frees no storage");

    // A class of the caller's own that derives from CDib, allocated and
    // deleted through a base pointer.
    struct Derived : CDib {
        int extra[4] = {1, 2, 3, 4};
    };
    CDib* derived = new Derived;
    attach_small(*derived);
    delete derived;
    CHECK(g_privateNews == newsBefore, "a derived object is allocated by the library too");
}

void check_copies() {
    CDib a;
    attach_small(a);
    CDib b(a);
    CHECK(b.GetBitmapInfo() != a.GetBitmapInfo(), "a copy has blocks of its own");
    CHECK(same_block(a.GetBitmapInfo(), b.GetBitmapInfo()) && same_block(a.GetBits(), b.GetBits()),
          "a copy has the same bytes");
    CDib c;
    c = a;
    CHECK(same_block(a.GetBits(), c.GetBits()), "an assigned object has the same bytes");
    CDib& same = c;
    c = same;
    CHECK(same_block(a.GetBits(), c.GetBits()), "self-assignment keeps the bytes");
    CHECK(a.Width() == 4 && a.Height() == 2 && a.GetBitsCount() == 24 && a.WidthBytes() == 12,
          "the accessors read the header");

    // Blocks handed out go back through the allocator; Empty frees them.
    unsigned char* header = nullptr;
    unsigned char* bits = nullptr;
    CHECK(b.DetachDib(&header, &bits) == 1 && header && bits, "DetachDib hands out both blocks");
    CHECK(b.GetBitmapInfo() == nullptr && b.GetBits() == nullptr, "a detached object is empty");
    CHECK(DibSize(bits) == 24, "DibSize tells a block's length");
    DibFree(header);
    DibFree(bits);
    c.Empty();
    CHECK(c.GetBitmapInfo() == nullptr && c.GetBits() == nullptr, "Empty leaves no block");
}

#if defined(DIB_CALLER_FAULTS)
// A read and a write that the system refuses (made to fail by the test build
// of the library), caught as the header's DibFileError and by catch (...).
void check_file_errors(const char* folder) {
    char path[MAX_PATH];
    snprintf(path, sizeof path, "%s\\caller-error.bmp", folder);
    CDib small;
    attach_small(small);
    if (small.SaveDib2File(path) != 1) {
        fail("file errors", "the test file could not be written");
        return;
    }
    const DibFaultSite sites[] = {DibFaultSite::FileRead, DibFaultSite::FileLength, DibFaultSite::FileWrite};
    for (DibFaultSite site : sites) {
        const auto provoke = [&](CDib& dib) {
            DibFaultArm(site, 1);
            if (site == DibFaultSite::FileWrite)
                small.SaveDib2File(path);
            else
                dib.LoadFile2Dib(path);
        };
        bool caughtByType = false, caughtByAll = false;
        CDib dib;
        try {
            provoke(dib);
        } catch (const DibFileError& e) {
            caughtByType = true;
            CHECK(e.osError() != 0, "the error carries the system's code");
            // Where the platform's exception classes keep the rest of their state.
            const int after = *reinterpret_cast<const int*>(reinterpret_cast<const char*>(&e) + 3 * sizeof(void*));
            CHECK(after == e.osError(), "the system's code follows the text and its ownership");
            CHECK(e.what() != nullptr && e.what()[0] != '\0', "the error has a text");
        }
        DibFaultDisarm();
        CHECK(dib.GetBitmapInfo() == nullptr, "a failed read leaves the object empty");
        try {
            provoke(dib);
        } catch (...) {
            caughtByAll = true;
        }
        DibFaultDisarm();
        CHECK(caughtByType, "a file error is caught as DibFileError");
        CHECK(caughtByAll, "a file error is caught by catch (...)");
    }
    CDib loaded;
    CHECK(loaded.LoadFile2Dib(path) == 1, "the file written before the faults loads");
    CHECK(same_block(loaded.GetBits(), small.GetBits()), "a failed save left the old file as it was");

    // Out of memory in a copy: the platform's std::bad_alloc.
    bool outOfMemory = false;
    DibFaultArm(DibFaultSite::Alloc, 1);
    try {
        CDib copy(small);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    DibFaultDisarm();
    CHECK(outOfMemory, "a copy without memory raises std::bad_alloc");
    DeleteFileA(path);
}
#endif

// ---------------------------------------------------------------------------
// The run over files.

bool write_file(const char* path, const void* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// A top-down 32-bit canvas in a memory device context, filled with one value
// so that what PaintDIB leaves alone is seen too.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* pixels = nullptr;
    int width = 0, height = 0;

    Canvas(int w, int h) : width(w), height(h) {
        BITMAPINFO info;
        memset(&info, 0, sizeof info);
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (bitmap) {
            old = SelectObject(dc, bitmap);
            memset(pixels, 0x5A, static_cast<size_t>(w) * h * 4);
        }
    }
    ~Canvas() {
        if (old) SelectObject(dc, old);
        if (bitmap) DeleteObject(bitmap);
        if (dc) DeleteDC(dc);
    }
    bool ok() const { return pixels != nullptr; }
};

// The caller's palette object for a picture with a colour table: the header's entries.
bool make_palette(CDib& dib, CPalette& palette) {
    const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib.GetBitmapInfo());
    if (!h || h->biBitCount > 8 || h->biSize != 40) return false;
    DWORD entries = h->biClrUsed ? h->biClrUsed : (1u << h->biBitCount);
    if (entries > 256) entries = 256;
    if (DibSize(h) < 40 + entries * 4) return false;
    const RGBQUAD* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const unsigned char*>(h) + 40);
    static unsigned char storage[sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY)];
    LOGPALETTE* log = reinterpret_cast<LOGPALETTE*>(storage);
    log->palVersion = 0x300;
    log->palNumEntries = static_cast<WORD>(entries);
    for (DWORD i = 0; i < entries; ++i) {
        log->palPalEntry[i].peRed = table[i].rgbRed;
        log->palPalEntry[i].peGreen = table[i].rgbGreen;
        log->palPalEntry[i].peBlue = table[i].rgbBlue;
        log->palPalEntry[i].peFlags = 0;
    }
    return palette.CreatePalette(log) != FALSE;
}

void paint(CDib& dib, const char* out, FILE* log, int scale) {
    const long w = static_cast<long>(dib.Width()), h = static_cast<long>(dib.Height());
    if (w <= 0 || h <= 0 || w > 1024 || h > 1024) {
        fprintf(log, " paint%d=skipped", scale);
        return;
    }
    Canvas canvas(static_cast<int>(w * scale), static_cast<int>(h * scale));
    if (!canvas.ok()) {
        fprintf(log, " paint%d=nocanvas", scale);
        return;
    }
    CPalette palette;
    const bool hasPalette = make_palette(dib, palette);
    RECT src = {0, 0, w, h};
    RECT dest = {0, 0, w * scale, h * scale};
    const int rc = dib.PaintDIB(canvas.dc, &dest, &src, hasPalette ? &palette : nullptr);
    GdiFlush();
    fprintf(log, " paint%d=%d%s", scale, rc, hasPalette ? "p" : "");
    write_file(out, canvas.pixels, static_cast<size_t>(canvas.width) * canvas.height * 4);
}

void save(CDib& dib, const char* path, FILE* log, const char* what) {
    int rc = -1;
    try {
        rc = dib.SaveDib2File(path);
    } catch (const DibFileError& e) {
        rc = -2;
        fprintf(log, " %s-error=%d", what, e.osError());
    }
    fprintf(log, " %s=%d", what, rc);
}

void run_one(const char* file, int index, const char* outDir, FILE* log) {
    const char* base = strrchr(file, '\\');
    base = base ? base + 1 : file;
    char prefix[MAX_PATH], path[MAX_PATH];
    snprintf(prefix, sizeof prefix, "%s\\%03d-%s", outDir, index, base);
    fprintf(log, "%03d %s:", index, base);

    // On the stack: this run is also made by a build whose objects come from the caller's heap.
    CDib object;
    CDib* dib = &object;
    int loaded = 0;
    try {
        loaded = dib->LoadFile2Dib(file);
    } catch (const DibFileError& e) {
        loaded = -2;
        fprintf(log, " load-error=%d", e.osError());
    }
    fprintf(log, " load=%d", loaded);
    if (loaded == 1) {
        fprintf(log, " %lux%lu/%u wb=%lu bi=%lu", static_cast<unsigned long>(dib->Width()),
                static_cast<unsigned long>(dib->Height()), dib->GetBitsCount(),
                static_cast<unsigned long>(dib->WidthBytes()), static_cast<unsigned long>(dib->GetBILength()));
        snprintf(path, sizeof path, "%s.saved.bmp", prefix);
        save(*dib, path, log, "save");

        // Copies: construction and assignment give the same blocks.
        CDib copy(*dib);
        CDib assigned;
        assigned = *dib;
        fprintf(log, " copy=%d assign=%d",
                same_block(copy.GetBitmapInfo(), dib->GetBitmapInfo()) && same_block(copy.GetBits(), dib->GetBits()),
                same_block(assigned.GetBitmapInfo(), dib->GetBitmapInfo()) &&
                    same_block(assigned.GetBits(), dib->GetBits()));

        const long w = static_cast<long>(dib->Width()), h = static_cast<long>(dib->Height());
        CDib sub;
        RECT cut = {w / 4, h / 4, w / 4 + (w / 2 > 0 ? w / 2 : 1), h / 4 + (h / 2 > 0 ? h / 2 : 1)};
        const int subRc = dib->CreateSubDib(&sub, cut);
        fprintf(log, " sub=%d", subRc);
        if (subRc == 1) {
            snprintf(path, sizeof path, "%s.sub.bmp", prefix);
            save(sub, path, log, "subsave");
        }

        CDib wide;
        const int wideRc = dib->Convert16To24(&wide);
        fprintf(log, " to24=%d", wideRc);
        if (wideRc == 1) {
            snprintf(path, sizeof path, "%s.to24.bmp", prefix);
            save(wide, path, log, "to24save");
        }

        // A region copied into the copy, offset by one pixel.
        POINT from = {0, 0}, to = {1, 1};
        SIZE extent = {w / 2, h / 2};
        const int blitRc = copy.BitBlt(dib, from, to, extent, 0);
        fprintf(log, " blit=%d", blitRc);
        if (blitRc == 1) {
            snprintf(path, sizeof path, "%s.blit.bmp", prefix);
            save(copy, path, log, "blitsave");
        }

        snprintf(path, sizeof path, "%s.paint1.raw", prefix);
        paint(*dib, path, log, 1);
        snprintf(path, sizeof path, "%s.paint2.raw", prefix);
        paint(*dib, path, log, 2);
    }
    fputc('\n', log);
}

int run(const char* outDir, int folders, char** names) {
    CreateDirectoryA(outDir, nullptr);
    bmp_files::Names files;
    for (int i = 0; i < folders; ++i) bmp_files::collect(names[i], files);
    char logPath[MAX_PATH];
    snprintf(logPath, sizeof logPath, "%s\\results.txt", outDir);
    FILE* log = fopen(logPath, "w");
    if (!log) {
        printf("cannot write %s\n", logPath);
        return 1;
    }
    for (int i = 0; i < files.count; ++i) run_one(files.items[i], i, outDir, log);
    fclose(log);
    printf("%d files\n", files.count);
    return files.count > 0 ? 0 : 1;
}

// The messages of a missing file go to the log, not to a box.
void quiet(const char* text, const char* caption) { printf("message: %s / %s\n", caption, text); }

}  // namespace

int main(int argc, char** argv) {
    DibSetMessageHandler(quiet);
    if (argc >= 2 && strcmp(argv[1], "checks") == 0) {
        check_shape();
        check_new_and_delete();
        check_copies();
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
#if defined(DIB_CALLER_FAULTS)
        check_file_errors(argc >= 3 ? argv[2] : folder);
#endif
        printf("%s: %d failures\n", argv[0], g_failures);
        return g_failures ? 1 : 0;
    }
    if (argc >= 4 && strcmp(argv[1], "run") == 0) return run(argv[2], argc - 3, argv + 3);
    printf("usage: dib_caller checks [FOLDER] | run OUTDIR DIR...\n");
    return 2;
}
