// Painting: hands both blocks, as stored, to GDI, unscaled or stretched.
#include <atomic>
#include <cstdint>

#include "DibGdiCalls.h"
#include "DibHeader.h"
#include "Dibdll.h"
#include "DibPalette.h"
#include "bmp_format.h"

namespace {

// The platform's calls behind plain function pointers (gdi32 uses another
// calling convention on Windows).
const DibGdiCalls kPlatformCalls = {
    [](HDC dc, HPALETTE palette, BOOL force) { return ::SelectPalette(dc, palette, force); },
    [](HDC dc, int mode) { return ::SetStretchBltMode(dc, mode); },
    [](HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT scanLines,
       const void* bits, const BITMAPINFO* info, UINT colorUse) {
        return ::SetDIBitsToDevice(dc, xDest, yDest, width, height, xSrc, ySrc, startScan, scanLines, bits, info,
                                   colorUse);
    },
    [](HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth, int srcHeight,
       const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop) {
        return ::StretchDIBits(dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, info,
                               colorUse, rop);
    },
};

std::atomic<const DibGdiCalls*> g_calls{&kPlatformCalls};

// RECT extents in the 32-bit arithmetic of the platform, wrapping rather
// than overflowing.
LONG extent(LONG low, LONG high) {
    return static_cast<LONG>(static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low));
}

// What the blocks can back. GDI reads the header block as far as its fields
// say and the pixel array as far as the call announces; neither may run past
// the block that holds it.
struct Backing {
    bool drawable = false;
    bmp::DibFormat format;
    std::uint64_t rowsHeld = 0;  // whole rows of the image in the bits block
};

Backing backing_of(const unsigned char* header, const unsigned char* bits) {
    Backing b;
    if (bmp::parse_format({header, DibSize(header)}, b.format) != bmp::FormatError::Ok) return b;
    const bmp::DibFormat& f = b.format;
    const std::uint64_t held = DibSize(bits);
    const auto height = static_cast<std::uint64_t>(f.height);
    if (f.is_rle()) {
        // Run-length data is read up to biSizeImage bytes; it has no separable rows.
        b.rowsHeld = f.sizeImage != 0 && f.sizeImage <= held ? height : 0;
    } else {
        b.rowsHeld = held / f.stride < height ? held / f.stride : height;
    }
    b.drawable = b.rowsHeld != 0;
    return b;
}

}  // namespace

const DibGdiCalls* DibPlatformGdiCalls() { return &kPlatformCalls; }

const DibGdiCalls* DibSetGdiCalls(const DibGdiCalls* calls) {
    return g_calls.exchange(calls ? calls : &kPlatformCalls);
}

int CDib::PaintDIB(HDC dc, RECT* dest, RECT* source, CPalette* palette) {
    if (!m_pBits || !m_pBitmapInfo) return 0;

    const LONG destWidth = extent(dest->left, dest->right);
    const LONG destHeight = extent(dest->top, dest->bottom);
    const LONG srcWidth = extent(source->left, source->right);
    const LONG srcHeight = extent(source->top, source->bottom);
    const bool unscaled = destWidth == srcWidth && destHeight == srcHeight;

    // Refuse, before touching the device context, what GDI would read past a block.
    const Backing backing = backing_of(m_pBitmapInfo, m_pBits);
    if (!backing.drawable) return 0;
    const bmp::DibFormat& f = backing.format;
    // Stretching reads every row; unscaled drawing can be limited to the rows held.
    if (!unscaled && backing.rowsHeld < static_cast<std::uint64_t>(f.height)) return 0;

    const DibGdiCalls& gdi = *g_calls.load();
    HPALETTE previous = nullptr;
    if (palette) previous = gdi.selectPalette(dc, palette->GetSafeHandle(), TRUE);
    gdi.setStretchBltMode(dc, COLORONCOLOR);

    const auto* info = reinterpret_cast<const BITMAPINFO*>(m_pBitmapInfo);
    if (unscaled) {
        // The height as GDI reads it (a core header's biHeight would be its
        // planes and depth). The band holds every row the block holds: the
        // low 16 bits of a height above 65535 would drop most of the picture.
        // GDI counts ySrc and scan lines from the bottom row for rows stored
        // top row first too; the rows held are then the top ones, so their
        // band ends at the top.
        const std::uint64_t lines = backing.rowsHeld;
        const std::uint64_t start = f.topDown ? static_cast<std::uint64_t>(f.height) - lines : 0;
        const LONG ySrc = extent(source->bottom, f.height);
        gdi.setDIBitsToDevice(dc, dest->left, dest->top, static_cast<DWORD>(destWidth),
                              static_cast<DWORD>(destHeight), source->left, ySrc, static_cast<UINT>(start),
                              static_cast<UINT>(lines), m_pBits, info, DIB_RGB_COLORS);
    } else {
        gdi.stretchDIBits(dc, dest->left, dest->top, destWidth, destHeight, source->left, source->top, srcWidth,
                          srcHeight, m_pBits, info, DIB_RGB_COLORS, SRCCOPY);
    }

    if (previous) gdi.selectPalette(dc, previous, TRUE);
    return 1;
}
