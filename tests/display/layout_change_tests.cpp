// The display changes size while filters exist: the test display (Xvfb) is
// resized through RandR by scripts/display-size, as a user changes the
// resolution, and Wine sees the new size. Runs alone: the display is
// everyone's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/stream/stream_fixture.h"
#include "tests/support/input.h"

namespace {

using namespace testing_support;
using lumaren::ScreenArea;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr int kFullWidth = 1920, kFullHeight = 1080;
constexpr int kSmallWidth = 1280, kSmallHeight = 720;

bool ScreenIs(int width, int height) {
    return GetSystemMetrics(SM_CXVIRTUALSCREEN) == width && GetSystemMetrics(SM_CYVIRTUALSCREEN) == height;
}

// Runs the resizing tool (a program of the Linux side, which Wine starts
// but cannot wait for) and waits until this process sees the new size.
bool ResizeDisplay(int width, int height) {
    const char* tool = std::getenv("LUMAREN_DISPLAY_SIZE");
    if (!tool || !*tool) return false;
    std::wstring command = L"Z:";
    for (const char* c = tool; *c; ++c) command += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    command += L" " + std::to_wstring(width) + L" " + std::to_wstring(height);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 200 && !ScreenIs(width, height); ++i) PumpMessages(25);
    return ScreenIs(width, height);
}

class DisplayShrinkTest : public StreamTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScreenIs(kFullWidth, kFullHeight)) << "the test display starts at its full size";
        StreamTest::SetUp();
    }
    void TearDown() override {
        g.Stop();
        EXPECT_TRUE(ResizeDisplay(kFullWidth, kFullHeight)) << "the display is given back at its full size";
    }
    void Shrink() { ASSERT_TRUE(ResizeDisplay(kSmallWidth, kSmallHeight)) << "RandR resizes the test display"; }

    // Waits for a frame made after everything before this call.
    GrabbedSample NextFrame() {
        const int seen = g.callback.Count();
        EXPECT_TRUE(g.callback.WaitFor(seen + 3, 10000));
        return g.callback.At(static_cast<size_t>(seen + 2));
    }
    ScreenArea SourceSize() {
        LONG width = 0, height = 0;
        f.video->GetSourceSize(&width, &height);
        return {0, 0, width, height};
    }
};

TEST_F(DisplayShrinkTest, TheWholeScreenAndTheDefaultRectangleFollowTheNewSize) {
    // Red on the right part of what stays visible: x 1080 to 1280.
    TestWindow red(L"Lumaren Shrink Red", 1080, 0, 200, kSmallHeight, L"LumarenTestWindow", kPopupStyle);
    red.Fill(kRed);
    SetWindowPos(red.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    LocalFilter byDefault;
    LocalFilter placed;
    ASSERT_EQ(placed.area->SetCaptureRectLeft(100), S_OK);

    f.area->SetCaptureAreaSource(3);
    Output(640, 480);
    Run();
    // 1920 x 1080 into 640 x 480 keeping the aspect: a third, 60 rows of band.
    GrabbedSample frame = NextFrame();
    EXPECT_TRUE(Near(Pixel(frame, 1180 / 3, 60 + 300 / 3), kRed));
    EXPECT_FALSE(Near(Pixel(frame, 1800 / 3, 60 + 300 / 3), kRed));

    Shrink();
    // No setting changes (and no getter, which would apply the settings
    // again): the stream thread notices by itself. 1280 x 720 into 640 x 480:
    // a half, still 60 rows of band.
    for (int i = 0; i < 100 && !Near(Pixel(frame, 1180 / 2, 60 + 300 / 2), kRed); ++i) frame = NextFrame();
    EXPECT_TRUE(Near(Pixel(frame, 1180 / 2, 60 + 300 / 2), kRed)) << "the picture is of the new screen";
    EXPECT_TRUE(Near(Pixel(frame, 1270 / 2, 60 + 300 / 2), kRed));
    EXPECT_FALSE(Near(Pixel(frame, 1000 / 2, 60 + 300 / 2), kRed));
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT));
    EXPECT_EQ(f.Pin().VirtualScreenForTesting(), (ScreenArea{0, 0, kSmallWidth, kSmallHeight}));
    EXPECT_EQ(SourceSize(), (ScreenArea{0, 0, kSmallWidth, kSmallHeight})) << "the whole screen is the new size";

    // Filters that do not stream follow at their next geometry update.
    ASSERT_EQ(byDefault.video->SetFPS(20.0f), S_OK);
    LONG left = 0, top = 0;
    byDefault.area->GetCaptureRectLeft(&left);
    byDefault.area->GetCaptureRectTop(&top);
    EXPECT_EQ(left, kSmallWidth / 2 - 320) << "the default rectangle is in the middle of the new screen";
    EXPECT_EQ(top, kSmallHeight / 2 - 240);
    ASSERT_EQ(placed.video->SetFPS(20.0f), S_OK);
    placed.area->GetCaptureRectLeft(&left);
    placed.area->GetCaptureRectTop(&top);
    EXPECT_EQ(left, 100) << "a rectangle that was set stays";
    EXPECT_EQ(top, kFullHeight / 2 - 240);
}

TEST_F(DisplayShrinkTest, ARegionNowOffTheScreenIsBlackAndTheAreaAroundThePointerStaysOnIt) {
    TestWindow red(L"Lumaren Shrink Corner", 1400, 800, 320, 240, L"LumarenTestWindow", kPopupStyle);
    red.Fill(kRed);
    SetWindowPos(red.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Region(1400, 800, 320, 240);
    Output(320, 240);
    Run();
    EXPECT_TRUE(Near(Pixel(NextFrame(), 160, 120), kRed));

    // The area around the pointer, in a second graph, outlined by the frame window.
    LocalFilter around;
    GrabberGraph aroundGraph;
    around.video->SetCaptureMouseCursor(VARIANT_FALSE);
    around.area->SetCaptureAreaSource(2);
    around.area->SetCaptureRectWidth(320);
    around.area->SetCaptureRectHeight(240);
    around.area->SetFrameWindowMode(1);
    aroundGraph.callback.KeepData(false);
    ASSERT_EQ(aroundGraph.Build(around.filter.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(aroundGraph.control->Run()));
    SetCursorPos(1275, 715);
    auto framePlace = [&] {
        const int seen = aroundGraph.callback.Count();
        EXPECT_TRUE(aroundGraph.callback.WaitFor(seen + 3, 10000));
        const lumaren::FrameWindowRecord* record = around.Pin().FrameWindowForTesting().Record();
        return record ? POINT{record->x, record->y} : POINT{-1, -1};
    };
    POINT at = framePlace();
    EXPECT_EQ(at.x, 1275 - 160) << "centred on the pointer";
    EXPECT_EQ(at.y, 715 - 120);

    Shrink();
    SetCursorPos(1275, 715);
    for (int i = 0; i < 100 && framePlace().x != kSmallWidth - 320; ++i) PumpMessages(20);
    at = framePlace();
    EXPECT_EQ(at.x, kSmallWidth - 320) << "kept inside the new screen";
    EXPECT_EQ(at.y, kSmallHeight - 240);
    aroundGraph.Stop();

    const GrabbedSample frame = NextFrame();
    for (int y = 0; y < height; y += 40)
        for (int x = 0; x < width; x += 40)
            EXPECT_EQ(Pixel(frame, x, y), RGB(0, 0, 0)) << "a region on no monitor is black at " << x << "," << y;
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT)) << "and not an error";
    const int before = g.callback.Count();
    EXPECT_TRUE(g.callback.WaitFor(before + 5, 10000)) << "the stream goes on";
}

}  // namespace
