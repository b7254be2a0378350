// The capture rectangle, window and output size computed from settings,
// including monitor layouts this machine does not have.
#include <gtest/gtest.h>

#include "filter/capture_geometry.h"

namespace {

using namespace lumaren;

// Fields run left, top, width, height. A RECT holds right and bottom edges instead, so the two
// cannot be filled with the same four numbers once the corner is not at 0, 0.
const ScreenArea kOneMonitor{0, 0, 1920, 1080};
// The tests only pass this handle through and compare it. The window's size arrives separately as
// a RECT.
const HWND kWindow = reinterpret_cast<HWND>(0x1234);

// Sets only the corner, so width and height keep the values FilterSettings starts with; tests that
// leave them alone expect 640 x 480. The corner is what centring gives on 1920 x 1080: (1920 -
// 640) / 2 = 640 and (1080 - 480) / 2 = 300.
FilterSettings Defaults() {
    FilterSettings s;
    s.CaptureRectLeft = 640;
    s.CaptureRectTop = 300;
    return s;
}

// The name is streamed into the assertion, since all rows share one check and a failure would not
// otherwise tell which layout broke.
struct ScreenCase {
    const char* name;
    ScreenArea virtualScreen;
    ScreenArea expected;
};

TEST(CaptureGeometry, EntireScreenIsTheVirtualScreen) {
    const ScreenCase cases[] = {
        {"one monitor", kOneMonitor, {0, 0, 1920, 1080}},
        {"two side by side, primary left", {0, 0, 3840, 1080}, {0, 0, 3840, 1080}},
        {"second monitor left of the primary", {-1920, 0, 3840, 1080}, {-1920, 0, 3840, 1080}},
        {"second monitor above", {0, -1080, 1920, 2160}, {0, -1080, 1920, 2160}},
    };
    // The origin must survive as well as the size: with a monitor to the left, the capture starts
    // at -1920, not at 0.
    for (const ScreenCase& c : cases) {
        FilterSettings s = Defaults();
        s.CaptureAreaSource = EntireScreen;
        const CaptureGeometry g = BuildCaptureGeometry(s, c.virtualScreen, nullptr, nullptr, {});
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping; without them the commas would split the macro's arguments.
        EXPECT_EQ((ScreenArea{g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}), c.expected)
            << c.name;
        EXPECT_FALSE(g.FollowMouse);
        EXPECT_FALSE(g.PrintWindowContents);
        EXPECT_EQ(g.TargetWindow, nullptr);
    }
}

// The crop size is filled in even when cropOn is false, to show that the flag decides and not the
// numbers.
struct WindowCase {
    const char* name;
    bool cropOn;
    int32_t cropWidth;
    int32_t cropHeight;
    int32_t expectedWidth;
    int32_t expectedHeight;
};

TEST(CaptureGeometry, WindowModesTakeTheWindowSizeCappedByTheCrop) {
    const RECT window{100, 50, 900, 650};  // 800 x 600, frame included
    const WindowCase cases[] = {
        {"no crop", false, 640, 480, 800, 600},
        {"crop smaller", true, 640, 480, 640, 480},
        {"crop larger", true, 1000, 700, 800, 600},
        {"crop wider only", true, 1000, 480, 800, 480},
        {"crop set but off", false, 320, 240, 800, 600},
    };
    for (const int32_t source : {int32_t{Window}, int32_t{WindowScreenArea}}) {
        for (const WindowCase& c : cases) {
            FilterSettings s = Defaults();
            s.CaptureAreaSource = source;
            s.CropRectEnabled = c.cropOn;
            s.CropRectWidth = c.cropWidth;
            s.CropRectHeight = c.cropHeight;
            // Each axis is capped on its own. A 1000 x 480 crop on the 800 x 600 window keeps the
            // width of 800 and cuts the height to 480.
            const CaptureGeometry g = BuildCaptureGeometry(s, kOneMonitor, kWindow, &window, {});
            EXPECT_EQ(g.CaptureWidth, c.expectedWidth) << c.name << " source " << source;
            EXPECT_EQ(g.CaptureHeight, c.expectedHeight) << c.name << " source " << source;
            EXPECT_EQ(g.TargetWindow, kWindow);
            // This flag is the one result here that separates the two window modes.
            EXPECT_EQ(g.PrintWindowContents, source == Window);
            // The corner is the fixed region's; the pin follows the window itself.
            EXPECT_EQ(g.CaptureLeft, 640);
            EXPECT_EQ(g.CaptureTop, 300);
        }
    }
}

TEST(CaptureGeometry, WindowModeWithoutWindowCapturesTheFixedRegion) {
    FilterSettings s = Defaults();
    s.CaptureAreaSource = Window;
    s.CaptureRectWidth = 320;
    s.CaptureRectHeight = 200;
    const CaptureGeometry g = BuildCaptureGeometry(s, kOneMonitor, nullptr, nullptr, {});
    EXPECT_EQ(g.TargetWindow, nullptr);
    // The flag follows the mode, not the handle, so it stays true with no window. Code that reads
    // it has to look at TargetWindow as well.
    EXPECT_TRUE(g.PrintWindowContents);
    EXPECT_EQ((ScreenArea{g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}),
              (ScreenArea{640, 300, 320, 200}));
}

TEST(CaptureGeometry, AroundMouseCarriesTheRegionUnchanged) {
    FilterSettings s = Defaults();
    s.CaptureAreaSource = AroundMouse;
    s.CaptureRectWidth = 320;
    s.CaptureRectHeight = 240;
    // The pointer's position is not an input, so the result carries the configured corner together
    // with FollowMouse.
    const CaptureGeometry g = BuildCaptureGeometry(s, kOneMonitor, nullptr, nullptr, {});
    EXPECT_TRUE(g.FollowMouse);
    EXPECT_FALSE(g.PrintWindowContents);
    EXPECT_EQ((ScreenArea{g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}),
              (ScreenArea{640, 300, 320, 240}));
}

TEST(CaptureGeometry, UnknownModesBehaveAsRegion) {
    const RECT window{0, 0, 800, 600};
    // A braced list in a range-for needs one element type, hence the conversion of the enumerator
    // beside plain integers.
    for (const int32_t source : {int32_t{Region}, 7, -1, 100}) {
        FilterSettings s = Defaults();
        s.CaptureAreaSource = source;
        const CaptureGeometry g = BuildCaptureGeometry(s, kOneMonitor, kWindow, &window, {});
        // The unknown number is kept as it came, not rewritten to Region, so later code that
        // switches on Source must cope with it too.
        EXPECT_EQ(g.Source, source);
        EXPECT_FALSE(g.FollowMouse) << source;
        EXPECT_FALSE(g.PrintWindowContents) << source;
        // A valid handle and rectangle are passed in on purpose: the mode alone must make them be
        // ignored, leaving 640 x 480 rather than 800 x 600.
        EXPECT_EQ(g.TargetWindow, nullptr) << "no window outside the window modes";
        EXPECT_EQ((ScreenArea{g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight}),
                  (ScreenArea{640, 300, 640, 480}))
            << source;
    }
}

// A setting added to the copy needs a line in both halves of this test: one to set it, one to
// compare it.
TEST(CaptureGeometry, CopiesEverySettingThatAffectsAFrame) {
    FilterSettings s = Defaults();
    s.FPS = 30.0f;
    s.OutputWidth = 320;
    s.OutputHeight = 200;
    s.CaptionText = L"caption";
    s.MouseSpotRadius = 9;
    s.FrameWindowMode = 2;
    s.MaskRect = {1, 2, 3, 4};
    s.MaskColor = 0x123456;
    s.ScreenshotOutputFolder = L"C:\\shots";
    s.PreviewInterval = 7;
    // The preview size is a finished result handed in by the caller and is stored as given.
    const CaptureGeometry g = BuildCaptureGeometry(s, kOneMonitor, nullptr, nullptr, {160, 100});
    EXPECT_EQ(g.FPS, 30.0f);
    EXPECT_EQ(g.OutputWidth, 320);
    EXPECT_EQ(g.OutputHeight, 200);
    EXPECT_EQ(g.CaptionText, L"caption");
    EXPECT_EQ(g.MouseSpotRadius, 9);
    EXPECT_EQ(g.FrameWindowMode, 2);
    EXPECT_EQ(g.MaskRect, (MaskRequest{1, 2, 3, 4}));
    EXPECT_EQ(g.MaskColor, 0x123456u);
    EXPECT_EQ(g.ScreenshotOutputFolder, L"C:\\shots");
    EXPECT_EQ(g.PreviewInterval, 7);
    EXPECT_EQ(g.PreviewWidth, 160);
    EXPECT_EQ(g.PreviewHeight, 100);
}

// The output is scaled to fit while keeping its proportions. For 640 x 480 in a 320 x 320
// rectangle, width allows 0.5 and height 0.67, so 0.5 gives 320 x 240. A rectangle's offset does
// not matter, and a zero output width yields an empty preview.
TEST(CaptureGeometry, PreviewFitsInsideItsRectangle) {
    const struct {
        RECT rect;
        int32_t ow, oh;
        PreviewSize expected;
    } cases[] = {
        {{0, 0, 320, 320}, 640, 480, {320, 240}},
        {{10, 10, 330, 250}, 640, 360, {320, 180}},
        {{0, 0, 100, 1000}, 200, 100, {100, 50}},
        {{0, 0, 640, 480}, 640, 480, {640, 480}},
        {{0, 0, 320, 240}, 0, 480, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(FitPreview(c.rect, c.ow, c.oh), c.expected);
}

TEST(CaptureGeometry, OutputSizeRule) {
    // One object is changed step by step, so each check depends on the flags set before it.
    CaptureGeometry g;
    g.OutputWidth = 640;
    g.OutputHeight = 480;
    g.CaptureWidth = 800;
    g.CaptureHeight = 600;
    g.CropRectWidth = 320;
    g.CropRectHeight = 240;
    EXPECT_EQ(RequestedOutputSize(g), (FrameSize{640, 480}));
    // With matching on, the capture size replaces the configured output size.
    g.MatchOutputSizeToSourceSizeKey = true;
    EXPECT_EQ(RequestedOutputSize(g), (FrameSize{800, 600}));
    // Crop outranks the capture size while matching is also on.
    g.CropRectEnabled = true;
    EXPECT_EQ(RequestedOutputSize(g), (FrameSize{320, 240}));
}

TEST(CaptureGeometry, DefaultRectanglesAreCentredOnTheScreenSize) {
    const struct {
        int32_t w, h;
        ScreenArea capture;
    } cases[] = {
        {1920, 1080, {640, 300, 640, 480}},
        {3840, 1080, {1600, 300, 640, 480}},
        {1023, 767, {191, 143, 640, 480}},
        {640, 480, {0, 0, 640, 480}},
    };
    for (const auto& c : cases) {
        // Half of an odd remainder is rounded down: 1023 - 640 = 383 gives 191. Centring uses the
        // full size passed in, so at 3840 wide the region spans 1600 to 2240.
        const DefaultRects rects = DefaultCaptureRects(c.w, c.h);
        EXPECT_EQ(rects.capture, c.capture) << c.w << "x" << c.h;
        // The crop starts at the origin whatever the screen size; only the capture rectangle is
        // centred.
        EXPECT_EQ(rects.crop, (ScreenArea{0, 0, 640, 480}));
    }
}

TEST(CaptureGeometry, MaskRequests) {
    EXPECT_TRUE((MaskRequest{-1, -1, -1, -1}).IsClear());
    // A corner of -1, -1 is not enough to mean clear; the width and height count too.
    EXPECT_FALSE((MaskRequest{-1, -1, 0, 0}).IsClear());
    EXPECT_TRUE((MaskRequest{10, 10, 100, 50}).IsAdd());
    // Adding needs a positive width and height, so zero or negative on either side is refused.
    EXPECT_FALSE((MaskRequest{10, 10, 0, 50}).IsAdd());
    EXPECT_FALSE((MaskRequest{10, 10, 100, -5}).IsAdd());
}

}  // namespace
