#include "bmp_refusal.h"

#include <algorithm>
#include <limits>

#include "bmp_header.h"

namespace bmp {

namespace {

namespace fh = file_header;
namespace ih = info_header;

// The two user messages, GBK-encoded.
constexpr char kCannotOpen[] =
    "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xBB\xF2\xB6\xC1\xC8\xA1\xB4\xED\xCE\xF3\xA1\xA3";
constexpr char kNotBitmap[] = "\xB2\xBB\xCA\xC7" "bitmap" "\xCD\xBC\xC6\xAC\xCE\xC4\xBC\xFE.";

// A plain comparison: the plug-in links this file too, and imports no C library for it.
bool same_text(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

// Rows of a height, whatever its sign; -2^31 gives 2^31.
std::uint64_t magnitude(std::int32_t v) {
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(std::int64_t{v}) : static_cast<std::uint64_t>(v);
}

// The header bytes the header itself says follow it, as a reader finds them.
struct HeaderPromise {
    std::uint64_t fixed = 0;  // the header, and the masks behind a 40-byte bit-field header
    std::uint64_t table = 0;  // the colour table behind those
};

HeaderPromise promised_header(ByteView header, const HeaderRecord& h) {
    HeaderPromise p;
    if (h.size == core_header::kLength) {
        const HeaderRecord core = read_header(header);
        p.fixed = core.tableAt;
        p.table = core.table_end() - core.tableAt;
        return p;
    }
    p.fixed = h.size;
    // A longer header holds its masks itself; a 40-byte one has them behind it.
    if (h.size == ih::kLength && is(h.compression, Compression::BitFields) && (h.bitCount == 16 || h.bitCount == 32))
        p.fixed += ih::kMaskBytes;
    // A reader sizes the table by biClrUsed whatever the depth, so a 24-bit
    // image may carry one that the reported length does not count.
    p.table = 4 * colour_table_entries(h.clrUsed, h.bitCount);
    return p;
}

// The bytes of one row as the file format stores it, or -1 without one:
// sub-byte pixels have a row length of their own, which the reported row
// length (whole bytes per pixel) gives as 0.
std::int64_t format_row_bytes(ByteView header, const HeaderRecord& h) {
    if (h.size == core_header::kLength) return static_cast<std::int64_t>(read_header(header).stride);
    const bool subByte = h.bitCount == 1 || h.bitCount == 2 || h.bitCount == 4;
    if (subByte && is(h.compression, Compression::Rgb) && h.width >= 0)
        return static_cast<std::int64_t>(row_stride(static_cast<std::uint64_t>(h.width), h.bitCount));
    return -1;
}

// The pixel bytes the header describes, in 64 bits: negative or huge values
// are the caller's to refuse.
std::int64_t described_image_bytes(ByteView header, const HeaderRecord& h) {
    if (h.size == core_header::kLength) return format_row_bytes(header, h) * read_header(header).height;
    if (is_rle(h.compression)) return h.sizeImage;
    // Top-down images (negative height) save all their rows.
    const std::int64_t rows = h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height;
    const std::int64_t formatRow = format_row_bytes(header, h);
    const std::int64_t row =
        formatRow >= 0 ? formatRow : static_cast<std::int32_t>(reported_row_bytes(h.bitCount, h.width));
    return row * rows;
}

}  // namespace

const char kMessageCaption[] = "error";

const char* refusal_text(Refusal r) {
    switch (r) {
    case Refusal::None: return "done";
    case Refusal::CannotOpen: return "cannot open the file";
    case Refusal::NotBitmap: return "not a bitmap file";
    case Refusal::OffsetInHeader: return "its pixel data offset leaves no room for a 40-byte header";
    case Refusal::OffsetPastEnd: return "its pixel data offset lies past the end of the file";
    case Refusal::BitsTooLarge: return "more than 4 GiB of pixel data";
    case Refusal::NoMemory: return "not enough memory";
    case Refusal::NoHeader: return "no picture to save";
    case Refusal::HeaderPastBlock: return "its header claims more bytes than its header block holds";
    case Refusal::ImageSizeInvalid: return "its header describes no pixel size that can be written";
    case Refusal::FileTooLarge: return "the file would exceed 4 GiB";
    case Refusal::NoBits: return "its header describes pixels and there is no bits block";
    case Refusal::RectEmpty: return "the rectangle is empty";
    case Refusal::PictureEmpty: return "the picture has no pixels";
    case Refusal::RectOutside: return "the rectangle lies outside the picture";
    case Refusal::HeaderTooShort: return "its header is shorter than 40 bytes";
    case Refusal::Compressed: return "compressed (run-length) rows";
    case Refusal::SubBytePixels: return "pixels of less than a byte";
    case Refusal::RowsMissing: return "the file holds fewer rows of pixels than its header describes";
    case Refusal::TooLarge: return "the result would exceed 2 GiB";
    case Refusal::NoPicture: return "no picture is loaded";
    case Refusal::NotSixteenBit: return "not a 16-bit picture";
    case Refusal::NoBitFields: return "a 16-bit picture without bit-field masks";
    case Refusal::NegativeWidth: return "its width is negative";
    case Refusal::HeaderUndrawable: return "its header cannot be drawn";
    case Refusal::RunLengthNotHeld: return "its run-length data is not all in the file";
    case Refusal::NoWholeRow: return "the file holds no whole row of pixels";
    case Refusal::StretchNeedsAllRows: return "a stretched paint needs every row";
    case Refusal::Version: return "an interface version other than 1";
    case Refusal::NullArgument: return "a required argument is missing";
    case Refusal::TargetKind: return "the target is not an image";
    case Refusal::Extension: return "the decoder takes only names ending in .bmp";
    case Refusal::NoService: return "the host offers no file service";
    case Refusal::MapFailed: return "the file cannot be mapped";
    case Refusal::ShortFile: return "the file ends inside its headers";
    case Refusal::SurfaceFormat: return "the surface is neither ARGB32 nor 8-bit";
    case Refusal::LockFailed: return "the host did not lock the surface";
    case Refusal::LockEmpty: return "the locked surface has no pixels";
    case Refusal::Rectangle: return "the rectangle does not fit the picture and its surface";
    case Refusal::Conversion: return "no conversion of this depth into this surface";
    case Refusal::RowsPastFile: return "the file ends before the rows its header describes";
    }
    return "refused";
}

const char* user_message(Refusal r) {
    if (r == Refusal::CannotOpen) return kCannotOpen;
    if (r == Refusal::NotBitmap) return kNotBitmap;
    return nullptr;
}

Refusal message_reason(const char* text) {
    if (!text) return Refusal::None;
    if (same_text(text, kCannotOpen)) return Refusal::CannotOpen;
    if (same_text(text, kNotBitmap)) return Refusal::NotBitmap;
    return Refusal::None;
}

Refusal check_file_start(ByteView head) {
    if (!head.covers(0, fh::kLength) || head.u16(fh::kType) != fh::kSignature) return Refusal::NotBitmap;
    return Refusal::None;
}

Refusal check_file_head(ByteView head, std::uint64_t length) {
    if (check_file_start(head) != Refusal::None) return Refusal::NotBitmap;
    const std::uint64_t offBits = head.u32(fh::kOffBits);
    // The header block must hold a whole BITMAPINFOHEADER and the bits must
    // start inside the file; anything else cannot be allocated as a block.
    if (offBits < fh::kLength + ih::kLength) return Refusal::OffsetInHeader;
    if (offBits > length) return Refusal::OffsetPastEnd;
    if (length - offBits > std::numeric_limits<std::uint32_t>::max()) return Refusal::BitsTooLarge;
    return Refusal::None;
}

Refusal check_crop(ByteView header, ByteView bits, Rect32 rect, Rect32& cut) {
    // The picture's bounds as Width() and Height() give them; a rectangle
    // that is empty or does not meet them cuts nothing.
    const Rect32 bounds{0, 0, header.i32(ih::kWidth), header.i32(ih::kHeight)};
    cut = Rect32{std::max(bounds.left, rect.left), std::max(bounds.top, rect.top), std::min(bounds.right, rect.right),
                 std::min(bounds.bottom, rect.bottom)};
    const Refusal outside = rect.right <= rect.left || rect.bottom <= rect.top       ? Refusal::RectEmpty
                            : bounds.right <= bounds.left || bounds.bottom <= bounds.top ? Refusal::PictureEmpty
                            : cut.right <= cut.left || cut.bottom <= cut.top             ? Refusal::RectOutside
                                                                                         : Refusal::None;
    if (outside != Refusal::None) {
        cut = Rect32{0, 0, 0, 0};
        return outside;
    }
    // Only uncompressed rows of whole-byte pixels can be cut, and only from a
    // header that holds the fields the copy rewrites and a bits block that
    // holds every row its header describes.
    if (header.u32(ih::kSize) < ih::kLength) return Refusal::HeaderTooShort;
    if (!bits.data) return Refusal::NoPicture;
    const std::uint16_t bitCount = header.u16(ih::kBitCount);
    if (is_rle(header.u32(ih::kCompression))) return Refusal::Compressed;
    const std::uint32_t wholeBits = whole_byte_bits(bitCount);
    if (wholeBits == 0) return Refusal::SubBytePixels;
    // Width and height are positive: the bounds were not empty.
    const std::uint64_t stride = row_stride(static_cast<std::uint64_t>(bounds.right), wholeBits);
    if (static_cast<std::uint64_t>(bounds.bottom) > bits.size / stride) return Refusal::RowsMissing;
    const std::uint64_t cutStride = row_stride(static_cast<std::uint64_t>(cut.right - cut.left), wholeBits);
    if (cutStride * static_cast<std::uint64_t>(cut.bottom - cut.top) > kMaxImageBytes) return Refusal::TooLarge;
    return Refusal::None;
}

Refusal check_to24(ByteView header, ByteView bits) {
    if (!header.data || !bits.data) return Refusal::NoPicture;
    if (header.u16(ih::kBitCount) != 16) return Refusal::NotSixteenBit;
    if (!is(header.u32(ih::kCompression), Compression::BitFields)) return Refusal::NoBitFields;
    // Top-down sources convert too: |height| rows in the order they are stored.
    // A negative width has no rows to convert.
    const std::int32_t width = header.i32(ih::kWidth);
    if (width < 0) return Refusal::NegativeWidth;
    const std::uint64_t rows = magnitude(header.i32(ih::kHeight));
    // A source cut short cannot fill the new image.
    if (row_stride(static_cast<std::uint64_t>(width), 16) * rows > bits.size) return Refusal::RowsMissing;
    if (row_stride(static_cast<std::uint64_t>(width), 24) * rows > kMaxImageBytes) return Refusal::TooLarge;
    return Refusal::None;
}

Refusal check_paint(ByteView header, ByteView bits, bool stretched, PaintBacking& b) {
    b = PaintBacking{};
    if (!header.data || !bits.data) return Refusal::NoPicture;
    b.formatError = parse_format(header, b.format);
    if (b.formatError != FormatError::Ok) return Refusal::HeaderUndrawable;
    const DibFormat& f = b.format;
    const auto height = static_cast<std::uint64_t>(f.height);
    if (f.is_rle()) {
        // Run-length data is read up to biSizeImage bytes; it has no separable rows.
        b.rowsHeld = f.sizeImage != 0 && f.sizeImage <= bits.size ? height : 0;
        if (b.rowsHeld == 0) return Refusal::RunLengthNotHeld;
    } else {
        b.rowsHeld = std::min<std::uint64_t>(bits.size / f.stride, height);
        if (b.rowsHeld == 0) return Refusal::NoWholeRow;
    }
    // Stretching reads every row; unscaled drawing can be limited to the rows held.
    if (stretched && b.rowsHeld < height) return Refusal::StretchNeedsAllRows;
    return Refusal::None;
}

Refusal check_save(ByteView header, ByteView bits, SavePlan& plan) {
    plan = SavePlan{};
    if (!header.data) return Refusal::NoHeader;
    const HeaderRecord h = read_info_header(header);
    // Only a colour table or masks cut short are filled with zeros; a header
    // that claims more header bytes than its block holds is not a header.
    if (h.size > header.size) return Refusal::HeaderPastBlock;
    // The masks always go out, filled with zeros if the block lacks them, as
    // the reported length has it for 16 bits. Of a table that it does not
    // count, what the block holds goes out: a hostile biClrUsed must not turn
    // into gigabytes of zeros, and a reader finds a table as far as the
    // original had one.
    const HeaderPromise promise = promised_header(header, h);
    const std::uint64_t headerLength =
        std::max({std::uint64_t{reported_header_length(h.size, h.bitCount, h.compression)}, promise.fixed,
                  std::min<std::uint64_t>(promise.fixed + promise.table, header.size)});
    const std::int64_t image = described_image_bytes(header, h);
    if (image < 0 || image > std::numeric_limits<std::int32_t>::max()) return Refusal::ImageSizeInvalid;
    if (headerLength + fh::kLength + static_cast<std::uint64_t>(image) > std::numeric_limits<std::uint32_t>::max())
        return Refusal::FileTooLarge;
    plan.headerLength = static_cast<std::uint32_t>(headerLength);
    plan.imageSize = static_cast<std::uint32_t>(image);
    // Pixels are never invented: a bits block cut short (a truncated file)
    // saves as the rows it holds, so loading the saved file gives the same
    // block back, and a tiny block cannot make the save write gigabytes.
    plan.bitsWritten = static_cast<std::uint32_t>(std::min<std::uint64_t>(plan.imageSize, bits.size));
    if (!bits.data && plan.imageSize != 0) return Refusal::NoBits;
    return Refusal::None;
}

DecodeRect settle_decode_rect(std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                              std::int32_t srcX, std::int32_t srcY, std::int32_t biWidth, std::int32_t biHeight) {
    DecodeRect r{destX, destY, width, height, srcX, srcY};
    if (r.width == 0) r.width = biWidth;
    if (r.height == 0) r.height = biHeight;
    if (r.destX < 0) {
        r.width += r.destX;
        r.srcX -= r.destX;
        r.destX = 0;
    }
    if (r.destY < 0) {
        r.height += r.destY;
        r.srcY -= r.destY;
        r.destY = 0;
    }
    return r;
}

RectFault check_decode_rect(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight,
                            std::int32_t biWidth, std::int32_t biHeight) {
    if (r.width <= 0) return RectFault::Width;
    if (r.height <= 0) return RectFault::Height;
    if (r.srcX < 0) return RectFault::SrcX;
    if (r.srcY < 0) return RectFault::SrcY;
    if (r.destX + r.width > lockWidth) return RectFault::DestRight;
    if (r.destY + r.height > lockHeight) return RectFault::DestBottom;
    if (r.srcX + r.width > biWidth) return RectFault::SrcRight;
    if (r.srcY + r.height > biHeight) return RectFault::SrcBottom;
    return RectFault::None;
}

ConversionFault check_conversion(std::uint16_t bitCount, DecodeSurface surface) {
    if (surface == DecodeSurface::Other) return ConversionFault::TargetFormat;
    if ((bitCount & 0xF) == 0) return ConversionFault::Depth;
    for (const DecodePair& p : kDecodePairs)
        if (p.bitCount == bitCount && p.surface == surface) return ConversionFault::None;
    return ConversionFault::NoConverter;
}

Refusal check_decode_source(std::uint32_t compression) {
    return decodable_compression(compression) ? Refusal::None : Refusal::Compressed;
}

Refusal check_decode_fit(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight,
                         std::int32_t biWidth, std::int32_t biHeight, std::uint16_t bitCount,
                         DecodeSurface surface) {
    if (check_decode_rect(r, lockWidth, lockHeight, biWidth, biHeight) != RectFault::None) return Refusal::Rectangle;
    if (check_conversion(bitCount, surface) != ConversionFault::None) return Refusal::Conversion;
    return Refusal::None;
}

}  // namespace bmp
