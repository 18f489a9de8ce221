// Reading a header block the way GDI reads it, without leaving the block.
#include "bmp_format.h"

#include "bmp_header.h"

namespace bmp {

namespace {

bool contiguous(std::uint32_t m) {
    if (m == 0) return false;
    while (!(m & 1u)) m >>= 1;
    return (m & (m + 1)) == 0;
}

bool known_info_size(std::uint32_t size) {
    return size == info_header::kLength || size == 52 || size == 56 || size == 108 || size == 124;
}

// A 12-byte core header: no compression and no top-down rows, so its depth
// and dimensions are all there is to check.
FormatError read_core(const HeaderRecord& r, ByteView header, DibFormat& f) {
    if (header.size < core_header::kLength) return FormatError::ShortHeader;
    f.coreHeader = true;
    f.width = r.width;
    f.height = r.height;
    f.bitCount = r.bitCount;
    if (f.bitCount != 1 && f.bitCount != 4 && f.bitCount != 8 && f.bitCount != 24) return FormatError::BadDepth;
    if (f.width <= 0 || f.height <= 0) return FormatError::BadDimensions;
    return FormatError::Ok;
}

// The bit count and compression pairs GDI draws: run lengths only at their
// own depth, bit fields only at 16 and 32 bits.
bool drawable(std::uint16_t bitCount, std::uint32_t compression) {
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
        return is(compression, Compression::Rgb) || (is(compression, Compression::Rle8) && bitCount == 8) ||
               (is(compression, Compression::Rle4) && bitCount == 4);
    case 16:
    case 32: return is(compression, Compression::Rgb) || is(compression, Compression::BitFields);
    case 24: return is(compression, Compression::Rgb);
    default: return false;
    }
}

// The 40-byte header and its longer versions: the size, the dimensions, then
// the depth and compression.
FormatError read_info(const HeaderRecord& r, ByteView header, DibFormat& f) {
    if (!known_info_size(r.size)) return FormatError::BadHeaderSize;
    if (header.size < r.size) return FormatError::ShortHeader;
    f.width = r.width;
    f.bitCount = r.bitCount;
    f.sizeImage = r.sizeImage;
    if (f.width <= 0 || r.height == 0 || r.height == INT32_MIN) return FormatError::BadDimensions;
    f.topDown = r.height < 0;
    f.height = r.height < 0 ? -r.height : r.height;
    if (!drawable(f.bitCount, r.compression)) return FormatError::BadDepth;
    f.compression = static_cast<Compression>(r.compression);
    if (f.is_rle() && f.topDown) return FormatError::BadDimensions;
    return FormatError::Ok;
}

// The colours a pixel can reach, or the masks of 16 and 32 bits; bit-field
// masks must be contiguous, and within 16 bits at 16 bits.
FormatError read_table(const HeaderRecord& r, const std::uint8_t* h, DibFormat& f) {
    if (f.bitCount <= 8) {
        const std::uint64_t reachable = std::uint64_t{1} << f.bitCount;
        f.colourCount = static_cast<std::uint32_t>(r.tableEntries < reachable ? r.tableEntries : reachable);
        const std::uint8_t* table = h + r.tableAt;
        for (std::uint32_t i = 0; i < f.colourCount; ++i) {
            const std::uint8_t* e = table + i * r.entrySize;
            f.colours[i] = static_cast<std::uint32_t>(e[0]) | (static_cast<std::uint32_t>(e[1]) << 8) |
                           (static_cast<std::uint32_t>(e[2]) << 16);
        }
    } else if (f.bitCount == 16 || f.bitCount == 32) {
        for (int i = 0; i < 3; ++i) f.masks[i] = r.masks[i];
        if (f.compression == Compression::BitFields) {
            for (std::uint32_t m : f.masks) {
                if (!contiguous(m)) return FormatError::BadMasks;
                if (f.bitCount == 16 && (m >> 16)) return FormatError::BadMasks;
            }
        }
    }
    return FormatError::Ok;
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

std::uint64_t DibFormat::bits_bytes(std::uint64_t rows) const {
    if (is_rle()) return sizeImage;
    return stride * rows;
}

FormatError parse_format(ByteView header, DibFormat& f) {
    f = DibFormat{};
    if (!header.data || header.size < 4) return FormatError::ShortHeader;
    const HeaderRecord r = read_header(header);
    const FormatError e = r.kind == HeaderKind::Core ? read_core(r, header, f) : read_info(r, header, f);
    if (e != FormatError::Ok) return e;

    // The header, its masks and its table, as the one reader places them.
    // GDI sizes the table by biClrUsed whatever the depth; only the entries
    // a pixel can reach are used.
    f.headerBytesRead = r.table_end();
    if (header.size < f.headerBytesRead) return FormatError::ShortHeader;

    f.stride = row_stride(static_cast<std::uint64_t>(f.width), f.bitCount);
    if (f.stride * static_cast<std::uint64_t>(f.height) > kMaxImageBytes) return FormatError::TooLarge;
    return read_table(r, header.data, f);
}

}  // namespace bmp
