#pragma once
// What the tool says about a DIB header block, every variant: the 12-byte
// core header and the 40/52/56/108/124-byte ones, read through the toolkit's
// one header reader (bmp_header.h). CDib reads fields at fixed offsets, which
// is right for the 40-byte family only; the tool uses this to say what a file
// really is and to hand CDib a header it reads right.
#include <cstdint>
#include <string>

#include "bmp_layout.h"

namespace dibtool {

struct HeaderFacts {
    std::uint32_t size = 0;        // biSize (bcSize for a core header)
    bool core = false;             // the 12-byte header: 16-bit sizes, 3-byte colour entries
    std::int64_t width = 0;
    std::int64_t height = 0;       // as stored: negative means top row first
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t masks[4] = {};   // red, green, blue, alpha: as stored, or the defaults of the depth
    bool masksStored = false;      // masks came from the header block
    std::uint64_t tableOffset = 0; // where the colour table starts in the header block
    unsigned entryBytes = 4;       // 3 for a core header
    std::uint64_t entriesUsed = 0; // biClrUsed, or 2^n up to 8 bits
    std::uint64_t entriesStored = 0;  // whole entries the header block holds, at most entriesUsed (depths up to 8)
    bool topDown() const { return height < 0; }
    std::uint64_t rows() const { return height < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(height) : static_cast<std::uint64_t>(height); }
    std::uint64_t stride() const { return bmp::row_stride(width > 0 ? static_cast<std::uint64_t>(width) : 0, bitCount); }
    // Bytes of pixels the header describes: every row, or biSizeImage when run-length coded.
    // Saturates rather than wraps on hostile sizes.
    std::uint64_t pixelBytes() const {
        if (bmp::is_rle(compression)) return sizeImage;
        const std::uint64_t s = stride(), r = rows();
        return r && s > UINT64_MAX / r ? UINT64_MAX : s * r;
    }
    // "core (12)", "info (40)", "v2 (52)", "v3 (56)", "v4 (108)", "v5 (124)", "unknown (N)"
    std::string version() const;
    // "rgb", "rle8", "rle4", "bitfields", "jpeg", "png", "alphabitfields", "cmyk", ..., or the number
    std::string compressionName() const;
};

// Reads the header block (starting with its size field). False, with the
// reason, when the block is too short for the header it names or the header
// is none this tool knows.
bool read_header(bmp::ByteView block, HeaderFacts* facts, std::string* why);

// What a whole file holds around its header block.
struct FileFacts {
    std::uint64_t length = 0;      // of the file
    std::uint32_t offBits = 0;     // bfOffBits
    std::uint32_t fileSize = 0;    // bfSize
    std::uint64_t gap = 0;         // bytes between the colour table (or masks) and the pixels
    std::uint64_t pixelBytesHeld = 0;
    bool truncated = false;        // fewer pixel bytes than the header describes
};
// From the file's first bytes (file header, header block) and its length.
// Also settles h.entriesStored by what lies before bfOffBits in the file,
// when only the file's first bytes were read.
FileFacts file_facts(bmp::ByteView file, std::uint64_t length, HeaderFacts& h);

// A 40-byte header block with 4-byte colour entries that says what a core
// header block says, as long as CDib's GetBILength counts. False when `core`
// is no core header. `out` gets exactly what AttachDib should take.
bool widen_core_header(bmp::ByteView core, unsigned char** out);

}  // namespace dibtool
