// Settling the requested rectangle and checking it, apart from any file.
#include <gtest/gtest.h>

#include <climits>

#include "rect.h"

namespace {

struct RectCheckCase {
    const char* name;
    DecodeRequest req;
    bmpdec::RectFault want;
};

// A 100 x 50 picture into a 100 x 50 surface; sums near 2^31 must refuse, not wrap.
TEST(RectangleCheck, RefusesWithoutOverflow) {
    const RectCheckCase cases[] = {
        {"Whole", {0, 0, 0, 0, 0, 0}, bmpdec::RectFault::None},
        {"ClipLeft", {-10, 0, 0, 0, 0, 0}, bmpdec::RectFault::None},
        {"SrcXNegative", {0, 0, 0, 0, -1, 0}, bmpdec::RectFault::SrcX},
        {"DestXNearMax", {INT_MAX - 5, 0, 10, 1, 0, 0}, bmpdec::RectFault::DestRight},
        {"DestYNearMax", {0, INT_MAX, 1, 1, 0, 0}, bmpdec::RectFault::DestBottom},
        {"WidthMax", {1, 0, INT_MAX, 1, 0, 0}, bmpdec::RectFault::DestRight},
        {"WidthMin", {-1, 0, INT_MIN, 1, 0, 0}, bmpdec::RectFault::Width},
        {"SrcXMaxAfterClip", {INT_MIN, 0, 1, 1, INT_MAX, 0}, bmpdec::RectFault::Width},
        {"SrcYPastPicture", {0, 0, 1, 1, 0, INT_MAX}, bmpdec::RectFault::SrcBottom},
        {"SrcXPastPicture", {0, 0, 1, 1, 100, 0}, bmpdec::RectFault::SrcRight},
    };
    for (const RectCheckCase& c : cases) {
        const bmpdec::DecodeRect r = bmpdec::settle_rect(c.req, 100, 50);
        EXPECT_EQ(static_cast<int>(bmpdec::check_rect(r, 100, 50, 100, 50)), static_cast<int>(c.want)) << c.name;
    }
}

TEST(RectangleCheck, TopDownPictureIsRefused) {
    const bmpdec::DecodeRect r = bmpdec::settle_rect({0, 0, 0, 0, 0, 0}, 10, -10);
    EXPECT_EQ(bmpdec::check_rect(r, 10, 10, 10, -10), bmpdec::RectFault::Height);
    const bmpdec::DecodeRect r2 = bmpdec::settle_rect({0, 0, 10, 10, 0, 0}, 10, -10);
    EXPECT_EQ(bmpdec::check_rect(r2, 10, 10, 10, -10), bmpdec::RectFault::SrcBottom);
}

}  // namespace
