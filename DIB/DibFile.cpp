// Loading a .bmp file into a CDib and saving it back, byte for byte.
#include <algorithm>
#include <cstring>
#include <limits>

#include "DibHeader.h"
#include "bmp_refusal.h"
#include "framework/framework.h"

namespace {

using bmp::Refusal;

// Shows the user message of a refusal.
void show(Refusal r) { dibfw::show_message(bmp::user_message(r), bmp::kMessageCaption); }

// Reads count bytes into block; bytes the file no longer holds read as zero.
void read_block(dibfw::File& file, unsigned char* block, DWORD count) {
    const DWORD got = file.read(block, count);
    if (got < count) std::memset(block + got, 0, count - got);
}

// Writes count bytes from block, and zeros where the block ends early.
void write_padded(dibfw::File& file, const unsigned char* block, std::uint32_t count) {
    const std::uint32_t held = std::min<std::uint32_t>(count, block ? DibSize(block) : 0);
    if (held) file.write(block, held);
    static const unsigned char zeros[4096] = {};
    for (std::uint32_t left = count - held; left > 0;) {
        const std::uint32_t n = std::min<std::uint32_t>(left, sizeof zeros);
        file.write(zeros, n);
        left -= n;
    }
}

// What a save writes, or why it refuses.
struct SaveLayout {
    Refusal refusal = Refusal::None;
    std::uint32_t headerLength = 0;  // GetBILength(), or more where the header says more follows
    std::uint32_t imageSize = 0;     // the pixel bytes the header describes
    std::uint32_t bitsWritten = 0;   // as many of those as the bits block holds
};

constexpr std::uint32_t kCoreHeader = bmp::core_header::kLength;  // the old header: 16-bit sizes, 3-byte colours

// The header bytes the header itself says follow it, as a reader finds them.
struct HeaderPromise {
    std::uint64_t fixed = 0;  // the header, and the masks behind a 40-byte bit-field header
    std::uint64_t table = 0;  // the colour table behind those
};

HeaderPromise promised_header(const unsigned char* header, const dib::HeaderFields& h) {
    HeaderPromise p;
    if (h.size == kCoreHeader) {
        const bmp::HeaderRecord core = bmp::read_header(dib::block_view(header));
        p.fixed = core.tableAt;
        p.table = core.table_end() - core.tableAt;
        return p;
    }
    p.fixed = h.size;
    // A longer header holds its masks itself; a 40-byte one has them behind it.
    if (h.size == bmp::info_header::kLength && bmp::is(h.compression, bmp::Compression::BitFields) &&
        (h.bitCount == 16 || h.bitCount == 32))
        p.fixed += bmp::info_header::kMaskBytes;
    // A reader sizes the table by biClrUsed whatever the depth, so a 24-bit
    // image may carry one that GetBILength() does not count.
    p.table = 4 * bmp::colour_table_entries(h.clrUsed, h.bitCount);
    return p;
}

// The bytes of one row as the file format stores it, or -1 without one:
// sub-byte pixels have a row length of their own, which WidthBytes() (whole
// bytes per pixel) reports as 0.
std::int64_t format_row_bytes(const unsigned char* header, const dib::HeaderFields& h) {
    if (h.size == kCoreHeader) return static_cast<std::int64_t>(bmp::read_header(dib::block_view(header)).stride);
    const bool subByte = h.bitCount == 1 || h.bitCount == 2 || h.bitCount == 4;
    if (subByte && bmp::is(h.compression, bmp::Compression::Rgb) && h.width >= 0)
        return static_cast<std::int64_t>(bmp::row_stride(static_cast<std::uint64_t>(h.width), h.bitCount));
    return -1;
}

SaveLayout plan_save(const unsigned char* header, const unsigned char* bits) {
    SaveLayout out;
    if (!header) {
        out.refusal = Refusal::NoHeader;
        return out;
    }
    const dib::HeaderFields h = dib::read_header(header);
    // Only a colour table or masks cut short are filled with zeros; a header
    // that claims more header bytes than its block holds is not a header.
    if (h.size > DibSize(header)) {
        out.refusal = Refusal::HeaderPastBlock;
        return out;
    }
    // The masks always go out, filled with zeros if the block lacks them, as
    // GetBILength() has it for 16 bits. Of a table that GetBILength() does
    // not count, what the block holds goes out: a hostile biClrUsed must not
    // turn into gigabytes of zeros, and a reader finds a table as far as the
    // original had one.
    const HeaderPromise promise = promised_header(header, h);
    const std::uint64_t headerLength =
        std::max({std::uint64_t{dib::header_length(h.size, h.bitCount, h.compression)}, promise.fixed,
                  std::min<std::uint64_t>(promise.fixed + promise.table, DibSize(header))});

    std::int64_t image;
    if (h.size == kCoreHeader) {
        image = format_row_bytes(header, h) * bmp::read_header(dib::block_view(header)).height;
    } else if (dib::is_compressed_rle(h.compression)) {
        image = h.sizeImage;
    } else {
        // Top-down images (negative height) save all their rows.
        const std::int64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
        const std::int64_t formatRow = format_row_bytes(header, h);
        const std::int64_t row = formatRow >= 0
                                     ? formatRow
                                     : static_cast<std::int32_t>(dib::width_bytes(h.bitCount, h.width));
        image = row * rows;
    }
    if (image < 0 || image > std::numeric_limits<std::int32_t>::max()) {
        out.refusal = Refusal::ImageSizeInvalid;
        return out;
    }
    if (headerLength + bmp::file_header::kLength + static_cast<std::uint64_t>(image) >
        std::numeric_limits<std::uint32_t>::max()) {
        out.refusal = Refusal::FileTooLarge;
        return out;
    }
    out.headerLength = static_cast<std::uint32_t>(headerLength);
    out.imageSize = static_cast<std::uint32_t>(image);
    if (!bits && out.imageSize != 0) out.refusal = Refusal::NoBits;
    // Pixels are never invented: a bits block cut short (a truncated file)
    // saves as the rows it holds, so loading the saved file gives the same
    // block back, and a tiny block cannot make the save write gigabytes.
    out.bitsWritten = std::min<std::uint32_t>(out.imageSize, bits ? DibSize(bits) : 0);
    return out;
}

// Reads the file at path into two new blocks stored in header and bits,
// which are null on entry: 1, or 0 with both null again.
int load_blocks(const char* path, unsigned char*& header, unsigned char*& bits) {
    dibfw::File file;
    if (!file.open(path, dibfw::File::Mode::Read)) {
        show(Refusal::CannotOpen);
        return 0;
    }
    unsigned char fileHeader[bmp::file_header::kLength];
    const DWORD got = file.read(fileHeader, sizeof fileHeader);
    const bmp::ByteView fh{fileHeader, got};
    // The length is asked only of a file that starts as a bitmap file does.
    if (bmp::check_file_start(fh) != Refusal::None) {
        show(Refusal::NotBitmap);
        file.close();
        return 0;
    }
    const std::uint64_t length = file.length();
    if (bmp::check_file_head(fh, length) != Refusal::None) return 0;
    const std::uint64_t offBits = fh.u32(bmp::file_header::kOffBits);
    const auto headerSize = static_cast<DWORD>(offBits - bmp::file_header::kLength);
    header = DibAlloc(headerSize);
    if (!header) return 0;
    read_block(file, header, headerSize);

    const auto bitsSize = static_cast<DWORD>(length - offBits);
    bits = DibAlloc(bitsSize);
    if (!bits) {
        DibFree(header);
        header = nullptr;
        return 0;
    }
    read_block(file, bits, bitsSize);
    file.close();
    return 1;
}

}  // namespace

int CDib::LoadFile2Dib(const char* path) {
    Empty();
    // A file error ends the load with the object empty, as every other
    // failure does: its blocks would hold bytes that were never read.
    try {
        return load_blocks(path, m_pBitmapInfo, m_pBits);
    } catch (...) {
        Empty();
        throw;
    }
}

int CDib::SaveDib2File(const char* path) {
    const SaveLayout layout = plan_save(m_pBitmapInfo, m_pBits);
    // Refused before the file is created, so an existing file survives.
    if (layout.refusal != Refusal::None) return 0;

    // The new file replaces the old one only once it is whole; a failure on
    // the way leaves the old file as it was.
    dibfw::File file;
    if (!file.open(path, dibfw::File::Mode::Replace)) {
        show(Refusal::CannotOpen);
        return 0;
    }
    const std::uint32_t offBits = layout.headerLength + bmp::file_header::kLength;
    unsigned char fileHeader[bmp::file_header::kLength] = {};
    bmp::store_u16(fileHeader + bmp::file_header::kType, bmp::file_header::kSignature);
    // bfSize is the length of the file written.
    bmp::store_u32(fileHeader + bmp::file_header::kSize, offBits + layout.bitsWritten);
    bmp::store_u32(fileHeader + bmp::file_header::kOffBits, offBits);
    file.write(fileHeader, sizeof fileHeader);
    write_padded(file, m_pBitmapInfo, layout.headerLength);
    if (layout.bitsWritten) file.write(m_pBits, layout.bitsWritten);
    file.commit();
    return 1;
}
