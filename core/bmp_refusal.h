#pragma once
// Why CDib or the decoder plug-in refuses: one named reason per refusal, with
// a short English text, and the checks that work each one out. CDib and the
// plug-in decide by these checks; a tool that wants to say why a call failed
// runs the same check on the same bytes. The library's two user messages
// (GBK) are here too, the only copy in the product.
#include <cstdint>

#include "bmp_format.h"
#include "bmp_layout.h"

namespace bmp {

enum class Refusal : std::uint8_t {
    None,
    // Load (LoadFile2Dib) and save (SaveDib2File).
    CannotOpen,          // the file cannot be opened (load) or created (save)
    NotBitmap,           // shorter than a file header, or not starting with "BM"
    OffsetInHeader,      // bfOffBits leaves no room for a 40-byte header
    OffsetPastEnd,       // bfOffBits lies past the end of the file
    BitsTooLarge,        // more than 4 GiB of pixel data
    NoMemory,            // a block could not be allocated
    NoHeader,            // no header block to save
    HeaderPastBlock,     // biSize claims more bytes than the header block holds
    ImageSizeInvalid,    // the pixel bytes the header describes are negative or above 2 GiB
    FileTooLarge,        // the file would exceed 4 GiB
    NoBits,              // the header describes pixels and there is no bits block
    // Crop (CreateSubDib).
    RectEmpty,           // the rectangle is empty
    PictureEmpty,        // the picture has no pixels
    RectOutside,         // the rectangle does not meet the picture
    HeaderTooShort,      // a header shorter than 40 bytes
    Compressed,          // run-length rows
    SubBytePixels,       // pixels of less than a byte
    RowsMissing,         // the bits block holds fewer rows than the header describes
    TooLarge,            // the result would exceed 2 GiB
    // Convert16To24.
    NoPicture,           // no header or no bits block
    NotSixteenBit,       // a depth other than 16 bits
    NoBitFields,         // 16 bits without bit-field masks
    NegativeWidth,       // a negative width
    // PaintDIB.
    HeaderUndrawable,    // the header cannot be drawn (see FormatError)
    RunLengthNotHeld,    // biSizeImage is 0 or more than the bits block holds
    NoWholeRow,          // the bits block holds no whole row
    StretchNeedsAllRows, // a stretched paint needs every row
    // The decoder plug-in (GetImageInfo and DecodeImage).
    Version,             // an interface version other than 1
    NullArgument,        // a required pointer is null
    TargetKind,          // the target is not an image
    Extension,           // the name does not end in .bmp
    NoService,           // the host gave no media service
    MapFailed,           // the file could not be mapped
    ShortFile,           // the file ends inside its headers
    SurfaceFormat,       // neither an ARGB32 nor an 8-bit surface
    LockFailed,          // the host refused to lock the target
    LockEmpty,           // the lock gave no pixels
    Rectangle,           // the settled rectangle does not fit the surface and the picture
    Conversion,          // no converter for this depth and surface format
    RowsPastFile,        // the rows the rectangle reads lie past the file's end
};

// A short English text for the reason: "not a bitmap file".
const char* refusal_text(Refusal r);

// ---- The library's user messages ------------------------------------------------

// The caption of both messages.
extern const char kMessageCaption[];
// The GBK text CDib shows for a refusal, or null when it shows none.
const char* user_message(Refusal r);
// The reason a user message stands for (None for a text CDib never shows).
Refusal message_reason(const char* text);

// ---- CDib's checks ----------------------------------------------------------------

struct Rect32 {
    std::int32_t left, top, right, bottom;
};

// Whether a file whose first bytes are `head` (up to 14 of them) starts as a
// bitmap file does; needs no length, so a loader asks for none before it.
Refusal check_file_start(ByteView head);
// Whether a file whose first bytes are `head` and whose length is `length`
// can be loaded into two blocks.
Refusal check_file_head(ByteView head, std::uint64_t length);

// Cutting `rect` out of the picture. `header` and `bits` are the blocks (a
// null bits block has no bytes and no address). On success `cut` is the
// rectangle clipped to the picture.
Refusal check_crop(ByteView header, ByteView bits, Rect32 rect, Rect32& cut);

// Converting a 16-bit bit-field picture to 24 bits.
Refusal check_to24(ByteView header, ByteView bits);

// What the blocks can back when painted: GDI reads the header block as far
// as its fields say and the pixel array as far as the call announces.
struct PaintBacking {
    DibFormat format;
    std::uint64_t rowsHeld = 0;  // whole rows of the image in the bits block
    FormatError formatError = FormatError::Ok;
};
// Painting the blocks, unscaled or stretched. `backing` is filled as far as
// the checks got.
Refusal check_paint(ByteView header, ByteView bits, bool stretched, PaintBacking& backing);

// What a save writes: the header block's bytes behind the file header (its
// reported length, or more where the header says more follows), the pixel
// bytes the header describes, and as many of those as the bits block holds.
struct SavePlan {
    std::uint32_t headerLength = 0;
    std::uint32_t imageSize = 0;
    std::uint32_t bitsWritten = 0;
};
// Saving the blocks. `plan` is filled as far as the checks got.
Refusal check_save(ByteView header, ByteView bits, SavePlan& plan);

// ---- The decoder's pictures and surfaces -----------------------------------------

// The surfaces the decoder writes; Other stands for any format it does not take.
enum class DecodeSurface : std::uint8_t { Argb32, Gray8, Other };

// The depth and surface pairs it converts: 8-bit palette rows into either
// surface, 24-bit rows into ARGB only. Its converter table holds one
// converter for each pair and no other.
struct DecodePair {
    std::uint16_t bitCount;
    DecodeSurface surface;
};
inline constexpr DecodePair kDecodePairs[] = {
    {8, DecodeSurface::Gray8},
    {8, DecodeSurface::Argb32},
    {24, DecodeSurface::Argb32},
};

enum class ConversionFault {
    None,
    TargetFormat,  // neither the ARGB32 nor the 8-bit surface
    Depth,         // low four bits of biBitCount are 0
    NoConverter,   // a depth and surface pair that is not among kDecodePairs
};
// Which pair may be converted; looks at nothing but its arguments.
ConversionFault check_conversion(std::uint16_t bitCount, DecodeSurface surface);

// Only uncompressed rows are decoded: run-length data read as rows is never right.
constexpr bool decodable_compression(std::uint32_t compression) {
    return is(compression, Compression::Rgb) || is(compression, Compression::BitFields);
}

// ---- The decoder's rectangle and conversion ---------------------------------------

// A decode request settled against the picture, in 64-bit so no step wraps.
struct DecodeRect {
    std::int64_t destX, destY, width, height, srcX, srcY;
};
enum class RectFault { None, Width, Height, SrcX, SrcY, DestRight, DestBottom, SrcRight, SrcBottom };

// Applies the zero-size defaults and the clipping of negative destinations.
DecodeRect settle_decode_rect(std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                              std::int32_t srcX, std::int32_t srcY, std::int32_t biWidth, std::int32_t biHeight);
// The first check that fails, in the order they are made.
RectFault check_decode_rect(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight,
                            std::int32_t biWidth, std::int32_t biHeight);

// The decoder's checks of a picture before it locks the surface: Compressed or None.
Refusal check_decode_source(std::uint32_t compression);
// Its checks once the surface is locked, in the order it makes them: the
// settled rectangle against the surface and the picture (Rectangle), then
// the depth against the surface (Conversion).
Refusal check_decode_fit(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight,
                         std::int32_t biWidth, std::int32_t biHeight, std::uint16_t bitCount,
                         DecodeSurface surface);

}  // namespace bmp
