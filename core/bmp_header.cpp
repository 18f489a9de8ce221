// One header, one record: the core header's fields sit elsewhere and are
// narrower; every info header starts with the 40-byte fields.
#include "bmp_header.h"

namespace bmp {

HeaderRecord read_header(ByteView h) {
    HeaderRecord r;
    r.size = h.u32(info_header::kSize);
    if (r.size == core_header::kLength) {
        r.kind = HeaderKind::Core;
        r.width = h.u16(core_header::kWidth);
        r.height = h.u16(core_header::kHeight);
        r.planes = h.u16(core_header::kPlanes);
        r.bitCount = h.u16(core_header::kBitCount);
        r.tableAt = core_header::kLength;
        r.entrySize = 3;
        r.tableEntries = colour_table_entries(0, r.bitCount);
    } else {
        namespace ih = info_header;
        r.width = h.i32(ih::kWidth);
        r.height = h.i32(ih::kHeight);
        r.planes = h.u16(ih::kPlanes);
        r.bitCount = h.u16(ih::kBitCount);
        r.compression = h.u32(ih::kCompression);
        r.sizeImage = h.u32(ih::kSizeImage);
        r.clrUsed = h.u32(ih::kClrUsed);
        // Three masks follow a 40-byte header of a BI_BITFIELDS picture; a
        // longer header holds them itself, at the same place.
        const std::uint64_t size = r.header_bytes();
        const bool masksBehind = size == ih::kLength && is(r.compression, Compression::BitFields);
        if (is(r.compression, Compression::BitFields))
            for (int i = 0; i < 3; ++i) r.masks[i] = h.u32(ih::kMasks + 4 * static_cast<std::size_t>(i));
        r.tableAt = size + (masksBehind ? ih::kMaskBytes : 0);
        r.tableEntries = colour_table_entries(r.clrUsed, r.bitCount);
    }
    if (r.width > 0) r.stride = row_stride(static_cast<std::uint64_t>(r.width), r.bitCount);
    return r;
}

FilePlacement place_in_file(const HeaderRecord& h, std::uint32_t offBits) {
    FilePlacement p;
    p.tableAt = file_header::kLength + h.tableAt;
    const std::uint64_t tableEnd = file_header::kLength + h.table_end();
    // Behind a 40-byte header: the masks when compressed at all, then 4-byte
    // entries. The place readers used before bfOffBits was trusted.
    p.fallbackRowsAt = h.kind == HeaderKind::Core
                           ? tableEnd
                           : file_header::kLength + info_header::kLength +
                                 (h.compression ? info_header::kMaskBytes : 0) + 4 * h.tableEntries;
    p.tableHeld = kUnlimited;
    if (offBits >= tableEnd) {
        p.offBitsPlace = OffBitsPlace::AfterTable;
        p.rowsAt = offBits;
    } else if (offBits >= p.tableAt) {
        p.offBitsPlace = OffBitsPlace::InTable;
        p.rowsAt = offBits;
        p.tableHeld = (offBits - p.tableAt) / h.entrySize * h.entrySize;
    } else {
        p.offBitsPlace = OffBitsPlace::Absurd;
        p.rowsAt = p.fallbackRowsAt;
    }
    return p;
}

}  // namespace bmp
