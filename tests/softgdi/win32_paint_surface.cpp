// Windows: a memory device context of the real GDI with a 32-bit top-down
// DIB section selected.
#include <cstring>

#include "Dibdll.h"
#include "paint_surface.h"

namespace testing_support {

// Holds the GDI handles behind the surface: the DIB section, the bitmap it displaced from the
// memory DC (selected back before anything is deleted), and the pointer to the section's pixel
// memory.
struct PaintSurface::Platform {
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    void* bits = nullptr;
};

PaintSurface::PaintSurface(int width, int height) : m_width(width), m_height(height), m_platform(new Platform) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first bytes of bits are the top row, the
    // order pixels() hands back.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    m_platform->bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &m_platform->bits, nullptr, 0);
    m_platform->oldBitmap = SelectObject(m_dc, m_platform->bitmap);
    // GDI may batch drawing calls, so it is flushed before its memory is written directly.
    GdiFlush();
    // Every byte, alpha included, starts as kBackground; 32-bit rows are always a multiple of four
    // bytes, so width × 4 × height covers the whole section with no padding.
    std::memset(m_platform->bits, kBackground, static_cast<std::size_t>(width) * 4 * static_cast<std::size_t>(height));
}

PaintSurface::~PaintSurface() {
    // GDI will not delete a bitmap that is still selected into a DC, so the original one goes back
    // in first.
    SelectObject(m_dc, m_platform->oldBitmap);
    DeleteObject(m_platform->bitmap);
    DeleteDC(m_dc);
    for (HPALETTE p : m_palettes) DeleteObject(p);
    delete m_platform;
}

std::vector<std::uint8_t> PaintSurface::pixels() const {
    // Batched drawing must reach the section's memory before it is copied out.
    GdiFlush();
    const auto* p = static_cast<const std::uint8_t*>(m_platform->bits);
    return std::vector<std::uint8_t>(p, p + static_cast<std::size_t>(m_width) * 4 * static_cast<std::size_t>(m_height));
}


HPALETTE PaintSurface::selected_palette() const {
    return static_cast<HPALETTE>(GetCurrentObject(m_dc, OBJ_PAL));
}

int PaintSurface::stretch_mode() const { return GetStretchBltMode(m_dc); }


}  // namespace testing_support
