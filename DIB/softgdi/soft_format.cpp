// Reading a header block the way GDI reads it, without leaving the block.
#include <cstring>

#include "soft_gdi.h"

namespace softgdi {

namespace {

constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;

// Assembles the value little-endian, byte by byte, so the header needs no particular alignment.
std::uint32_t load_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Shifts out the trailing zeros; a single run of ones plus one is then a power of two, so the AND
// is zero. For 0x03E0, 0x1F & 0x20 = 0 passes; for 0x5, 0b101 & 0b110 fails. Zero is rejected
// first, since the loop would never end on it.
bool contiguous(std::uint32_t m) {
    if (m == 0) return false;
    while (!(m & 1u)) m >>= 1;
    return (m & (m + 1)) == 0;
}

bool known_info_size(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

const char* to_string(FormatError e) {
    switch (e) {
    case FormatError::Ok: return "ok";
    case FormatError::ShortHeader: return "header block too short";
    case FormatError::BadHeaderSize: return "unknown header size";
    case FormatError::BadDimensions: return "bad dimensions";
    case FormatError::BadDepth: return "bit count and compression not drawable";
    case FormatError::BadMasks: return "bad bit-field masks";
    case FormatError::TooLarge: return "pixel array above 2^31 bytes";
    }
    return "?";
}

// Run-length data has no fixed row size, so its byte count is the header's sizeImage; other
// formats take stride times the rows asked for.
std::uint64_t DibFormat::bits_bytes(std::uint64_t rows) const {
    if (is_rle()) return sizeImage;
    return stride * rows;
}

FormatError parse_format(Block header, DibFormat& f) {
    // Reset first, so an early error return leaves no fields from an earlier parse.
    f = DibFormat{};
    const std::uint8_t* h = header.data;
    // Four bytes are the least that holds the size field that picks the layout.
    if (!h || header.size < 4) return FormatError::ShortHeader;
    const std::uint32_t size = load_u32(h);

    std::uint64_t tableEntries = 0;
    std::uint64_t entryBytes = 4;
    std::uint64_t maskBytes = 0;
    if (size == 12) {
        // The old core header: 16-bit unsigned dimensions, 3-byte colour entries.
        if (header.size < 12) return FormatError::ShortHeader;
        f.coreHeader = true;
        f.width = load_u16(h + 4);
        f.height = load_u16(h + 6);
        f.bitCount = load_u16(h + 10);
        if (f.bitCount != 1 && f.bitCount != 4 && f.bitCount != 8 && f.bitCount != 24) return FormatError::BadDepth;
        if (f.width <= 0 || f.height <= 0) return FormatError::BadDimensions;
        // The core header has no colour count field, so a palette depth always brings a full table
        // of 2^bitCount entries.
        tableEntries = f.bitCount <= 8 ? (1u << f.bitCount) : 0;
        entryBytes = 3;
    } else {
        if (!known_info_size(size)) return FormatError::BadHeaderSize;
        if (header.size < size) return FormatError::ShortHeader;
        f.width = static_cast<std::int32_t>(load_u32(h + 4));
        const auto height = static_cast<std::int32_t>(load_u32(h + 8));
        f.bitCount = load_u16(h + 14);
        const std::uint32_t compression = load_u32(h + 16);
        f.sizeImage = load_u32(h + 20);
        const std::uint32_t clrUsed = load_u32(h + 32);
        // INT32_MIN is refused because negating it for a top-down height would overflow.
        if (f.width <= 0 || height == 0 || height == INT32_MIN) return FormatError::BadDimensions;
        f.topDown = height < 0;
        f.height = height < 0 ? -height : height;

        switch (f.bitCount) {
        case 1:
        case 4:
        case 8:
            if (compression == 0) break;
            if ((compression == 1 && f.bitCount == 8) || (compression == 2 && f.bitCount == 4)) break;
            return FormatError::BadDepth;
        case 16:
        case 32:
            if (compression == 0 || compression == 3) break;
            return FormatError::BadDepth;
        case 24:
            if (compression == 0) break;
            return FormatError::BadDepth;
        default: return FormatError::BadDepth;
        }
        f.compression = static_cast<Compression>(compression);
        if (f.is_rle() && f.topDown) return FormatError::BadDimensions;
        // A 40-byte header keeps its three masks in 12 bytes after it; the larger known headers
        // already hold them at offset 40.
        if (f.compression == Compression::BitFields && size == 40) maskBytes = 12;
        // GDI sizes the table by biClrUsed whatever the depth; only the
        // entries a pixel can reach are used.
        tableEntries = clrUsed ? clrUsed : (f.bitCount <= 8 ? (1u << f.bitCount) : 0);
    }

    // For example, a 40-byte header at 8 bits with clrUsed 0 reads 40 + 256 * 4 = 1064 bytes. The
    // uint64 sum holds even the largest clrUsed.
    f.headerBytesRead = size + maskBytes + tableEntries * entryBytes;
    if (header.size < f.headerBytesRead) return FormatError::ShortHeader;

    // Rows round up to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
    f.stride = (static_cast<std::uint64_t>(f.width) * f.bitCount + 31) / 32 * 4;
    if (f.stride * static_cast<std::uint64_t>(f.height) > kMaxPixelBytes) return FormatError::TooLarge;

    if (f.bitCount <= 8) {
        const std::uint64_t reachable = std::uint64_t{1} << f.bitCount;
        // Entries past reachable are skipped, and entries past a short table keep the values from
        // the reset.
        f.colourCount = static_cast<std::uint32_t>(tableEntries < reachable ? tableEntries : reachable);
        // The check against headerBytesRead keeps every entry read here inside the block, since
        // colourCount never exceeds tableEntries.
        const std::uint8_t* table = h + size + maskBytes;
        for (std::uint32_t i = 0; i < f.colourCount; ++i) {
            const std::uint8_t* e = table + i * entryBytes;
            // Entries store blue, green, red; the result is 0x00RRGGBB, and the fourth byte of
            // 4-byte entries is dropped.
            f.colours[i] = static_cast<std::uint32_t>(e[0]) | (static_cast<std::uint32_t>(e[1]) << 8) |
                           (static_cast<std::uint32_t>(e[2]) << 16);
        }
    } else if (f.bitCount == 16 || f.bitCount == 32) {
        if (f.compression == Compression::BitFields) {
            // masks[0] is the red mask, which the readers shift into the top colour byte.
            for (int i = 0; i < 3; ++i) f.masks[i] = load_u32(h + 40 + 4 * i);
            for (std::uint32_t m : f.masks) {
                if (!contiguous(m)) return FormatError::BadMasks;
                // A 16-bit pixel has no bits above 16, so such a mask could never match.
                if (f.bitCount == 16 && (m >> 16)) return FormatError::BadMasks;
            }
        } else if (f.bitCount == 16) {
            // Uncompressed 16-bit pixels are 5-5-5 with the top bit unused.
            f.masks[0] = 0x7C00;
            f.masks[1] = 0x03E0;
            f.masks[2] = 0x001F;
        } else {
            f.masks[0] = 0xFF0000;
            f.masks[1] = 0x00FF00;
            f.masks[2] = 0x0000FF;
        }
    }
    return FormatError::Ok;
}

}  // namespace softgdi
