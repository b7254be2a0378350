// The stream's ends and its resources: a downstream filter that stops
// taking samples, many state changes, closed windows and degenerate sizes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/stream/stream_fixture.h"
#include "tests/support/deadline.h"

namespace {

using namespace testing_support;

using Robustness = SmallStreamTest;

TEST_F(Robustness, ADownstreamFilterThatRefusesEndsTheLoopQuietly) {
    f.area->SetFrameWindowMode(1);
    f.video->SetScreenshotSavingMode(2);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    EXPECT_TRUE(f.Pin().FrameWindowForTesting().HasRecord());
    EXPECT_TRUE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting());
    // A stopped renderer refuses every sample; the grabber passes that on.
    ASSERT_EQ(g.renderer->Stop(), S_OK);
    PumpMessages(300);
    const int after = g.callback.Count();
    PumpMessages(500);
    EXPECT_EQ(g.callback.Count(), after) << "no more frames";
    EXPECT_FALSE(f.Pin().FrameWindowForTesting().HasRecord()) << "the loop's end destroys the frame window";
    EXPECT_FALSE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting()) << "and stops the screenshot worker";
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT)) << "a refusal is not an error";
    EXPECT_FALSE(f.Pin().RunTimeError());

    g.Stop();
    const int before = g.callback.Count();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(g.callback.WaitFor(before + 3, 5000)) << "frames resume with the next run";
    g.Stop();
}

int GdiObjects() { return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); }

TEST_F(Robustness, TwoHundredStopRunCyclesLeaveNothingBehind) {
    f.area->SetFrameWindowMode(2);
    f.video->SetScreenshotSavingMode(2);
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    auto cycles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(SUCCEEDED(g.control->Run())) << i;
            if (i % 50 == 0) g.callback.WaitFor(g.callback.Count() + 1, 2000);
            ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << i;
        }
        // Threads that just ended release their handles a moment later.
        PumpMessages(300);
    };
    // Warm-up cycles first: the platform starts helpers of its own (COM and
    // RPC threads, named objects) once and keeps them.
    cycles(20);
    const int threads = ProcessThreadCount();
    const int handles = ProcessHandleCount();
    const int gdi = GdiObjects();
    ASSERT_GT(handles, 0);
    cycles(200);
    // Those helpers may still come and go by one or two; a leak of ours
    // would grow with the 200 cycles.
    EXPECT_LE(std::abs(ProcessThreadCount() - threads), 1);
    EXPECT_LE(std::abs(ProcessHandleCount() - handles), 2);
    RecordProperty("GdiObjectsReported", gdi);
    // Wine reports no GDI object count (0); where it does, it must not grow.
    if (gdi > 0) {
        EXPECT_LE(GdiObjects() - gdi, 2);
    }
    EXPECT_FALSE(f.Pin().FrameWindowForTesting().HasRecord());
}

TEST_F(Robustness, AWindowClosedWhileStreaming) {
    auto window = std::make_unique<TestWindow>(L"Lumaren Closing Target", 100, 100, 320, 240,
                                               L"LumarenClosing", kPopupStyle);
    window->Fill(RGB(200, 0, 0));
    f.area->SetCaptureAreaSource(1);
    Bstr title(L"Closing Target");
    f.area->SetWindowToCapture(title.get());
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    window.reset();
    const int before = g.callback.Count();
    EXPECT_TRUE(g.callback.WaitFor(before + 10, 5000)) << "frames go on without the window";
    EXPECT_EQ(f.Pin().CapturedForTesting().handle, nullptr) << "the capture rectangle is used instead";
    g.Stop();
}

// The host captures a window of its own thread and, from that thread, calls
// setters and stops the graph while frames are being made: the window must
// paint for the capture while the thread waits in the filter.
TEST_F(Robustness, AWindowOfTheCallingThreadIsCapturedWhileThatThreadCallsIn) {
    TestWindow window(L"Lumaren Own Thread Target", 100, 100, 320, 240, L"LumarenOwnThread", kPopupStyle);
    window.Fill(RGB(0, 160, 0));
    f.area->SetCaptureAreaSource(1);
    Bstr title(L"Own Thread Target");
    ASSERT_EQ(f.area->SetWindowToCapture(title.get()), S_OK);
    f.video->SetFPS(60.0f);
    g.callback.KeepData(true);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    EXPECT_EQ(Pixel(g.callback.At(2), 160, 120), RGB(0, 160, 0)) << "the window's own picture";
    Deadline deadline("setters and stops from the captured window's thread", 30000);
    for (int round = 0; round < 20; ++round) {
        // No messages are pumped here: the setters wait only for the lock,
        // and the stop serves the window's paint request while it waits.
        for (int i = 0; i < 200; ++i) {
            Bstr caption(std::to_wstring(i).c_str());
            ASSERT_EQ(f.video->SetCaptionText(caption.get()), S_OK);
            ASSERT_EQ(f.area->SetCropRectEnabled(i % 2 ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        }
        ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << round;
        const int before = g.callback.Count();
        ASSERT_TRUE(SUCCEEDED(g.control->Run())) << round;
        ASSERT_TRUE(g.callback.WaitFor(before + 2, 5000)) << round;
    }
    g.Stop();
}

TEST_F(Robustness, DegenerateSizesWhileStreaming) {
    Run();
    ASSERT_TRUE(g.callback.WaitFor(2, 5000));
    for (const LONG size : {0L, -5L, 1L, 100000L, 320L}) {
        f.area->SetCaptureRectWidth(size);
        f.area->SetCaptureRectHeight(size);
        const int before = g.callback.Count();
        EXPECT_TRUE(g.callback.WaitFor(before + 2, 5000)) << size;
    }
    f.area->SetCaptureAreaSource(2);
    f.area->SetCaptureRectWidth(0);
    const int before = g.callback.Count();
    EXPECT_TRUE(g.callback.WaitFor(before + 2, 5000));
    EXPECT_EQ(f.video->SetOutputHeight(100000), S_OK) << "320 x 100000 is representable";
    EXPECT_EQ(f.video->SetOutputWidth(100000), E_INVALIDARG);
    EXPECT_TRUE(g.callback.WaitFor(g.callback.Count() + 2, 5000));
    g.Stop();
}

}  // namespace
