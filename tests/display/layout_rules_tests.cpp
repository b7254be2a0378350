// The rules that depend on how the monitors are arranged, over layouts this
// machine does not have: what the selector covers, how the page names and
// picks monitors, where the default rectangle lies and when it follows a
// new layout, and which parts of a capture lie on no monitor.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_layout.h"
#include "filter/capture_geometry.h"
#include "stream/frame_geometry.h"
#include "ui/monitor_choice.h"

namespace {

using namespace lumaren;

struct Layout {
    const char* name;
    std::vector<MonitorArea> monitors;  // in the system's order
    ScreenArea virtualScreen;           // as the system reports it
    std::vector<std::wstring> labels;   // as the page lists them
};

const Layout kLayouts[] = {
    {"one monitor", {{{0, 0, 1920, 1080}, true, 1}}, {0, 0, 1920, 1080}, {L"Monitor 1: 1920 \u00D7 1080 (primary)"}},
    {"two side by side, primary left",
     {{{0, 0, 1920, 1080}, true, 1}, {{1920, 0, 1920, 1080}, false, 2}},
     {0, 0, 3840, 1080},
     {L"Monitor 1: 1920 \u00D7 1080 (primary)", L"Monitor 2: 1920 \u00D7 1080"}},
    {"second monitor left of the primary",
     {{{0, 0, 1920, 1080}, true, 1}, {{-1920, 0, 1920, 1080}, false, 2}},
     {-1920, 0, 3840, 1080},
     {L"Monitor 1: 1920 \u00D7 1080 (primary)", L"Monitor 2: 1920 \u00D7 1080"}},
    {"stacked, second above",
     {{{0, 0, 1920, 1080}, true, 1}, {{0, -1080, 1920, 1080}, false, 2}},
     {0, -1080, 1920, 2160},
     {L"Monitor 1: 1920 \u00D7 1080 (primary)", L"Monitor 2: 1920 \u00D7 1080"}},
    {"different sizes, smaller one lower right",
     {{{0, 0, 2560, 1440}, true, 1}, {{2560, 200, 1280, 1024}, false, 2}},
     {0, 0, 3840, 1440},
     {L"Monitor 1: 2560 \u00D7 1440 (primary)", L"Monitor 2: 1280 \u00D7 1024"}},
    {"the system lists monitor 2 first, and it is the primary",
     {{{0, 0, 1280, 1024}, true, 2}, {{-1920, -56, 1920, 1080}, false, 1}},
     {-1920, -56, 3200, 1080},
     {L"Monitor 1: 1920 \u00D7 1080", L"Monitor 2: 1280 \u00D7 1024 (primary)"}},
};

DisplayLayout Of(const Layout& l) { return {l.virtualScreen, l.monitors}; }

TEST(LayoutRules, TheSelectorCoversTheWholeVirtualScreen) {
    for (const Layout& l : kLayouts) {
        EXPECT_EQ(BoundingArea(l.monitors), l.virtualScreen) << l.name;
        const ScreenArea bounds = SelectorBounds(Of(l));
        EXPECT_EQ(bounds, l.virtualScreen) << l.name;
        for (const MonitorArea& m : l.monitors) EXPECT_TRUE(Contains(bounds, m.area)) << l.name;
        // A system that reports no virtual screen: the monitors' bounds.
        EXPECT_EQ(SelectorBounds({{}, l.monitors}), l.virtualScreen) << l.name;
    }
    EXPECT_EQ(SelectorBounds({}), (ScreenArea{})) << "no monitor at all";
}

TEST(LayoutRules, ThePageNamesMonitorsByNumberSizeAndPrimary) {
    for (const Layout& l : kLayouts) {
        const std::vector<MonitorChoice> choices = MonitorChoices(Of(l));
        ASSERT_EQ(choices.size(), l.labels.size()) << l.name;
        for (size_t i = 0; i < choices.size(); ++i) {
            EXPECT_EQ(choices[i].label, l.labels[i]) << l.name;
            // The label's number picks the monitor that carries it.
            const int32_t number = static_cast<int32_t>(i) + 1;
            bool found = false;
            for (const MonitorArea& m : l.monitors)
                if (m.number == number) {
                    EXPECT_EQ(choices[i].area, m.area) << l.name << " monitor " << number;
                    found = true;
                }
            EXPECT_TRUE(found) << l.name;
        }
    }
}

TEST(LayoutRules, MonitorsWithoutANumberTakeTheirPlaceInTheSystemsOrder) {
    const DisplayLayout layout{{-800, 0, 2720, 1080},
                               {{{0, 0, 1920, 1080}, true, 0}, {{-800, 0, 800, 600}, false, 0}}};
    const std::vector<MonitorChoice> choices = MonitorChoices(layout);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].label, L"Monitor 1: 1920 \u00D7 1080 (primary)");
    EXPECT_EQ(choices[1].label, L"Monitor 2: 800 \u00D7 600");
    EXPECT_EQ(choices[1].area, (ScreenArea{-800, 0, 800, 600}));
}

TEST(LayoutRules, MonitorNumbersComeFromTheDeviceName) {
    EXPECT_EQ(MonitorNumber(L"\\\\.\\DISPLAY1"), 1);
    EXPECT_EQ(MonitorNumber(L"\\\\.\\DISPLAY12"), 12);
    EXPECT_EQ(MonitorNumber(L"\\\\.\\DISPLAY"), 0);
    EXPECT_EQ(MonitorNumber(L""), 0);
    EXPECT_EQ(MonitorNumber(L"\\\\.\\DISPLAY99999999999"), 0) << "too large for a number";
}

TEST(LayoutRules, TheDefaultRectangleLiesInTheMiddleOfThePrimaryMonitor) {
    for (const Layout& l : kLayouts) {
        const DisplayLayout layout = Of(l);
        const ScreenArea primary = PrimaryArea(layout);
        const DefaultRects rects = DefaultCaptureRectsOn(primary);
        EXPECT_EQ(rects.capture, (ScreenArea{primary.left + primary.width / 2 - 320,
                                             primary.top + primary.height / 2 - 240, 640, 480}))
            << l.name;
        EXPECT_TRUE(Contains(primary, rects.capture)) << l.name;
        EXPECT_EQ(rects.crop, (ScreenArea{0, 0, 640, 480})) << l.name;
    }
    // Centred on the virtual screen's size, without its origin, it would lie
    // partly on no monitor or across two.
    const DisplayLayout left = Of(kLayouts[2]);
    const std::vector<ScreenArea> areas{left.monitors[0].area, left.monitors[1].area};
    EXPECT_FALSE(OnOneMonitor(DefaultCaptureRects(left.virtualScreen.width, left.virtualScreen.height).capture, areas));
    EXPECT_TRUE(OnOneMonitor(DefaultCaptureRectsOn(PrimaryArea(left)).capture, areas));
    EXPECT_EQ(PrimaryArea({{0, 0, 800, 600}, {}}), (ScreenArea{0, 0, 800, 600})) << "none marked primary";
}

TEST(LayoutRules, OnlyTheDefaultRectangleFollowsANewLayout) {
    const ScreenArea before{640, 300, 640, 480};  // the default on 1920 x 1080
    const ScreenArea primaryNow{0, 0, 1280, 720};
    const ScreenArea defaultNow{320, 120, 640, 480};
    EXPECT_EQ(FollowDefaultCaptureRect(before, before, primaryNow), (DefaultFollow{defaultNow, defaultNow}))
        << "still the default: it moves and stays the default";
    EXPECT_EQ(FollowDefaultCaptureRect(before, before, {0, 0, 1920, 1080}), (DefaultFollow{before, before}))
        << "the same layout changes nothing";
    const ScreenArea set{641, 300, 640, 480};
    EXPECT_EQ(FollowDefaultCaptureRect(set, before, primaryNow), (DefaultFollow{set, std::nullopt}))
        << "a rectangle that was set stays, and follows no more";
    EXPECT_EQ(FollowDefaultCaptureRect(before, std::nullopt, primaryNow), (DefaultFollow{before, std::nullopt}))
        << "once set, even back to the old default values, it stays";
}

struct CopyCase {
    const char* name;
    ScreenArea area;
    bool atOnce;
    std::vector<ScreenArea> parts;  // the copied parts when not at once
};

TEST(LayoutRules, WhatLiesOnNoMonitorIsNotCopied) {
    const std::vector<ScreenArea> monitors{{0, 0, 2560, 1440}, {2560, 200, 1280, 1024}};
    const CopyCase cases[] = {
        {"inside the primary", {100, 100, 640, 480}, true, {}},
        {"inside the second", {2600, 300, 640, 480}, true, {}},
        {"across both", {2400, 300, 400, 200}, false, {{2400, 300, 160, 200}, {2560, 300, 240, 200}}},
        {"partly above the second, beside the primary", {2600, 100, 200, 200}, false, {{2600, 200, 200, 100}}},
        {"the whole virtual screen", {0, 0, 3840, 1440}, false, {{0, 0, 2560, 1440}, {2560, 200, 1280, 1024}}},
        {"outside every monitor", {5000, 5000, 320, 240}, false, {}},
        {"in the gap above the second", {2700, 0, 100, 100}, false, {}},
    };
    for (const CopyCase& c : cases) {
        EXPECT_EQ(OnOneMonitor(c.area, monitors), c.atOnce) << c.name;
        if (c.atOnce) continue;
        std::vector<ScreenArea> parts;
        for (const ScreenArea& m : monitors)
            if (const auto part = Intersection(c.area, m)) parts.push_back(*part);
        EXPECT_EQ(parts, c.parts) << c.name;
    }
    EXPECT_TRUE(OnOneMonitor({5000, 5000, 10, 10}, {})) << "monitors not known: copied as it is";
}

TEST(LayoutRules, IntersectionsAtTheEdges) {
    EXPECT_FALSE(Intersection({0, 0, 10, 10}, {10, 0, 10, 10})) << "touching edges share nothing";
    EXPECT_FALSE(Intersection({0, 0, 0, 10}, {0, 0, 10, 10})) << "an empty area";
    EXPECT_EQ(Intersection({INT32_MAX - 5, 0, 100, 10}, {INT32_MAX - 10, 0, 8, 10}),
              (ScreenArea{INT32_MAX - 5, 0, 3, 10}))
        << "no overflow near the end of the range";
    EXPECT_TRUE(Contains({-1920, 0, 3840, 1080}, {-1920, 0, 1920, 1080}));
    EXPECT_FALSE(Contains({0, 0, 1920, 1080}, {1900, 0, 40, 10}));
}

}  // namespace
