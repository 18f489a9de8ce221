// One header, one record: the core header's fields sit elsewhere and are
// narrower; every info header starts with the 40-byte fields.
#include "bmp_header.h"

namespace bmp {

namespace {

// The depth's own masks, for a header that stores none.
void default_masks(std::uint16_t bitCount, std::uint32_t (&m)[4]) {
    // 16 bits default to 5-5-5 masks, and 24 and 32 bits to 8-8-8. Other depths keep the record's
    // own masks.
    if (bitCount == 16) {
        m[0] = 0x7C00, m[1] = 0x03E0, m[2] = 0x001F;
    } else if (bitCount == 24 || bitCount == 32) {
        m[0] = 0xFF0000, m[1] = 0x00FF00, m[2] = 0x0000FF;
    }
}

}  // namespace

HeaderRecord read_info_header(ByteView h) {
    namespace ih = info_header;
    HeaderRecord r;
    r.size = h.u32(ih::kSize);
    r.width = h.i32(ih::kWidth);
    r.height = h.i32(ih::kHeight);
    r.planes = h.u16(ih::kPlanes);
    r.bitCount = h.u16(ih::kBitCount);
    r.compression = h.u32(ih::kCompression);
    r.sizeImage = h.u32(ih::kSizeImage);
    r.clrUsed = h.u32(ih::kClrUsed);
    // The masks follow a 40-byte header of a bit-field picture; a longer
    // header holds them itself, at the same place.
    const std::uint64_t size = r.header_bytes();
    const bool alpha = is(r.compression, Compression::AlphaBitFields);
    r.masksStored = alpha || is(r.compression, Compression::BitFields);
    std::uint64_t behind = 0;
    if (r.masksStored) {
        // A fourth (alpha) mask is read with alpha bit fields, or when the header is at least 56
        // bytes long.
        const int count = alpha || size >= 56 ? 4 : 3;
        for (int i = 0; i < count; ++i) r.masks[i] = h.u32(ih::kMasks + 4 * static_cast<std::size_t>(i));
        // Only a bare 40-byte header keeps its masks behind it, so only there does the colour
        // table move past them; longer headers hold the masks inside.
        if (size == ih::kLength) behind = alpha ? ih::kAlphaMaskBytes : ih::kMaskBytes;
    } else {
        default_masks(r.bitCount, r.masks);
    }
    // tableAt counts from the start of the info header, not from the start of the file.
    r.tableAt = size + behind;
    r.tableEntries = colour_table_entries(r.clrUsed, r.bitCount);
    if (r.width > 0) r.stride = row_stride(static_cast<std::uint64_t>(r.width), r.bitCount);
    return r;
}

HeaderRecord read_header(ByteView h) {
    // Every size but 12 is read as an info header, unknown sizes included; parse_format judges
    // them.
    if (h.u32(info_header::kSize) != core_header::kLength) return read_info_header(h);
    HeaderRecord r;
    r.kind = HeaderKind::Core;
    r.size = core_header::kLength;
    // The core header's dimensions are unsigned 16-bit, so they are never negative, though they
    // may be 0.
    r.width = h.u16(core_header::kWidth);
    r.height = h.u16(core_header::kHeight);
    r.planes = h.u16(core_header::kPlanes);
    r.bitCount = h.u16(core_header::kBitCount);
    default_masks(r.bitCount, r.masks);
    r.tableAt = core_header::kLength;
    r.entrySize = 3;
    r.tableEntries = colour_table_entries(0, r.bitCount);
    if (r.width > 0) r.stride = row_stride(static_cast<std::uint64_t>(r.width), r.bitCount);
    return r;
}

std::uint64_t info_rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount) {
    // Any non-zero compression adds the mask bytes here, RLE included.
    return file_header::kLength + info_header::kLength + (compression ? info_header::kMaskBytes : 0) +
           4 * colour_table_entries(clrUsed, bitCount);
}

FilePlacement place_in_file(const HeaderRecord& h, std::uint32_t offBits) {
    FilePlacement p;
    p.tableAt = file_header::kLength + h.tableAt;
    const std::uint64_t tableEnd = file_header::kLength + h.table_end();
    // An info header falls back to the 40-byte layout whatever its real size.
    p.fallbackRowsAt = h.kind == HeaderKind::Core ? tableEnd : info_rows_offset(h.compression, h.clrUsed, h.bitCount);
    p.tableHeld = kUnlimited;
    if (offBits >= tableEnd) {
        p.offBitsPlace = OffBitsPlace::AfterTable;
        p.rowsAt = offBits;
    } else if (offBits >= p.tableAt) {
        p.offBitsPlace = OffBitsPlace::InTable;
        p.rowsAt = offBits;
        // Only whole entries count: with tableAt 54, offBits 60 and 4-byte entries, (60-54)/4*4 =
        // 4 bytes, one entry.
        p.tableHeld = (offBits - p.tableAt) / h.entrySize * h.entrySize;
    } else {
        p.offBitsPlace = OffBitsPlace::Absurd;
        // When bfOffBits points before the table, it is ignored and the fallback offset is used.
        p.rowsAt = p.fallbackRowsAt;
    }
    return p;
}

}  // namespace bmp
