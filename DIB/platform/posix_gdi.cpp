// The GDI calls of the library on Linux: thin calls into the software device
// context. Handles are the software objects themselves. Like the platform's
// GDI, these calls trust the pointers they are given: the header is read as
// far as its own fields say, and the pixel array as far as the call announces.
#include <cstdint>
#include <new>
#include <vector>

#include "posix_DibGdi.h"
#include "DibTypes.h"
#include "soft_gdi.h"

namespace {

softgdi::DeviceContext* soft(HDC dc) { return reinterpret_cast<softgdi::DeviceContext*>(dc); }
softgdi::Palette* soft(HPALETTE p) { return reinterpret_cast<softgdi::Palette*>(p); }
HPALETTE handle(softgdi::Palette* p) { return reinterpret_cast<HPALETTE>(p); }

// The header block as far as GDI reads it, and the pixel array as far as a
// call announcing `rows` rows reads it. Null blocks when the header is not drawable.
struct Blocks {
    softgdi::Block header;
    softgdi::Block bits;
};
Blocks blocks_of(const BITMAPINFO* info, const void* bits, std::uint64_t rows, bool allRows) {
    const auto* h = reinterpret_cast<const std::uint8_t*>(info);
    bmp::DibFormat f;
    // The caller vouches for the header: read it as the header describes itself.
    if (!h || !bits || bmp::parse_format({h, SIZE_MAX}, f) != bmp::FormatError::Ok) return {};
    if (allRows || rows > static_cast<std::uint64_t>(f.height)) rows = static_cast<std::uint64_t>(f.height);
    return {{h, static_cast<std::size_t>(f.headerBytesRead)},
            {static_cast<const std::uint8_t*>(bits), static_cast<std::size_t>(f.bits_bytes(rows))}};
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palVersion != 0x300) return nullptr;
    std::vector<softgdi::PaletteEntry> entries(palette->palNumEntries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PALETTEENTRY& e = palette->palPalEntry[i];
        entries[i] = {e.peRed, e.peGreen, e.peBlue, e.peFlags};
    }
    return handle(new (std::nothrow) softgdi::Palette(std::move(entries)));
}

BOOL DeleteObject(HPALETTE palette) {
    if (!palette) return FALSE;
    // The stock palette is never deleted; deleting it succeeds all the same.
    if (!soft(palette)->stock()) delete soft(palette);
    return TRUE;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    if (!dc) return nullptr;
    return handle(soft(dc)->select_palette(soft(palette), forceBackground != FALSE));
}

int SetStretchBltMode(HDC dc, int mode) { return dc ? soft(dc)->set_stretch_mode(mode) : 0; }

int GetStretchBltMode(HDC dc) { return dc ? soft(dc)->stretch_mode() : 0; }

int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse) {
    if (!dc) return 0;
    const Blocks b = blocks_of(info, bits, scanLines, false);
    if (!b.header.data) return 0;
    const softgdi::SetBitsArgs a{xDest, yDest, width, height, xSrc, ySrc, startScan, scanLines};
    return soft(dc)->set_dibits(a, b.header, b.bits, colorUse);
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT colorUse, DWORD rop) {
    if (!dc) return 0;
    const Blocks b = blocks_of(info, bits, 0, true);
    if (!b.header.data) return 0;
    const softgdi::StretchArgs a{xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight};
    return soft(dc)->stretch_dibits(a, b.header, b.bits, colorUse, rop);
}

// ---------------------------------------------------------------------------

HDC DibCreateSurfaceDC(int width, int height) {
    return reinterpret_cast<HDC>(softgdi::DeviceContext::create(width, height).release());
}

void DibDeleteSurfaceDC(HDC dc) { delete soft(dc); }

unsigned char* DibSurfacePixels(HDC dc, DibSurfaceInfo* info) {
    if (!dc) return nullptr;
    const softgdi::Surface& s = soft(dc)->surface();
    if (info) *info = DibSurfaceInfo{s.width, s.height, static_cast<long>(s.stride)};
    return s.pixels;
}

HPALETTE DibSurfacePalette(HDC dc) { return dc ? handle(soft(dc)->selected_palette()) : nullptr; }
