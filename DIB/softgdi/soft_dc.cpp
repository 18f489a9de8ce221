// The device-context state around the two drawing calls.
#include <limits>

#include "soft_gdi.h"

namespace softgdi {

Palette* Palette::default_palette() {
    // The 20 static colours a display palette starts with.
    static Palette stock(
        {{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
         {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
         {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
         {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}},
        true);
    return &stock;
}

std::unique_ptr<DeviceContext> DeviceContext::create(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::uint64_t bytes = std::uint64_t{4} * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (bytes > bmp::kMaxImageBytes) return nullptr;
    std::unique_ptr<DeviceContext> dc(new DeviceContext());
    dc->m_pixels.assign(static_cast<std::size_t>(bytes), 0);
    dc->m_surface = Surface{dc->m_pixels.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4};
    return dc;
}

Palette* DeviceContext::select_palette(Palette* palette, bool) {
    // A memory device context of 32-bit pixels has no hardware palette: the
    // selection is kept, and drawing with RGB colour tables ignores it.
    if (!palette) return nullptr;
    Palette* previous = m_palette;
    m_palette = palette;
    return previous;
}

int DeviceContext::set_stretch_mode(int mode) {
    if (mode < kBlackOnWhite || mode > kHalftone) return 0;
    const int previous = m_stretchMode;
    m_stretchMode = mode;
    return previous;
}

int DeviceContext::set_dibits(const SetBitsArgs& a, Block header, Block bits, std::uint32_t colorUse) {
    if (colorUse != kRgbColors) return 0;
    return set_dibits_to_surface(m_surface, a, header, bits);
}

int DeviceContext::stretch_dibits(const StretchArgs& a, Block header, Block bits, std::uint32_t colorUse,
                                  std::uint32_t rop) {
    // Only the copy the library uses is drawn; every mode draws nearest pixels.
    if (colorUse != kRgbColors || rop != kSrcCopy) return 0;
    return stretch_dibits_to_surface(m_surface, a, header, bits);
}

}  // namespace softgdi
