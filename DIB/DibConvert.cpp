// 16-bit 5-6-5 bit-field images to 24-bit BI_RGB images, in one pass.
#include <cstdint>
#include <cstring>

#include "DibHeader.h"
#include "bmp_refusal.h"
#include "row_kernels.h"

namespace {

constexpr std::uint32_t kRed565 = 0xF800;
constexpr std::size_t kRedMaskOffset = bmp::info_header::kMasks;

unsigned char* result_header(LONG width, LONG height) {
    namespace ih = bmp::info_header;
    unsigned char* h = DibAlloc(ih::kLength);
    if (!h) return nullptr;
    std::memset(h, 0, ih::kLength);
    bmp::store_u32(h + ih::kSize, ih::kLength);
    bmp::store_u32(h + ih::kWidth, static_cast<std::uint32_t>(width));
    bmp::store_u32(h + ih::kHeight, static_cast<std::uint32_t>(height));
    bmp::store_u16(h + ih::kPlanes, 1);
    bmp::store_u16(h + ih::kBitCount, 24);
    bmp::store_u32(h + ih::kCompression, static_cast<std::uint32_t>(bmp::Compression::Rgb));
    return h;
}

}  // namespace

int CDib::Convert16To24(CDib* target) {
    if (bmp::check_to24(dib::block_view(m_pBitmapInfo), dib::block_view(m_pBits)) != bmp::Refusal::None) return 0;
    const dib::HeaderFields h = dib::read_header(m_pBitmapInfo);

    // Top-down sources convert too: |height| rows in the order they are stored.
    const std::uint64_t width = static_cast<std::uint64_t>(h.width);
    const std::uint64_t rows = h.height < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(h.height)
                                            : static_cast<std::uint64_t>(h.height);
    const std::uint64_t srcStride = bmp::row_stride(width, 16);
    const std::uint64_t rowBytes = 3 * width;
    const std::uint64_t stride = bmp::row_stride(width, 24);

    unsigned char* header = result_header(h.width, h.height);
    if (!header) return 0;
    const auto size = static_cast<DWORD>(stride * rows);
    unsigned char* bits = DibAlloc(size);
    if (!bits) {
        DibFree(header);
        return 0;
    }

    // Any other layout gives a black image of the same size.
    const bmp::ByteView info = dib::block_view(m_pBitmapInfo);
    // Rows of no pixels need no pass: a zero width may come with 2^31 rows.
    if (width != 0 && info.u32(kRedMaskOffset) == kRed565) {
        const unsigned char* src = m_pBits;
        unsigned char* dst = bits;
        // Blue and red get their low three bits set, green none, so white
        // comes out as 255, 252, 255. No streaming stores: the pages of a new
        // block have just been cleared by the system and are still in the cache.
        const bmpk::rows::Kernels& k = *bmpk::rows::active();
        for (std::uint64_t i = 0; i < rows; ++i, src += srcStride, dst += stride) {
            k.rgb565_to_bgr24(dst, src, static_cast<std::size_t>(width), false);
            std::memset(dst + rowBytes, 0, static_cast<std::size_t>(stride - rowBytes));
        }
    } else {
        std::memset(bits, 0, size);
    }

    // For target == this, AttachDib frees the 16-bit blocks only now, after
    // the last pixel has been read.
    target->AttachDib(header, bits);
    return 1;
}
