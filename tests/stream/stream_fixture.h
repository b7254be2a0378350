// A filter made in this process, streaming into the platform's Sample
// Grabber and Null Renderer, with frames read back as pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "decorations/temp_folder.h"

#include "tests/support/filter_helpers.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/test_windows.h"

namespace testing_support {

// The colours of the test windows' quadrants.
inline constexpr COLORREF kRed = RGB(220, 30, 40);
inline constexpr COLORREF kGreen = RGB(20, 200, 60);
inline constexpr COLORREF kBlue = RGB(30, 50, 210);
inline constexpr COLORREF kYellow = RGB(230, 210, 20);

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pointer's image would land in pixel checks.
        f.video->SetCaptureMouseCursor(VARIANT_FALSE);
        f.video->SetFPS(25.0f);
        SetCursorPos(1919, 1079);
    }

    void Region(LONG left, LONG top, LONG width, LONG height) {
        f.area->SetCaptureAreaSource(0);
        f.area->SetCaptureRectLeft(left);
        f.area->SetCaptureRectTop(top);
        f.area->SetCaptureRectWidth(width);
        f.area->SetCaptureRectHeight(height);
    }
    void Output(LONG width, LONG height) {
        f.video->SetOutputWidth(width);
        f.video->SetOutputHeight(height);
    }

    // Screenshots in this mode into a new temporary folder; its path.
    std::wstring ScreenshotsIntoNewFolder(LONG mode, LONG timerPeriod = 1000) {
        const std::wstring folder = lumaren::MakeTempFolder(L"");
        EXPECT_FALSE(folder.empty());
        Bstr text(folder.c_str());
        EXPECT_EQ(f.video->SetScreenshotOutputFolder(text.get()), S_OK);
        EXPECT_EQ(f.video->SetScreenshotSavingMode(mode), S_OK);
        EXPECT_EQ(f.video->SetScreenshotTimerPeriod(timerPeriod), S_OK);
        return folder;
    }

    // Builds the graph and runs it; the type the grabber was connected with
    // tells the frames' layout.
    void Run() {
        ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
        AM_MEDIA_TYPE type{};
        ASSERT_EQ(g.ConnectedType(&type), S_OK);
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        width = info->bmiHeader.biWidth;
        height = info->bmiHeader.biHeight;
        bits = info->bmiHeader.biBitCount;
        frameBytes = info->bmiHeader.biSizeImage;
        CoTaskMemFree(type.pbFormat);
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    }

    // A frame taken after the screen settled: the n-th one delivered.
    GrabbedSample Frame(int n = 3) {
        EXPECT_TRUE(g.callback.WaitFor(n + 1, 10000)) << "frames did not arrive";
        return g.callback.At(static_cast<size_t>(n));
    }

    COLORREF Pixel(const GrabbedSample& frame, int x, int y) const {
        return FramePixel(frame.data, width, height, bits, x, y);
    }

    LocalFilter f;
    GrabberGraph g;

public:
    // The connected frames' layout.
    int width = 0;
    int height = 0;
    int bits = 0;
    DWORD frameBytes = 0;
};

// Streams a small region at its own size without keeping the frames' bytes:
// for tests of timing and state, not of pixels.
class SmallStreamTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        g.callback.KeepData(false);
        Region(0, 0, 320, 240);
        Output(320, 240);
    }
};

}  // namespace testing_support
