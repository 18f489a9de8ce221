#pragma once
// A memory device context for CDib::PaintDIB that keeps what was drawn as
// 32-bit pixels (blue, green, red, alpha; top row first), all zeros at first:
// the real GDI on Windows (win32_canvas.cpp), the library's own device
// context elsewhere (posix_canvas.cpp).
#include <cstdint>

#include "DibTypes.h"
#include "bmp_write.h"

namespace toolio {

class Canvas {
public:
    Canvas(int width, int height);  // check ok() before use
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool ok() const { return m_dc != nullptr && m_pixels != nullptr; }
    HDC dc() const { return m_dc; }
    // What was drawn, as rows for write_bmp; waits for the drawing to land.
    PictureRows rows() const;

private:
    HDC m_dc = nullptr;
    std::uint8_t* m_pixels = nullptr;
    std::int64_t m_pitch = 0;
    int m_width;
    int m_height;
    struct Platform;
    Platform* m_platform = nullptr;
};

}  // namespace toolio
