#pragma once
// The codec object the plug-in publishes, and the checks behind its slots.
#include <cstddef>
#include <cstdint>

#include "host_abi.h"

namespace bmpdec {

// True when the text after the last '.' (position 0 never counts) is ".bmp",
// ignoring ASCII case; a name without such a '.' is compared whole.
bool has_bmp_extension(const char* name);

enum class CallFault {
    None,
    Version,
    NullArgument,
    Kind,
    Extension,
    SurfaceFormat,
    NoService,
    OpenFailed,
    MapFailed,
    ShortFile,
    Compressed,
    LockFailed,   // the host's code is returned instead of -1
    LockEmpty,
    Rectangle,
    RowsPastFile,
    Conversion,
};

// Settled rectangle of a decode, in 64-bit so that no step can wrap.
struct DecodeRect {
    std::int64_t destX, destY, width, height, srcX, srcY;
};

enum class RectFault { None, Width, Height, SrcX, SrcY, DestRight, DestBottom, SrcRight, SrcBottom };

// Applies the zero-size defaults and the clipping of negative destinations.
DecodeRect settle_rect(const DecodeRequest& req, std::int32_t biWidth, std::int32_t biHeight);
// The first check that fails, in the order they are made.
RectFault check_rect(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight, std::int32_t biWidth,
                     std::int32_t biHeight);

// Entries of the colour table: biClrUsed, or 2^biBitCount up to 8 bits when it is 0.
std::uint64_t colour_table_entries(std::uint32_t clrUsed, std::uint16_t bitCount);

// Byte offset of the pixel rows in a file laid out as with a 40-byte header:
// right after the masks (any compression counts as BI_BITFIELDS here) and
// the colour table.
std::uint64_t rows_offset(std::uint32_t compression, std::uint32_t clrUsed, std::uint16_t bitCount);

// What places the pixel rows in a file.
struct RowsLayout {
    std::uint32_t offBits;      // bfOffBits
    std::uint32_t biSize;
    std::uint32_t compression;
    std::uint32_t clrUsed;
    std::uint16_t bitCount;
};

// Byte offset of the pixel rows in the file: bfOffBits when it lies at or
// after the end of the colour table and the span bytes that a request reads
// from there lie within extent; otherwise rows_offset.
std::uint64_t pixel_rows_at(const RowsLayout& layout, std::uint64_t span, std::uint64_t extent);

class BmpCodec final : public _ICodec {
public:
    BmpCodec(const BmpCodec&) = delete;
    BmpCodec& operator=(const BmpCodec&) = delete;
    BmpCodec();
    ~BmpCodec() = default;

    void* BMPK_CALL DeletingDestructor(unsigned flags) override;
    int BMPK_CALL Reserved1(std::uint32_t) override { return 0; }
    int BMPK_CALL Reserved2() override { return 0; }
    int BMPK_CALL Reserved3() override { return 0; }
    int BMPK_CALL GetImageInfo(int version, const char* name, ImageInfo* info) override;
    int BMPK_CALL DecodeImage(int version, HostImage* target, const char* name,
                              const DecodeRequest* request) override;
    int BMPK_CALL SupportsFormat(unsigned flags) override { return (flags & 0x100040u) ? 1 : 0; }
};

// Ends the object, as the exit list and slot 0 do, and puts back the table
// pointer it was made with, so that a host that calls it afterwards still
// reaches the same slots.
void end_codec_object(BmpCodec* codec);

// The one instance, in static storage; null until constructed.
BmpCodec* codec_instance();
BmpCodec* construct_codec();

}  // namespace bmpdec
