// The parts of PaintSurface that both builds share.
#include "paint_surface.h"

namespace testing_support {

// Goes through a full copy from pixels(), then packs that pixel's B, G, R, A bytes little-endian,
// so bytes 10 20 30 40 give 0x40302010.
std::uint32_t PaintSurface::pixel(int x, int y) const {
    const auto px = pixels();
    const std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * m_width + x) * 4;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

HPALETTE PaintSurface::make_palette(int n) {
    std::vector<std::uint8_t> storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<std::size_t>(n));
    auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(n);
    // Entry i has red i, with green, blue and flags 0; the handle is kept in m_palettes so the
    // destructor deletes it.
    for (int i = 0; i < n; ++i) lp->palPalEntry[i] = {static_cast<BYTE>(i), 0, 0, 0};
    HPALETTE p = CreatePalette(lp);
    m_palettes.push_back(p);
    return p;
}

}  // namespace testing_support
