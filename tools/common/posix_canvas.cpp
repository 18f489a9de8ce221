// Drawing on Linux: the DIB library's software device context.
#include "canvas.h"

#include "posix_DibGdi.h"

namespace toolio {

struct Canvas::Platform {};

Canvas::Canvas(int width, int height) : m_width(width), m_height(height) {
    m_dc = DibCreateSurfaceDC(width, height);
    if (!m_dc) return;
    DibSurfaceInfo info{};
    m_pixels = DibSurfacePixels(m_dc, &info);
    m_pitch = info.stride;
}

Canvas::~Canvas() { DibDeleteSurfaceDC(m_dc); }

PictureRows Canvas::rows() const { return PictureRows{m_pixels, m_pitch, m_width, m_height, 32}; }

}  // namespace toolio
