/*
 * Turns a decode request into a rectangle and checks it: settle_rect fills zero sizes from the
 * picture and clips negative destinations, then check_rect, run on its result, reports the first
 * bound it breaks against the locked surface and the picture.
 */
#include "rect.h"

namespace bmpdec {

DecodeRect settle_rect(const DecodeRequest& req, std::int32_t biWidth, std::int32_t biHeight) {
    DecodeRect r{req.destX, req.destY, req.width, req.height, req.srcX, req.srcY};
    if (r.width == 0) r.width = biWidth;
    if (r.height == 0) r.height = biHeight;
    // Clipping moves the source by as much as it trims: destX -3, width 10, srcX 0 becomes destX
    // 0, width 7, srcX 3.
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

RectFault check_rect(const DecodeRect& r, std::int32_t lockWidth, std::int32_t lockHeight, std::int32_t biWidth,
                     std::int32_t biHeight) {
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

}  // namespace bmpdec
