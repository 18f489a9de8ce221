#pragma once
// The rectangle of a decode: the request settled against the picture, then
// checked against the locked surface and the picture.
#include <cstdint>

#include "host_abi.h"

namespace bmpdec {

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

}  // namespace bmpdec
