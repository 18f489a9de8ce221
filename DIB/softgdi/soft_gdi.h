#pragma once
// Software device context: a memory surface of 32-bit pixels (blue, green,
// red, alpha; top row first) that the two DIB drawing calls draw into with
// the semantics of the platform's GDI, plus the state a device context keeps
// (selected palette, stretch mode).
//
// This code sees no OS header. It takes the header block and the bits block
// with their lengths and never reads outside them, whatever the header says.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bmp_format.h"

namespace softgdi {

// A byte range that a call may read.
using Block = bmp::ByteView;

// A 32-bit surface: width x height pixels, each 4 bytes B, G, R, A.
struct Surface {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next (the row below)
};

// The header format, as the one parser of the toolkit reads it.
using bmp::Compression;
using bmp::DibFormat;
using bmp::FormatError;
using bmp::parse_format;

// ---------------------------------------------------------------------------
// The two drawing calls on a bare surface. Both return what GDI returns: the
// number of scan lines handled, or 0 when nothing could be drawn. Pixels are
// clipped to the surface; alpha is written as 0.

struct SetBitsArgs {
    std::int32_t xDest = 0, yDest = 0;
    std::uint32_t width = 0, height = 0;
    std::int32_t xSrc = 0, ySrc = 0;
    std::uint32_t startScan = 0, scanLines = 0;
};
// `bits` holds the scan lines of the band only, the first of them at offset 0.
int set_dibits_to_surface(const Surface& dst, const SetBitsArgs& a, Block header, Block bits);

struct StretchArgs {
    std::int32_t xDest = 0, yDest = 0, destWidth = 0, destHeight = 0;
    std::int32_t xSrc = 0, ySrc = 0, srcWidth = 0, srcHeight = 0;
};
// Nearest pixel (COLORONCOLOR); a negative extent mirrors.
int stretch_dibits_to_surface(const Surface& dst, const StretchArgs& a, Block header, Block bits);

// ---------------------------------------------------------------------------
// Device-context objects.

struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
};

class Palette {
public:
    explicit Palette(std::vector<PaletteEntry> entries, bool stock = false)
        : m_entries(std::move(entries)), m_stock(stock) {}
    const std::vector<PaletteEntry>& entries() const { return m_entries; }
    bool stock() const { return m_stock; }
    // The palette every device context starts with.
    static Palette* default_palette();

private:
    std::vector<PaletteEntry> m_entries;
    bool m_stock;
};

constexpr int kBlackOnWhite = 1;
constexpr int kWhiteOnBlack = 2;
constexpr int kColorOnColor = 3;
constexpr int kHalftone = 4;
constexpr std::uint32_t kRgbColors = 0;  // colour table holds RGB values
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// A memory device context over a surface it owns, zero-filled at creation.
class DeviceContext {
public:
    // Null when the size is not positive or the surface would exceed 2^31 bytes.
    static std::unique_ptr<DeviceContext> create(std::int32_t width, std::int32_t height);

    const Surface& surface() const { return m_surface; }

    // Selects `palette`; returns the previous one, or null (nothing changed)
    // when `palette` is null.
    Palette* select_palette(Palette* palette, bool forceBackground);
    Palette* selected_palette() const { return m_palette; }
    // Returns the previous mode, or 0 (nothing changed) for an unknown mode.
    int set_stretch_mode(int mode);
    int stretch_mode() const { return m_stretchMode; }

    // The calls with their GDI arguments. The header block is read up to its
    // own length as `parse_format` derives it; `bitsBytes` is how much of
    // `bits` may be read.
    int set_dibits(const SetBitsArgs& a, Block header, Block bits, std::uint32_t colorUse);
    int stretch_dibits(const StretchArgs& a, Block header, Block bits, std::uint32_t colorUse, std::uint32_t rop);

private:
    DeviceContext() = default;
    std::vector<std::uint8_t> m_pixels;
    Surface m_surface;
    Palette* m_palette = Palette::default_palette();
    int m_stretchMode = kBlackOnWhite;
};

}  // namespace softgdi
