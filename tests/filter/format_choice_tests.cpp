// What the settings become when a host lets go of the format it chose.
#include <gtest/gtest.h>

#include "filter/format_choice.h"

namespace {

using namespace lumaren;

// Checks how a format that a host chose is taken back, and how a choice is copied from and to the
// settings. Width, height and source matching form one group that returns to the own values only
// while all three still equal what the host set; the rate is judged by itself. With 1280x720 at 30
// set by the host, a current 800x720 stays while the rate returns to 23.976.
TEST(FormatChoice, ReleasedValuesGoBackUnlessChangedSince) {
    const FormatChoice own{640, 480, true, 23.976f};
    const FormatChoice set{1280, 720, false, 30.0f};
    const HostChoice host{own, set};
    const struct {
        const char* name;
        FormatChoice now;
        FormatChoice released;
    } cases[] = {
        {"untouched since", set, own},
        {"the rate changed since", {1280, 720, false, 15.0f}, {640, 480, true, 15.0f}},
        {"the width changed since", {800, 720, false, 30.0f}, {800, 720, false, 23.976f}},
        {"the height changed since", {1280, 600, false, 30.0f}, {1280, 600, false, 23.976f}},
        {"matching the source turned on since", {1280, 720, true, 30.0f}, {1280, 720, true, 23.976f}},
        {"everything changed since", {320, 240, true, 10.0f}, {320, 240, true, 10.0f}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReleasedChoice(c.now, host), c.released) << c.name;
}

TEST(FormatChoice, ReadAndWrittenAsTheSettings) {
    FilterSettings settings;
    settings.OutputWidth = 1024;
    settings.OutputHeight = 768;
    settings.MatchOutputSizeToSourceSizeKey = true;
    settings.FPS = 50.0f;
    EXPECT_EQ(ChoiceOf(settings), (FormatChoice{1024, 768, true, 50.0f}));
    ApplyChoice(settings, {1920, 1080, false, 60.0f});
    EXPECT_EQ(settings.OutputWidth, 1920);
    EXPECT_EQ(settings.OutputHeight, 1080);
    EXPECT_FALSE(settings.MatchOutputSizeToSourceSizeKey);
    EXPECT_EQ(settings.FPS, 60.0f);
    // The caption was never touched here, so a freshly built FilterSettings gives the text it must
    // still have.
    EXPECT_EQ(settings.CaptionText, FilterSettings{}.CaptionText) << "nothing else";
}

}  // namespace
