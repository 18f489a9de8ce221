// Region copy between two images of one depth, and sub-images cut out into a
// new pair of blocks. Rows are addressed in 64-bit arithmetic and every row is
// checked against DibSize of its block before a byte of it is touched.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "DibHeader.h"
#include "bmp_refusal.h"

namespace {

// x + d clamped to 32 bits: an extent that runs past the coordinate range
// reaches its end instead of wrapping round to the other side.
LONG saturated_add(LONG x, LONG d) {
    const std::int64_t s = static_cast<std::int64_t>(x) + d;
    return static_cast<LONG>(std::clamp<std::int64_t>(s, std::numeric_limits<LONG>::min(),
                                                       std::numeric_limits<LONG>::max()));
}

// What the row copy of one image needs to know; empty when its rows cannot be
// addressed (no bits block, compressed data, or less than a byte per pixel).
struct RowImage {
    unsigned char* bits = nullptr;
    std::uint64_t blockSize = 0;
    std::int64_t stride = 0;
    bool addressable = false;
};

RowImage row_image(const unsigned char* header, unsigned char* bits) {
    RowImage img;
    if (!header || !bits) return img;
    const dib::HeaderFields h = dib::read_header(header);
    if (dib::is_compressed_rle(h.compression) || dib::bytes_per_pixel(h.bitCount) == 0) return img;
    img.bits = bits;
    img.blockSize = DibSize(bits);
    img.stride = dib::row_bytes64(h.bitCount, h.width);
    img.addressable = img.stride >= 0;
    return img;
}

// True when bytes [offset, offset + count) lie inside the block.
bool inside(const RowImage& img, std::uint64_t offset, std::uint64_t count) {
    return offset <= img.blockSize && count <= img.blockSize - offset;
}

// True when `rows` rows of the image's stride fit in its block. A stride of
// 8191 bytes a pixel times 2^31 pixels times 2^31 rows does not fit 64 bits,
// so the product is never formed for rows that cannot fit.
bool rows_fit(const RowImage& img, std::uint64_t rows) {
    const auto stride = static_cast<std::uint64_t>(img.stride);
    return stride == 0 || rows <= img.blockSize / stride;
}

// Where `count` bytes from `column` of row `row` start; false when they do
// not lie inside the block.
bool row_span(const RowImage& img, std::uint64_t row, std::uint64_t column, std::uint64_t count,
              std::uint64_t& offset) {
    if (!rows_fit(img, row)) return false;
    offset = row * static_cast<std::uint64_t>(img.stride) + column;  // at most the block size plus 2^44
    return inside(img, offset, count);
}

// The header block of a sub-image: a 40-byte header followed by the colour
// table or the masks: as long as its own GetBILength(), and for bit fields
// GetBILength() does not count (32 bits) 12 bytes more, since a 40-byte
// header is read with its masks behind it. Bytes the source block does not
// hold read as zero. Null when it cannot be allocated.
unsigned char* sub_header(const unsigned char* source, const dib::HeaderFields& h, const RECT& r) {
    constexpr DWORD kHeader = bmp::info_header::kLength;
    constexpr DWORD kMasks = bmp::info_header::kMaskBytes;
    DWORD tail = dib::header_length(kHeader, h.bitCount, h.compression) - kHeader;
    const bool masks = bmp::is(h.compression, bmp::Compression::BitFields) && h.bitCount > 8;
    if (masks) tail = kMasks;
    unsigned char* out = DibAlloc(kHeader + tail);
    if (!out) return nullptr;
    std::memset(out, 0, kHeader + tail);

    const std::uint64_t held = DibSize(source);
    std::memcpy(out, source, static_cast<std::size_t>(std::min<std::uint64_t>(held, kHeader)));
    // A colour table follows the header whatever its size; bit-field masks
    // stand at byte 40 even inside a longer header.
    const std::uint64_t from = masks ? kHeader : h.size;
    if (from < held) {
        const std::uint64_t n = std::min<std::uint64_t>(tail, held - from);
        std::memcpy(out + kHeader, source + from, static_cast<std::size_t>(n));
    }

    namespace ih = bmp::info_header;
    bmp::store_u32(out + ih::kSize, kHeader);
    bmp::store_u32(out + ih::kWidth, static_cast<std::uint32_t>(r.right - r.left));
    bmp::store_u32(out + ih::kHeight, static_cast<std::uint32_t>(r.bottom - r.top));
    bmp::store_u32(out + ih::kSizeImage, 0);
    bmp::store_u32(out + ih::kXPelsPerMeter, 0);
    bmp::store_u32(out + ih::kYPelsPerMeter, 0);
    return out;
}

}  // namespace

int CDib::BitBlt(CDib* source, POINT sourceOrigin, POINT destOrigin, SIZE extent, int) {
    if (source->GetBitsCount() != GetBitsCount()) return 0;

    const auto srcWidth = static_cast<int>(source->Width());
    const auto srcHeight = static_cast<int>(source->Height());
    const auto dstWidth = static_cast<int>(Width());
    const auto dstHeight = static_cast<int>(Height());
    const std::uint64_t bpp = dib::bytes_per_pixel(GetBitsCount());

    RECT srcBounds, dstBounds, srcRect, dstRect;
    ::SetRect(&srcBounds, 0, 0, srcWidth, srcHeight);
    ::SetRect(&dstBounds, 0, 0, dstWidth, dstHeight);
    ::SetRect(&srcRect, sourceOrigin.x, sourceOrigin.y, saturated_add(sourceOrigin.x, extent.cx),
              saturated_add(sourceOrigin.y, extent.cy));
    ::SetRect(&dstRect, destOrigin.x, destOrigin.y, saturated_add(destOrigin.x, extent.cx),
              saturated_add(destOrigin.y, extent.cy));

    RECT a, b, r;
    if (!::IntersectRect(&a, &srcBounds, &srcRect)) return 1;
    if (!::IntersectRect(&b, &dstBounds, &dstRect)) return 1;
    if (!::IntersectRect(&r, &a, &b)) return 1;

    const RowImage from = row_image(source->GetBitmapInfo(), source->GetBits());
    const RowImage to = row_image(m_pBitmapInfo, GetBits());
    if (!from.addressable || !to.addressable) return 1;

    // r lies inside both bounds, so every coordinate is non-negative.
    const std::uint64_t column = static_cast<std::uint64_t>(r.left) * bpp;
    const std::uint64_t count = static_cast<std::uint64_t>(r.right - r.left) * bpp;
    for (std::int64_t y = r.top; y < r.bottom; ++y) {
        // Rows climb through both blocks, so the first row that does not fit
        // ends the copy: a short block keeps the rows it holds.
        std::uint64_t fromOffset = 0, toOffset = 0;
        const auto row = static_cast<std::uint64_t>(y);
        if (!row_span(from, row, column, count, fromOffset) || !row_span(to, row, column, count, toOffset)) break;
        // memmove: an image copied onto itself overlaps exactly.
        std::memmove(to.bits + toOffset, from.bits + fromOffset, static_cast<std::size_t>(count));
    }
    return 1;
}

int CDib::CreateSubDib(CDib* target, RECT rect) {
    target->Empty();

    bmp::Rect32 cut{};
    if (bmp::check_crop(dib::block_view(m_pBitmapInfo), dib::block_view(m_pBits),
                        bmp::Rect32{rect.left, rect.top, rect.right, rect.bottom}, cut) != bmp::Refusal::None)
        return 0;
    const RECT r{cut.left, cut.top, cut.right, cut.bottom};
    const dib::HeaderFields h = dib::read_header(m_pBitmapInfo);
    const RowImage src = row_image(m_pBitmapInfo, m_pBits);
    const auto height = static_cast<std::int64_t>(h.height);  // positive: the cut is not empty

    const std::uint64_t bpp = dib::bytes_per_pixel(h.bitCount);
    const std::uint64_t rowBytes = bpp * static_cast<std::uint64_t>(r.right - r.left);
    const std::uint64_t stride =
        bmp::row_stride(static_cast<std::uint64_t>(r.right - r.left), dib::whole_byte_bits(h.bitCount));
    const std::uint64_t size = stride * static_cast<std::uint64_t>(r.bottom - r.top);  // at most 2 GiB

    unsigned char* header = sub_header(m_pBitmapInfo, h, r);
    if (!header) return 0;
    unsigned char* bits = DibAlloc(static_cast<DWORD>(size));
    if (!bits) {
        DibFree(header);
        return 0;
    }

    // Picture rows top..bottom-1 are memory rows height-bottom..height-top-1.
    const std::uint64_t column = static_cast<std::uint64_t>(r.left) * bpp;
    unsigned char* out = bits;
    for (std::int64_t j = height - r.bottom; j < height - r.top; ++j, out += stride) {
        std::memcpy(out, m_pBits + static_cast<std::uint64_t>(j * src.stride) + column,
                    static_cast<std::size_t>(rowBytes));
        // The fill bytes would otherwise carry whatever the allocator left there.
        std::memset(out + rowBytes, 0, static_cast<std::size_t>(stride - rowBytes));
    }

    target->AttachDib(header, bits);
    return 1;
}
