// Painting: hands both blocks, as stored, to GDI, unscaled or stretched.
#include <atomic>
#include <cstdint>

#include "DibGdiCalls.h"
#include "DibHeader.h"
#include "Dibdll.h"
#include "DibPalette.h"
#include "bmp_refusal.h"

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
    bmp::PaintBacking backing;
    if (bmp::check_paint(dib::block_view(m_pBitmapInfo), dib::block_view(m_pBits), !unscaled, backing) !=
        bmp::Refusal::None)
        return 0;
    const bmp::DibFormat& f = backing.format;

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
