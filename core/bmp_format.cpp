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
    const std::uint8_t* h = header.data;
    if (!h || header.size < 4) return FormatError::ShortHeader;
    const HeaderRecord r = read_header(header);
    if (r.kind == HeaderKind::Core) {
        if (header.size < core_header::kLength) return FormatError::ShortHeader;
        f.coreHeader = true;
        f.width = r.width;
        f.height = r.height;
        f.bitCount = r.bitCount;
        if (f.bitCount != 1 && f.bitCount != 4 && f.bitCount != 8 && f.bitCount != 24) return FormatError::BadDepth;
        if (f.width <= 0 || f.height <= 0) return FormatError::BadDimensions;
    } else {
        if (!known_info_size(r.size)) return FormatError::BadHeaderSize;
        if (header.size < r.size) return FormatError::ShortHeader;
        f.width = r.width;
        const std::int32_t height = r.height;
        f.bitCount = r.bitCount;
        const std::uint32_t compression = r.compression;
        f.sizeImage = r.sizeImage;
        if (f.width <= 0 || height == 0 || height == INT32_MIN) return FormatError::BadDimensions;
        f.topDown = height < 0;
        f.height = height < 0 ? -height : height;

        switch (f.bitCount) {
        case 1:
        case 4:
        case 8:
            if (is(compression, Compression::Rgb)) break;
            if ((is(compression, Compression::Rle8) && f.bitCount == 8) ||
                (is(compression, Compression::Rle4) && f.bitCount == 4))
                break;
            return FormatError::BadDepth;
        case 16:
        case 32:
            if (is(compression, Compression::Rgb) || is(compression, Compression::BitFields)) break;
            return FormatError::BadDepth;
        case 24:
            if (is(compression, Compression::Rgb)) break;
            return FormatError::BadDepth;
        default: return FormatError::BadDepth;
        }
        f.compression = static_cast<Compression>(compression);
        if (f.is_rle() && f.topDown) return FormatError::BadDimensions;
    }

    // The header, its masks and its table, as the one reader places them.
    // GDI sizes the table by biClrUsed whatever the depth; only the entries
    // a pixel can reach are used.
    f.headerBytesRead = r.table_end();
    if (header.size < f.headerBytesRead) return FormatError::ShortHeader;

    f.stride = row_stride(static_cast<std::uint64_t>(f.width), f.bitCount);
    if (f.stride * static_cast<std::uint64_t>(f.height) > kMaxImageBytes) return FormatError::TooLarge;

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

}  // namespace bmp
