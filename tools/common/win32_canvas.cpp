// Drawing on Windows: a memory device context of the real GDI with a 32-bit
// top-down DIB section selected into it.
#include "canvas.h"

namespace toolio {

struct Canvas::Platform {
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
};

Canvas::Canvas(int width, int height) : m_width(width), m_height(height), m_platform(new Platform) {
    if (width <= 0 || height <= 0) return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    if (!m_dc) return;
    void* bits = nullptr;
    m_platform->bitmap = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_platform->bitmap) return;
    m_platform->oldBitmap = SelectObject(m_dc, m_platform->bitmap);
    m_pixels = static_cast<std::uint8_t*>(bits);
    m_pitch = std::int64_t{width} * 4;
}

Canvas::~Canvas() {
    if (m_dc && m_platform->oldBitmap) SelectObject(m_dc, m_platform->oldBitmap);
    if (m_platform->bitmap) DeleteObject(m_platform->bitmap);
    if (m_dc) DeleteDC(m_dc);
    delete m_platform;
}

PictureRows Canvas::rows() const {
    GdiFlush();
    return PictureRows{m_pixels, m_pitch, m_width, m_height, 32};
}

}  // namespace toolio
