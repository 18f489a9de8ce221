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

namespace softgdi {

// A byte range that a call may read.
struct Block {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// A 32-bit surface: width x height pixels, each 4 bytes B, G, R, A.
struct Surface {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next (the row below)
};

enum class Compression : std::uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// Why a header cannot be drawn. Ok means it can.
enum class FormatError {
    Ok,
    ShortHeader,        // the block ends before the header, colour table or masks end
    BadHeaderSize,      // biSize is not one of the known header lengths
    BadDimensions,      // width <= 0, height 0, or a top-down compressed image
    BadDepth,           // bit count / compression pair that GDI does not draw
    BadMasks,           // bit-field masks empty or not contiguous
    TooLarge,           // the pixel array would exceed 2^31 bytes
};
const char* to_string(FormatError e);

// What a header block tells about its image, in the way GDI reads it.
struct DibFormat {
    std::int32_t width = 0;
    std::int32_t height = 0;  // rows, always positive
    bool topDown = false;
    std::uint16_t bitCount = 0;
    Compression compression = Compression::Rgb;
    std::uint32_t sizeImage = 0;
    std::uint64_t stride = 0;          // bytes per stored row (uncompressed)
    std::uint64_t headerBytesRead = 0; // how far GDI reads into the header block
    std::uint32_t colourCount = 0;     // entries of the colour table that exist
    std::uint32_t colours[256] = {};   // as 0x00RRGGBB
    std::uint32_t masks[3] = {};       // red, green, blue (16 and 32 bits)
    bool coreHeader = false;           // 12-byte header with 3-byte colour entries

    // Bytes of pixel data that a call announcing `rows` rows reads.
    std::uint64_t bits_bytes(std::uint64_t rows) const;
    bool is_rle() const { return compression == Compression::Rle8 || compression == Compression::Rle4; }
};

// Reads a header block. Refuses (and reads nothing beyond `header`) when the
// block is shorter than the header, colour table or masks GDI would read.
FormatError parse_format(Block header, DibFormat& out);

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
