// The window title search called from host threads that own windows: from
// the host's window thread and from a worker at the same time, and while the
// stream thread owns the frame window. No call may wait for another
// thread's message loop while it holds a lock that thread needs; a hang
// ends the program with a "HANG" message instead of running into ctest's
// time-out.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "tests/support/deadline.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/test_windows.h"
#include "tests/support/worker_thread.h"

namespace {

using namespace testing_support;

constexpr int kRounds = 20;
constexpr int kCallsPerRound = 5;
constexpr wchar_t kTargetTitle[] = L"Lumaren window search target";
constexpr wchar_t kPattern[] = L"search target";

class WindowSearch : public ::testing::Test {
protected:
    void SetUp() override {
        f.video->SetCaptureMouseCursor(VARIANT_FALSE);
        f.video->SetOutputWidth(320);
        f.video->SetOutputHeight(240);
        Bstr pattern(kPattern);
        ASSERT_EQ(f.area->SetWindowToCapture(pattern.get()), S_OK);
    }

    // The calls of one round from the host's window thread: none pumps.
    void HostThreadRound(int round) {
        Bstr caption((L"host " + std::to_wstring(round)).c_str());
        EXPECT_EQ(f.video->SetCaptionText(caption.get()), S_OK);
        EXPECT_EQ(f.area->SetCaptureRectLeft(round), S_OK);
        Bstr pattern(kPattern);
        EXPECT_EQ(f.area->SetWindowToCapture(pattern.get()), S_OK);
    }

    // The worker's calls of one round.
    void WorkerRound(int round, std::atomic<int>& notFound) {
        Bstr caption((L"worker " + std::to_wstring(round)).c_str());
        EXPECT_EQ(f.video->SetCaptionText(caption.get()), S_OK);
        VARIANT_BOOL found = VARIANT_FALSE;
        EXPECT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
        if (found != VARIANT_TRUE) notFound.fetch_add(1);
        EXPECT_EQ(f.area->SetCaptureRectTop(round), S_OK);
    }

    // Rounds of calls from this thread (which owns the target window) and
    // from a worker at once; this thread serves messages only between rounds.
    void RunRounds() {
        std::atomic<int> notFound{0};
        for (int round = 0; round < kRounds; ++round) {
            std::atomic<bool> ready{false};
            std::atomic<bool> go{false};
            Worker worker([&, round] {
                ready = true;
                while (!go.load()) Sleep(0);
                for (int i = 0; i < kCallsPerRound; ++i) WorkerRound(round, notFound);
            });
            // Both threads start their calls at the same moment.
            while (!ready.load()) Sleep(0);
            go = true;
            for (int i = 0; i < kCallsPerRound; ++i) HostThreadRound(round);
            ASSERT_TRUE(WaitServingMessages(worker.Done(), 30000)) << "round " << round;
        }
        EXPECT_EQ(notFound.load(), 0) << "the target window was not found every time";
    }

    LocalFilter f;
};

TEST_F(WindowSearch, SettersFromTheWindowThreadAndAWorkerInAWindowMode) {
    TestWindow target(kTargetTitle, 100, 100, 320, 240);
    // A window of this thread above the target, so the search reads its
    // title before it reaches the target.
    TestWindow above(L"Lumaren window above the target", 150, 150, 200, 150);
    SetWindowPos(above.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(f.area->SetCaptureAreaSource(lumaren::WindowScreenArea), S_OK);

    const Deadline deadline("setters from the window thread and a worker", 120000);
    RunRounds();
    EXPECT_EQ(f.Pin().CapturedForTesting().handle, target.Handle());
}

TEST_F(WindowSearch, SettersFromTheWindowThreadAndAWorkerWhileStreamingWithAFrameWindow) {
    TestWindow target(kTargetTitle, 100, 100, 320, 240);
    target.Fill(RGB(0, 160, 0));
    ASSERT_EQ(f.area->SetCaptureAreaSource(lumaren::Window), S_OK);
    ASSERT_EQ(f.area->SetFrameWindowMode(1), S_OK);
    ASSERT_EQ(f.video->SetFPS(25.0f), S_OK);
    GrabberGraph graph;
    graph.callback.KeepData(false);
    ASSERT_EQ(graph.Build(f.filter.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(graph.callback.WaitFor(3, 20000)) << "no frames";
    ASSERT_TRUE(f.Pin().FrameWindowForTesting().HasRecord()) << "the stream thread made its frame window";

    {
        const Deadline deadline("setters while the stream thread owns a frame window", 120000);
        RunRounds();
        const int before = graph.callback.Count();
        EXPECT_TRUE(graph.callback.WaitFor(before + 3, 20000)) << "the stream went on after the rounds";
    }
    const Deadline deadline("stopping the graph", 60000);
    graph.Stop();
}

// At a quarter frame per second the stream thread serves its messages once
// in four seconds; the search must not wait for it.
TEST_F(WindowSearch, IsWindowToCaptureFoundAnswersWithinOneFramePeriodWhileStreamingSlowly) {
    TestWindow target(kTargetTitle, 100, 100, 320, 240);
    ASSERT_EQ(f.area->SetCaptureAreaSource(lumaren::WindowScreenArea), S_OK);
    ASSERT_EQ(f.area->SetFrameWindowMode(1), S_OK);
    constexpr float kFps = 0.25f;
    constexpr DWORD kFramePeriodMs = 4000;
    ASSERT_EQ(f.video->SetFPS(kFps), S_OK);
    GrabberGraph graph;
    graph.callback.KeepData(false);
    ASSERT_EQ(graph.Build(f.filter.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
    ASSERT_TRUE(graph.callback.WaitFor(1, 20000)) << "no first frame";
    ASSERT_TRUE(f.Pin().FrameWindowForTesting().HasRecord());

    const Deadline deadline("IsWindowToCaptureFound at 0.25 fps", 60000);
    for (int i = 0; i < 3; ++i) {
        std::atomic<DWORD> took{0};
        std::atomic<bool> found{false};
        Worker worker([&] {
            const DWORD start = GetTickCount();
            VARIANT_BOOL result = VARIANT_FALSE;
            EXPECT_EQ(f.area->IsWindowToCaptureFound(&result), S_OK);
            took = GetTickCount() - start;
            found = result == VARIANT_TRUE;
        });
        ASSERT_TRUE(WaitServingMessages(worker.Done(), 30000));
        EXPECT_TRUE(found.load());
        EXPECT_LT(took.load(), kFramePeriodMs) << "call " << i << " waited for the stream thread";
        Sleep(700);
    }
    graph.Stop();
}

}  // namespace
