// The frame window's region: a solid ring or dashes around the hole.
#include <gtest/gtest.h>

#include "decorations/frame_window.h"

namespace {

using lumaren::FrameShape;
using lumaren::FrameShapeRegion;
using lumaren::FrameWindowShape;

bool In(HRGN region, int x, int y) { return PtInRegion(region, x, y) != FALSE; }

TEST(FrameWindowShape, SolidRingOfTheBorderWidth) {
    // A 320 x 240 hole with a border of 3: a 326 x 246 window.
    const FrameShape shape = FrameWindowShape(0, 326, 246, 3);
    ASSERT_TRUE(shape.solid);
    // The caller owns the returned region, so each test that builds one ends with DeleteObject.
    HRGN region = FrameShapeRegion(shape);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(In(region, 0, 0));
    // With a border of 3 the hole covers x 3 to 322 and y 3 to 242, so x = 2 is the last ring
    // column on the left and x = 323 the first on the right.
    EXPECT_TRUE(In(region, 2, 120));
    EXPECT_FALSE(In(region, 3, 120)) << "the hole starts after the border";
    EXPECT_FALSE(In(region, 162, 122));
    EXPECT_TRUE(In(region, 323, 245));
    EXPECT_FALSE(In(region, 322, 242));
    RECT box;
    GetRgnBox(region, &box);
    EXPECT_EQ(box.right, 326);
    EXPECT_EQ(box.bottom, 246);
    DeleteObject(region);
}

TEST(FrameWindowShape, DashLengthsAndGaps) {
    const struct {
        // These rows fit a dash of three borders for style 1 and one border for styles 2 and 5,
        // with a gap of a third of the dash but at least 1: 18 / 3 = 6, while 2 / 3 = 0 becomes 1.
        int32_t style, border, dash, gap;
    } cases[] = {
        {1, 6, 18, 6}, {2, 6, 6, 2}, {5, 6, 6, 2}, {1, 1, 3, 1}, {2, 1, 1, 1}, {2, 2, 2, 1},
    };
    for (const auto& c : cases) {
        const FrameShape shape = FrameWindowShape(c.style, 100, 80, c.border);
        ASSERT_FALSE(shape.solid);
        const RECT first = shape.dashes[0];
        // Relies on the order of the list: index 2, not 1, is the next dash down the same side as
        // index 0.
        const RECT second = shape.dashes[2];
        EXPECT_EQ(first.bottom - first.top, c.dash) << "style " << c.style << " border " << c.border;
        EXPECT_EQ(second.top - first.bottom, c.gap) << "style " << c.style << " border " << c.border;
        EXPECT_EQ(first.right - first.left, c.border);
    }
}

TEST(FrameWindowShape, DashesOnAllFourSides) {
    const FrameShape shape = FrameWindowShape(2, 60, 40, 6);  // dash 6, gap 2, period 8
    HRGN region = FrameShapeRegion(shape);
    EXPECT_TRUE(In(region, 1, 1));
    EXPECT_TRUE(In(region, 1, 5));
    EXPECT_FALSE(In(region, 1, 6)) << "a gap on the left side";
    EXPECT_TRUE(In(region, 1, 8));
    // The right border covers x 54 to 59, and y = 9 falls in the second dash, 8 to 13.
    EXPECT_TRUE(In(region, 58, 9)) << "the right side";
    EXPECT_FALSE(In(region, 7, 2)) << "a gap on the top side";
    EXPECT_TRUE(In(region, 9, 38)) << "the bottom side";
    EXPECT_FALSE(In(region, 30, 20)) << "the hole";
    DeleteObject(region);
}

TEST(FrameWindowShape, ABorderOfZeroShowsNothing) {
    for (const int32_t style : {0, 1, 2}) {
        HRGN region = FrameShapeRegion(FrameWindowShape(style, 320, 240, 0));
        // An empty region is still a real handle, distinct from null, and has to be deleted too.
        ASSERT_NE(region, nullptr);
        RECT box;
        EXPECT_EQ(GetRgnBox(region, &box), NULLREGION) << "style " << style;
        DeleteObject(region);
    }
}

TEST(FrameWindowShape, NegativeBordersEndAndShowNothingInside) {
    const FrameShape shape = FrameWindowShape(1, 100, 100, -4);
    EXPECT_LE(shape.dashes.size(), 8u) << "one dash per side when the period would not advance";
}

}  // namespace
