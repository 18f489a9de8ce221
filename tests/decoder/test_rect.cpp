// Settling the requested rectangle and checking it, apart from any file.
#include <gtest/gtest.h>

#include <climits>

#include "bmp_refusal.h"
#include "host_abi.h"

namespace {

// Passes the request's fields to settle_decode_rect in its own order: destination, size, source,
// then the picture's width and height.
bmp::DecodeRect settle(const DecodeRequest& q, std::int32_t biWidth, std::int32_t biHeight) {
    return bmp::settle_decode_rect(q.destX, q.destY, q.width, q.height, q.srcX, q.srcY, biWidth, biHeight);
}

struct RectCheckCase {
    const char* name;
    DecodeRequest req;
    bmp::RectFault want;
};

// A 100 x 50 picture into a 100 x 50 surface; sums near 2^31 must refuse, not wrap.
TEST(RectangleCheck, RefusesWithoutOverflow) {
    // Zero width and height request the whole picture. A destination, size or source near INT_MAX
    // or INT_MIN must give the named fault and not wrap. For example, DestXNearMax has INT_MAX - 5
    // plus a width of 10, which is past INT_MAX, so the fault is DestRight. SrcXPastPicture starts
    // at column 100 of a 100-wide picture, so no column is left and the fault is SrcRight.
    const RectCheckCase cases[] = {
        {"Whole", {0, 0, 0, 0, 0, 0}, bmp::RectFault::None},
        {"ClipLeft", {-10, 0, 0, 0, 0, 0}, bmp::RectFault::None},
        {"SrcXNegative", {0, 0, 0, 0, -1, 0}, bmp::RectFault::SrcX},
        {"DestXNearMax", {INT_MAX - 5, 0, 10, 1, 0, 0}, bmp::RectFault::DestRight},
        {"DestYNearMax", {0, INT_MAX, 1, 1, 0, 0}, bmp::RectFault::DestBottom},
        {"WidthMax", {1, 0, INT_MAX, 1, 0, 0}, bmp::RectFault::DestRight},
        {"WidthMin", {-1, 0, INT_MIN, 1, 0, 0}, bmp::RectFault::Width},
        {"SrcXMaxAfterClip", {INT_MIN, 0, 1, 1, INT_MAX, 0}, bmp::RectFault::Width},
        {"SrcYPastPicture", {0, 0, 1, 1, 0, INT_MAX}, bmp::RectFault::SrcBottom},
        {"SrcXPastPicture", {0, 0, 1, 1, 100, 0}, bmp::RectFault::SrcRight},
    };
    for (const RectCheckCase& c : cases) {
        const bmp::DecodeRect r = settle(c.req, 100, 50);
        // The surface size comes first, then the picture's. The faults are compared as int.
        EXPECT_EQ(static_cast<int>(bmp::check_decode_rect(r, 100, 50, 100, 50)), static_cast<int>(c.want)) << c.name;
    }
}

// A negative biHeight marks a top-down picture. A whole-picture request is refused with Height,
// and an explicit 10 x 10 request with SrcBottom.
TEST(RectangleCheck, TopDownPictureIsRefused) {
    const bmp::DecodeRect r = settle({0, 0, 0, 0, 0, 0}, 10, -10);
    EXPECT_EQ(bmp::check_decode_rect(r, 10, 10, 10, -10), bmp::RectFault::Height);
    const bmp::DecodeRect r2 = settle({0, 0, 10, 10, 0, 0}, 10, -10);
    EXPECT_EQ(bmp::check_decode_rect(r2, 10, 10, 10, -10), bmp::RectFault::SrcBottom);
}

}  // namespace
