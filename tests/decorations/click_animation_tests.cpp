// Ring timing of the click animation, counted in frames.
#include <gtest/gtest.h>

#include <vector>

#include "decorations/mouse_cursor.h"

namespace {

using lumaren::ClickAnimation;

std::vector<int> Rings(const ClickAnimation& a, int frames) {
    std::vector<int> radii;
    // A counter at the end of its cycle makes the first call wrap round, which is why the expected
    // lists begin with 0.
    int32_t counter = a.frames;  // as right after the settings were applied
    for (int i = 0; i < frames; ++i) radii.push_back(a.NextRing(counter));
    return radii;
}

// N is duration times rate, cut to a whole number: 1000 ms at 23.976 gives 23. T1 is N / 3 cut,
// here 7, and T2 is twice T1, 14 and not 15.
TEST(ClickAnimation, FramesAndThresholds) {
    const struct {
        int32_t duration;
        float fps;
        int32_t n, t1, t2;
    } cases[] = {
        {1000, 25.0f, 25, 8, 16}, {1000, 10.0f, 10, 3, 6}, {1000, 23.976f, 23, 7, 14},
        {100, 10.0f, 1, 0, 0},    {200, 10.0f, 2, 0, 0},   {50, 10.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const ClickAnimation a = ClickAnimation::For(c.duration, c.fps);
        EXPECT_EQ(a.frames, c.n) << c.duration << " ms at " << c.fps;
        EXPECT_EQ(a.firstThreshold, c.t1);
        EXPECT_EQ(a.secondThreshold, c.t2);
    }
}

// One cycle has N + 1 = 11 frames: one without a ring, three each of 5 and 10, four of 15.
TEST(ClickAnimation, AHeldButtonCyclesThroughTheRings) {
    const ClickAnimation a = ClickAnimation::For(1000, 10.0f);  // N 10, T1 3, T2 6
    const std::vector<int> expected = {0, 5, 5, 5, 10, 10, 10, 15, 15, 15, 15, 0, 5, 5, 5, 10, 10, 10, 15, 15, 15, 15};
    EXPECT_EQ(Rings(a, static_cast<int>(expected.size())), expected);
}

TEST(ClickAnimation, VeryShortCyclesDrawOnlyTheLargestRing) {
    // N of 1 or 2 makes both thresholds 0, so the smaller rings get no frames.
    EXPECT_EQ(Rings(ClickAnimation::For(100, 10.0f), 6), (std::vector<int>{0, 15, 0, 15, 0, 15}));
    EXPECT_EQ(Rings(ClickAnimation::For(200, 10.0f), 6), (std::vector<int>{0, 15, 15, 0, 15, 15}));
    EXPECT_EQ(Rings(ClickAnimation::For(10, 10.0f), 4), (std::vector<int>{0, 0, 0, 0})) << "N = 0: never a ring";
}

TEST(ClickAnimation, HotSpotColourAtHalfOpacity) {
    // A COLORREF has red in its lowest byte and ARGB has blue there, so the two swap places; 0x80
    // is the alpha.
    EXPECT_EQ(lumaren::HotSpotArgb(0x0000FFFF), 0x80FFFF00u);
    EXPECT_EQ(lumaren::HotSpotArgb(RGB(1, 2, 3)), 0x80010203u);
}

}  // namespace
