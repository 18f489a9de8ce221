#pragma once
// What a header block tells about its image, read the way GDI reads it: the
// one format parser of the toolkit. Painting checks a block with it before it
// hands the block to the platform, and the software device context draws from it.
#include <cstdint>

#include "bmp_layout.h"

namespace bmp {

// Why a header cannot be drawn: the first check that fails, in the order the
// fields are read. Ok means it can.
enum class FormatError {
    Ok,
    ShortHeader,        // the block ends before the header, colour table or masks end
    BadHeaderSize,      // biSize is not one of the known header lengths
    BadDimensions,      // width <= 0, height 0, or a top-down compressed image
    BadDepth,           // bit count / compression pair that GDI does not draw
    BadMasks,           // bit-field masks empty or not contiguous
    TooLarge,           // the pixel array would exceed kMaxImageBytes
};
const char* to_string(FormatError e);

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
FormatError parse_format(ByteView header, DibFormat& out);

}  // namespace bmp
