#pragma once
// A memory device context drawing into 32-bit pixels (B, G, R, A; top row
// first) on either build, so painting tests can read back what was drawn.
#include <cstdint>
#include <vector>

#include "DibTypes.h"

namespace testing_support {

class PaintSurface {
public:
    PaintSurface(int width, int height);  // every byte starts as kBackground
    ~PaintSurface();
    PaintSurface(const PaintSurface&) = delete;
    PaintSurface& operator=(const PaintSurface&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // A copy of the pixels, width * 4 bytes per row.
    std::vector<std::uint8_t> pixels() const;
    std::uint32_t pixel(int x, int y) const;  // 0xAARRGGBB
    HPALETTE selected_palette() const;
    int stretch_mode() const;
    // A palette of `n` entries; released with the surface.
    HPALETTE make_palette(int n);

    static constexpr std::uint8_t kBackground = 0x5A;

private:
    HDC m_dc = nullptr;
    int m_width;
    int m_height;
    struct Platform;
    Platform* m_platform = nullptr;
    std::vector<HPALETTE> m_palettes;
};

}  // namespace testing_support
