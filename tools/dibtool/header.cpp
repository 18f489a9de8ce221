/*
 * Reads a DIB header block into HeaderFacts and a file's first bytes into FileFacts, and can
 * rewrite a 12-byte core header as a 40-byte one. read_header first checks that the block is long
 * enough for the header its size field names. It then copies the fields from bmp::read_header and
 * caps the colour-table count. file_facts recounts the stored entries against bfOffBits and the
 * file length, and works out the gap and any truncation. widen_core_header builds on read_header
 * and hands back a DibAlloc block.
 */
#include "header.h"

#include <cstring>

#include "Dibdll.h"
#include "bmp_header.h"

namespace dibtool {

namespace {

namespace ih = bmp::info_header;
namespace ch = bmp::core_header;
namespace fh = bmp::file_header;

}  // namespace

std::string HeaderFacts::version() const {
    // read_header accepts any size of 40 or more, so a size such as 64 passes there but is named
    // "unknown (64)" here.
    switch (size) {
        case 12: return "core (12)";
        case 40: return "info (40)";
        case 52: return "v2 (52)";
        case 56: return "v3 (56)";
        case 108: return "v4 (108)";
        case 124: return "v5 (124)";
        default: return "unknown (" + std::to_string(size) + ")";
    }
}

std::string HeaderFacts::compressionName() const {
    static const char* const kNames[] = {"rgb", "rle8", "rle4", "bitfields", "jpeg", "png", "alphabitfields"};
    // Values 0 to 6 index the table, 11 to 13 are named below, and everything else (7 to 10, 14
    // and up) is printed as its number.
    if (compression < sizeof kNames / sizeof kNames[0]) return kNames[compression];
    if (compression == 11) return "cmyk";
    if (compression == 12) return "cmykrle8";
    if (compression == 13) return "cmykrle4";
    return std::to_string(compression);
}

bool read_header(bmp::ByteView b, HeaderFacts* f, std::string* why) {
    *f = HeaderFacts{};
    // Four bytes are enough for the size field, which decides how much more must be present.
    if (!b.covers(0, 4)) {
        *why = "the header block is " + std::to_string(b.size) + " bytes, too short for a header";
        return false;
    }
    const std::uint32_t size = b.u32(0);
    if (size == ch::kLength) {
        if (!b.covers(0, ch::kLength)) {
            *why = "the 12-byte core header is cut short";
            return false;
        }
    } else {
        // Any size below 40 other than 12 is refused, for example 16 or 0.
        if (size < ih::kLength) {
            *why = "its header size field says " + std::to_string(size) + " bytes, no known header";
            return false;
        }
        // Only the first 40 bytes are required here, even when the size field names 108 or 124.
        if (!b.covers(0, ih::kLength)) {
            *why = "the " + std::to_string(size) + "-byte header is cut short (" + std::to_string(b.size) + " bytes)";
            return false;
        }
    }
    // The fields, masks and table place as the toolkit's one reader has them.
    const bmp::HeaderRecord r = bmp::read_header(b);
    f->size = r.size;
    f->core = r.kind == bmp::HeaderKind::Core;
    f->width = r.width;
    f->height = r.height;
    f->planes = r.planes;
    f->bitCount = r.bitCount;
    f->compression = r.compression;
    f->sizeImage = r.sizeImage;
    f->clrUsed = r.clrUsed;
    for (unsigned i = 0; i < 4; ++i) f->masks[i] = r.masks[i];
    f->masksStored = r.masksStored;
    f->tableOffset = r.tableAt;
    f->entryBytes = r.entrySize;
    // The table as far as a pixel reaches it.
    f->entriesUsed = r.tableEntries;
    // For depths 1 to 8, a count past 2^bitCount is cut to 2^bitCount: 8 bits with clrUsed 300
    // gives 256. A bitCount of 0 is skipped.
    if (f->bitCount <= 8 && f->entriesUsed > (std::uint64_t{1} << f->bitCount) && f->bitCount)
        f->entriesUsed = std::uint64_t{1} << f->bitCount;
    // Whole entries between the table start and the block's end. Example: a 100-byte block with
    // the table at 40 and 4-byte entries gives (100-40)/4 = 15 entries.
    const std::uint64_t room = b.size > f->tableOffset ? (b.size - f->tableOffset) / f->entryBytes : 0;
    f->entriesStored = room < f->entriesUsed ? room : f->entriesUsed;
    return true;
}

FileFacts file_facts(bmp::ByteView file, std::uint64_t length, HeaderFacts& h) {
    FileFacts r;
    r.length = length;
    r.fileSize = file.u32(fh::kSize);
    r.offBits = file.u32(fh::kOffBits);
    // The table can reach neither past bfOffBits nor past the file's end.
    const std::uint64_t blockEnd = r.offBits < length ? r.offBits : length;
    // Both offsets are counted from the file's start, so the file header's length is added to the
    // table's place in the header block.
    const std::uint64_t tableStart = fh::kLength + h.tableOffset;
    const std::uint64_t room = blockEnd > tableStart ? (blockEnd - tableStart) / h.entryBytes : 0;
    h.entriesStored = room < h.entriesUsed ? room : h.entriesUsed;
    // The end is taken from entriesUsed, not entriesStored, so a table cut short by bfOffBits
    // gives no gap.
    const std::uint64_t tableEnd = fh::kLength + h.tableOffset + h.entriesUsed * h.entryBytes;
    r.gap = r.offBits > tableEnd ? r.offBits - tableEnd : 0;
    r.pixelBytesHeld = length > r.offBits ? length - r.offBits : 0;
    // pixelBytes saturates on huge sizes, so a hostile header counts as truncated rather than
    // wrapping around.
    r.truncated = r.pixelBytesHeld < h.pixelBytes();
    return r;
}

bool widen_core_header(bmp::ByteView core, unsigned char** out) {
    HeaderFacts f;
    std::string why;
    // Refuses a block read_header rejects and any header that is not the 12-byte core one.
    if (!read_header(core, &f, &why) || !f.core) return false;
    // As long as GetBILength counts for a 40-byte header of this depth.
    const std::uint64_t entries = f.bitCount >= 1 && f.bitCount <= 8 ? (std::uint64_t{1} << f.bitCount) : 0;
    const std::uint64_t length = ih::kLength + 4 * entries;
    unsigned char* block = DibAlloc(static_cast<DWORD>(length));
    if (!block) return false;
    // The zero fill leaves compression 0 (rgb) and clrUsed 0. Table slots past the stored entries,
    // and the fourth byte of each copied entry, also stay zero.
    std::memset(block, 0, static_cast<std::size_t>(length));
    bmp::store_u32(block + ih::kSize, ih::kLength);
    bmp::store_u32(block + ih::kWidth, static_cast<std::uint32_t>(f.width));
    bmp::store_u32(block + ih::kHeight, static_cast<std::uint32_t>(f.height));
    bmp::store_u16(block + ih::kPlanes, f.planes);
    bmp::store_u16(block + ih::kBitCount, f.bitCount);
    bmp::store_u32(block + ih::kSizeImage, static_cast<std::uint32_t>(f.stride() * f.rows()));
    // Each stored 3-byte entry goes into a 4-byte slot at the same index.
    for (std::uint64_t i = 0; i < f.entriesStored; ++i)
        std::memcpy(block + ih::kLength + 4 * i, core.data + f.tableOffset + 3 * i, 3);
    *out = block;
    return true;
}

}  // namespace dibtool
