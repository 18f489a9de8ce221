#pragma once
// The one reader of a bitmap's info header: a 12-byte core header and the
// info headers (40, 52, 56, 108, 124 bytes, and any other size) come out as
// one record, and one rule says where a file holds its colour table, its
// masks and its rows. It judges nothing: what a reader refuses is the
// reader's business. Every part reads headers through it: the DIB block
// operations, the painting parser, the plug-in and the tool.
#include <cstdint>

#include "bmp_layout.h"

namespace bmp {

enum class HeaderKind : std::uint8_t {
    Core,  // 12 bytes: 16-bit unsigned width and height, 3-byte colour entries
    Info,  // 40 bytes or more (a smaller size other than 12 is read as 40)
};

struct HeaderRecord {
    HeaderKind kind = HeaderKind::Info;
    std::uint32_t size = 0;          // biSize as stored
    std::int32_t width = 0;          // as stored; a core header's widened from 16 bits
    std::int32_t height = 0;         // as stored, negative for top-down; a core header's is bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;   // BI_RGB for a core header
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;       // 0 for a core header
    // Red, green, blue and alpha at byte 40 (behind or inside the header) when
    // the header says bit fields; else the depth's own (5-5-5 at 16 bits,
    // 8-8-8 at 24 and 32), alpha 0. The alpha mask is stored with
    // BI_ALPHABITFIELDS or inside a header of 56 bytes or more.
    std::uint32_t masks[4] = {};
    bool masksStored = false;        // the masks came from the header's bytes
    std::uint64_t tableAt = 0;       // the colour table, in bytes from the header's start
    std::uint32_t entrySize = 4;     // 3 behind a core header
    std::uint64_t tableEntries = 0;  // as the header counts them: biClrUsed, or 2^bits up to 8 bits
    std::uint64_t stride = 0;        // bytes per stored row; 0 unless the width is positive

    std::uint64_t table_end() const { return tableAt + std::uint64_t{entrySize} * tableEntries; }
    // Bytes the header itself fills: 12 or at least 40.
    std::uint64_t header_bytes() const {
        if (kind == HeaderKind::Core) return core_header::kLength;
        return size < info_header::kLength ? info_header::kLength : size;
    }
};

// Reads the header at h.data; fields past h.size read as zero.
HeaderRecord read_header(ByteView h);

// Reads the header as the 40-byte family whatever its size field says: the
// fields at their fixed offsets, as CDib's accessors read a block.
HeaderRecord read_info_header(ByteView h);

// Where rows stand in a file laid out as with a 40-byte header: right after
// the masks (any compression counts as bit fields here) and a table of
// 4-byte entries. Where readers put the rows before bfOffBits was trusted.
std::uint64_t info_rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount);

// Where bfOffBits points, seen from the header.
enum class OffBitsPlace : std::uint8_t {
    AfterTable,  // at or past the end of the table the header counts
    InTable,     // inside that table: the table ends there, the rows start there
    Absurd,      // before the table's start, inside the headers or masks
};

// Where a file keeps its colour table and its rows, in file bytes. A file
// starts with the 14-byte file header and the info header follows it.
struct FilePlacement {
    OffBitsPlace offBitsPlace = OffBitsPlace::Absurd;
    std::uint64_t tableAt = 0;       // file offset of entry 0
    std::uint64_t tableHeld = 0;     // table bytes before the rows: cut at bfOffBits inside it, else kUnlimited
    std::uint64_t rowsAt = 0;        // bfOffBits, unless it is absurd
    // Where rows stand right after a 40-byte header, its masks and its table
    // (a core header: right after its table): the place when bfOffBits is not trusted.
    std::uint64_t fallbackRowsAt = 0;
};
constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};

FilePlacement place_in_file(const HeaderRecord& h, std::uint32_t offBits);

}  // namespace bmp
