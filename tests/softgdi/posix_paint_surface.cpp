// Linux: the library's own memory device context.
#include <cstring>

#include "posix_DibGdi.h"
#include "Dibdll.h"
#include "paint_surface.h"

namespace testing_support {

// Holds nothing on this build, though the constructor still allocates one and the destructor
// deletes it.
struct PaintSurface::Platform {
};

PaintSurface::PaintSurface(int width, int height) : m_width(width), m_height(height), m_platform(new Platform) {
    m_dc = DibCreateSurfaceDC(width, height);
    DibSurfaceInfo info;
    unsigned char* p = DibSurfacePixels(m_dc, &info);
    // Fills stride * height bytes, so any row padding past width * 4 also becomes kBackground.
    std::memset(p, kBackground, static_cast<std::size_t>(info.stride) * static_cast<std::size_t>(height));
}

PaintSurface::~PaintSurface() {
    DibDeleteSurfaceDC(m_dc);
    // The surface DC goes first, then every palette handed out by make_palette.
    for (HPALETTE p : m_palettes) DeleteObject(p);
    delete m_platform;
}

std::vector<std::uint8_t> PaintSurface::pixels() const {
    DibSurfaceInfo info;
    const unsigned char* p = DibSurfacePixels(m_dc, &info);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(m_width) * 4 * static_cast<std::size_t>(m_height));
    // Copied row by row because the library's stride may exceed width * 4; the result is packed at
    // exactly width * 4 bytes per row.
    for (int y = 0; y < m_height; ++y)
        std::memcpy(out.data() + static_cast<std::size_t>(y) * m_width * 4, p + y * info.stride,
                    static_cast<std::size_t>(m_width) * 4);
    return out;
}

HPALETTE PaintSurface::selected_palette() const { return DibSurfacePalette(m_dc); }

int PaintSurface::stretch_mode() const { return GetStretchBltMode(m_dc); }



}  // namespace testing_support
