// The per-monitor scope on this platform and the places that run inside it:
// the geometry update on the caller's thread, the frame on the stream
// thread, the frame window and the region selector with their windows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "display/display_layout.h"
#include "display/dpi_scope.h"
#include "tests/support/dpi_context.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/input.h"
#include "tests/support/module_helpers.h"
#include "ui/region_selector.h"

namespace {

using namespace testing_support;
using lumaren::PerMonitorDpiScope;

TEST(PerMonitorDpiScope, EntersPerMonitorAwarenessAndGivesTheHostsContextBack) {
    const UnawareThread host;
    // Makes sure of the starting point: if the thread were already per-monitor aware, the checks
    // below would pass without the scope doing anything.
    ASSERT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE));
    {
        const PerMonitorDpiScope scope;
        EXPECT_TRUE(scope.Entered());
        EXPECT_TRUE(IsPerMonitorContext(ThreadDpiContext()));
        {
            // The inner scope finds the thread already per-monitor aware. When it ends it must
            // restore that, not the host's unaware context, or the rest of the outer block would
            // run with scaled coordinates.
            const PerMonitorDpiScope inner;
            EXPECT_TRUE(IsPerMonitorContext(ThreadDpiContext()));
        }
        EXPECT_TRUE(IsPerMonitorContext(ThreadDpiContext())) << "an inner scope gives back the outer one";
    }
    EXPECT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE));

    // A host thread that is system-aware gets exactly that back.
    SetThreadDpiContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE);
    { const PerMonitorDpiScope scope; }
    EXPECT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_SYSTEM_AWARE));
}

TEST(PerMonitorDpiScope, WhatWineOffers) {
    if (!RunningOnWine()) GTEST_SKIP() << "Wine's behaviour only";
    // Wine 8 refuses version 2 (the scope falls back to version 1, which
    // gives physical coordinates too), and runs a program without a
    // manifest per-monitor aware, where Windows runs it unaware.
    EXPECT_FALSE(HasPerMonitorV2()) << "Wine now has per-monitor version 2: the scope gets it";
    EXPECT_FALSE(SetThreadDpiContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    // A new thread starts with the process's default context, so this reads the default without
    // regard to what this thread has set.
    EXPECT_TRUE(SameDpiContext(NewThreadDpiContext(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE));
    RecordProperty("WinePerMonitorV2", HasPerMonitorV2() ? "yes" : "no");
}

TEST(PerMonitorDpiScope, TheGeometryUpdateRunsInsideItOnTheCallersThread) {
    // The filter is made before the log, so its construction is over when logging starts and the
    // entries come from SetFPS.
    LocalFilter f;
    const UnawareThread host;
    const DpiScopeLog log;
    ASSERT_EQ(f.video->SetFPS(20.0f), S_OK);
    const auto entries = log.Of("geometry update");
    // Without this check an empty log would let the loop below pass with nothing tested.
    ASSERT_FALSE(entries.empty());
    for (const auto& e : entries) {
        EXPECT_EQ(e.thread, GetCurrentThreadId());
        EXPECT_TRUE(IsPerMonitorContext(e.context));
    }
    EXPECT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE)) << "the host's context is back";
}

TEST(PerMonitorDpiScope, TheLayoutIsReadInsideIt) {
    const UnawareThread host;
    const DpiScopeLog log;
    const lumaren::DisplayLayout layout = lumaren::ReadDisplayLayout();
    const auto entries = log.Of("display layout");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(IsPerMonitorContext(entries[0].context));
    EXPECT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE));
    EXPECT_EQ(lumaren::RecentDisplayLayout(), layout) << "callers that run often get the reading just made";
}

class StreamingDpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A small fixed rectangle at the top left corner without the pointer keeps frames cheap
        // and independent of the mouse.
        f.video->SetCaptureMouseCursor(VARIANT_FALSE);
        f.video->SetFPS(25.0f);
        f.area->SetCaptureAreaSource(0);
        f.area->SetCaptureRectLeft(0);
        f.area->SetCaptureRectTop(0);
        f.area->SetCaptureRectWidth(320);
        f.area->SetCaptureRectHeight(240);
    }
    // The last of the frames.
    GrabbedSample RunFrames(int frames) {
        // The tests look at the thread and the context of a frame, not at its pixels.
        g.callback.KeepData(false);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(g.Build(f.filter.Get()), S_OK);
        EXPECT_TRUE(SUCCEEDED(g.control->Run()));
        EXPECT_TRUE(g.callback.WaitFor(frames, 10000)) << "frames did not arrive";
        // Samples are indexed from zero, so RunFrames(3) returns the one at index 2.
        return g.callback.At(static_cast<size_t>(frames - 1));
    }
    // Members are destroyed in reverse order, so the graph is gone before the filter it was built
    // on.
    LocalFilter f;
    GrabberGraph g;
    DpiScopeLog log;
};

TEST_F(StreamingDpiTest, TheStreamThreadCapturesInsideItAndDeliversOutside) {
    const GrabbedSample delivered = RunFrames(3);
    const DWORD stream = delivered.thread;
    // The graph is stopped before the log is read, so that the stream thread has finished adding
    // entries.
    g.Stop();
    const auto frames = log.Of("stream frame");
    ASSERT_FALSE(frames.empty());
    for (const auto& e : frames) {
        EXPECT_EQ(e.thread, stream) << "every frame is made on the stream thread";
        EXPECT_TRUE(IsPerMonitorContext(e.context));
    }
    EXPECT_NE(stream, GetCurrentThreadId());
    // Downstream filters run in the thread's own context.
    EXPECT_TRUE(SameDpiContext(delivered.dpiContext, NewThreadDpiContext()));
}

TEST_F(StreamingDpiTest, TheFrameWindowIsMadeInsideItAndKeepsItsAwareness) {
    ASSERT_EQ(f.area->SetFrameWindowMode(1), S_OK);
    const UnawareThread host;
    RunFrames(2);
    const lumaren::FrameWindowRecord* record = f.Pin().FrameWindowForTesting().Record();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->window, nullptr);
    // Windows fixes a window's awareness from the context of the thread that creates it, so this
    // shows where the window was made, whatever context this thread has now.
    EXPECT_TRUE(IsPerMonitorContext(WindowDpiContext(record->window)));
    EXPECT_FALSE(log.Of("frame window").empty());
    g.Stop();
}

TEST(PerMonitorDpiScope, TheRegionSelectorAndItsWindowRunInsideIt) {
    const DpiScopeLog log;
    std::atomic<bool> done{false};
    std::atomic<DWORD> selectorThread{0};
    std::atomic<bool> unawareAfter{false};
    // SelectRegion returns only when the selection is over, so it runs on its own thread while
    // this one finds the window and presses the key. The results cross threads, hence the atomics.
    std::thread run([&] {
        const UnawareThread host;
        selectorThread = GetCurrentThreadId();
        lumaren::SelectRegion(nullptr);
        unawareAfter = SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE);
        done = true;
    });
    HWND selector = nullptr;
    // Polls for at most 300 * 10 ms, about three seconds, and stops as soon as the window is
    // found.
    for (int i = 0; i < 300 && !selector; ++i) {
        Sleep(10);
        selector = FindWindowW(lumaren::kRegionSelectorClass, nullptr);
    }
    // Not an ASSERT: returning here would destroy a thread that has not been joined, which ends
    // the whole process.
    EXPECT_NE(selector, nullptr);
    if (selector) {
        EXPECT_TRUE(IsPerMonitorContext(WindowDpiContext(selector)));
        // Wine's one monitor: the selector covers it, as the virtual screen.
        RECT covered{};
        GetWindowRect(selector, &covered);
        EXPECT_EQ(covered.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
        EXPECT_EQ(covered.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
        // The right and bottom edges of a window rectangle are exclusive, so the differences are
        // the full width and height.
        EXPECT_EQ(covered.right - covered.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(covered.bottom - covered.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    }
    Sleep(100);  // the hook is in place once the window shows
    // A key press can be missed, so Escape is repeated up to 20 times, about a second, until the
    // selector's thread reports that it is done.
    for (int i = 0; i < 20 && !done; ++i) {
        PressKey(VK_ESCAPE);
        Sleep(50);
    }
    // Joined before the results are read, so the selector's entry and the context check are
    // complete.
    run.join();
    const auto entries = log.Of("region selector");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].thread, selectorThread.load());
    EXPECT_TRUE(IsPerMonitorContext(entries[0].context));
    EXPECT_TRUE(unawareAfter) << "the page's thread gets its own context back";
}

}  // namespace
