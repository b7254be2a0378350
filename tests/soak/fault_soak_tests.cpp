// Faults while streaming: the captured window goes and comes back, the
// screenshot folder disappears, a downstream filter refuses samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "directshow/win32_handles.h"
#include "tests/stream/stream_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/process_figures.h"
#include "tests/support/refusing_renderer.h"

namespace {

using namespace testing_support;

using FaultSoak = StreamTest;

// Each test breaks something a running stream depends on, round after round, and then compares
// process figures taken before and after to show that no round leaves resources behind. The
// baseline is read only after frames have flowed, or after a complete first round, so one-time
// costs do not count as growth. The first two tests keep a single run going through all their
// rounds and watch the frame count climb. The third starts and stops its graph each round, because
// a refused sample ends the run. None of the faults may reach the graph as EC_ERRORABORT.
TEST_F(FaultSoak, TheCapturedWindowDestroyedAndRecreatedWhileStreaming) {
    const wchar_t* title = L"Lumaren Soak Target";
    auto window = std::make_unique<TestWindow>(title, 200, 150, 320, 240, L"LumarenSoakTarget", kPopupStyle);
    window->Fill(RGB(200, 0, 0));
    f.area->SetCaptureAreaSource(1);
    Bstr titleText(title);
    ASSERT_EQ(f.area->SetWindowToCapture(titleText.get()), S_OK);
    // Small frames: the grabber keeps every one of them.
    Output(32, 24);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    window.reset();
    PumpMessages(300);
    // The first window is already gone here, the state in which each round also ends, so both
    // readings describe the stream without a window.
    const ProcessFigures before = ProcessFigures::Now();

    for (int round = 0; round < 20; ++round) {
        // Gone: frames go on, from the capture rectangle.
        const int gone = g.callback.Count();
        ASSERT_TRUE(g.callback.WaitFor(gone + 3, 5000)) << "round " << round << ": frames without the window";
        // Nothing told the filter that the window went; it has to drop the handle by itself.
        EXPECT_EQ(f.Pin().CapturedForTesting().handle, nullptr) << round;

        // Back, under the same title: the host names it again and the next
        // frames show it.
        const COLORREF colour = round % 2 ? RGB(0, 0, 200) : RGB(0, 200, 0);
        window = std::make_unique<TestWindow>(title, 200, 150, 320, 240, L"LumarenSoakTarget", kPopupStyle);
        window->Fill(colour);
        PumpMessages(50);
        ASSERT_EQ(f.area->SetWindowToCapture(titleText.get()), S_OK) << round;
        VARIANT_BOOL found = VARIANT_FALSE;
        f.area->IsWindowToCaptureFound(&found);
        EXPECT_EQ(found, VARIANT_TRUE) << round;
        const int back = g.callback.Count();
        ASSERT_TRUE(g.callback.WaitFor(back + 4, 5000)) << round;
        // Of the frames counted after the window was named, this is the fourth, so one already
        // under way at the count is not the one judged.
        const GrabbedSample frame = g.callback.At(static_cast<size_t>(back + 3));
        // Even rounds paint green and odd ones blue, and the window before round 0 was red, so a
        // stale picture of the previous window cannot pass. The point (16, 12) is the middle of
        // the 32x24 frame.
        EXPECT_EQ(Pixel(frame, 16, 12), colour) << "round " << round << ": the new window is captured";
        window.reset();
        PumpMessages(50);
    }
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT));
    // The kept frames are the test's; only the filter's holdings count.
    const ProcessFigures after = ProcessFigures::Now();
    ProcessFigures adjusted = before;
    // The grabber keeps the data of each frame here, so that memory is added to the baseline. The
    // cast makes the product 64-bit.
    adjusted.privateBytes += static_cast<long long>(g.callback.Count()) * frameBytes;
    ExpectFiguresBackNear(adjusted, after, "20 windows destroyed and recreated");
    g.Stop();
}

TEST_F(FaultSoak, TheScreenshotFolderDeletedWhileStreaming) {
    // Frames are counted but not kept, so the memory figures can be compared without the
    // adjustment the window test needs.
    g.callback.KeepData(false);
    const std::wstring folder = ScreenshotsIntoNewFolder(2, 100);
    Region(0, 0, 320, 240);
    Output(320, 240);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const ProcessFigures before = ProcessFigures::Now();

    for (int round = 0; round < 5; ++round) {
        PumpMessages(600);
        EXPECT_GT(FilesIn(folder), 0) << "round " << round << ": timed shots are written";
        // The deletion must succeed, or the later check that no shot recreated the folder would
        // prove nothing.
        ASSERT_TRUE(RemoveFolderAndFiles(folder)) << round;
        const int frames = g.callback.Count();
        PumpMessages(600);
        EXPECT_GT(g.callback.Count(), frames + 5) << "round " << round << ": frames go on without the folder";
        EXPECT_EQ(GetFileAttributesW(folder.c_str()), INVALID_FILE_ATTRIBUTES) << "no shot recreates it";
        // The worker must outlive the shots it could not write: the folder comes back within the
        // same run, and no new Run would start another worker.
        EXPECT_TRUE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting()) << round;
        // Back: the running worker writes into it again.
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << round;
    }
    // Each recreation is checked at the top of the next round; this wait serves the last one,
    // which has no next round.
    PumpMessages(600);
    EXPECT_GT(FilesIn(folder), 0) << "shots resume in the recreated folder";
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT));
    ExpectFiguresBackNear(before, ProcessFigures::Now(), "the screenshot folder deleted five times");
    g.Stop();
    RemoveFolderAndFiles(folder);
}

// The filter straight into a renderer that refuses every tenth sample.
TEST_F(FaultSoak, ADownstreamFilterThatRefusesEveryTenthSample) {
    Region(0, 0, 320, 240);
    Output(320, 240);
    f.area->SetFrameWindowMode(1);
    f.video->SetScreenshotSavingMode(2);
    f.video->SetFPS(50.0f);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph.GetAddressOf())),
              S_OK);
    ComPtr<IBaseFilter> rendererFilter;
    // This raw pointer is kept to read the counters; it stays valid while rendererFilter holds its
    // reference.
    CRefusingRenderer* renderer = CRefusingRenderer::Create(10);
    ASSERT_NE(renderer, nullptr);
    // Create hands over the filter's first reference.
    rendererFilter = dshow::AdoptReference(static_cast<IBaseFilter*>(renderer));
    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(rendererFilter.Get(), L"Refusing renderer"), S_OK);
    // ConnectDirect puts no other filter in between, so the renderer's answer goes straight back
    // to the source.
    ASSERT_EQ(graph->ConnectDirect(FindPin(f.filter.Get(), PINDIR_OUTPUT).Get(),
                                   FindPin(rendererFilter.Get(), PINDIR_INPUT).Get(), nullptr),
              S_OK);

    // The renderer's counters run on across Stop and Run, so the expected totals grow with the
    // index: round 2 must end with 3 refusals and 30 samples received.
    auto round = [&](int index) {
        ASSERT_TRUE(SUCCEEDED(control->Run())) << index;
        // The unsigned difference stays right when the tick count wraps, and the limit ends the
        // wait if no refusal comes.
        const DWORD start = GetTickCount();
        while (renderer->Refused() < index + 1 && GetTickCount() - start < 5000) PumpMessages(10);
        ASSERT_EQ(renderer->Refused(), index + 1) << "round " << index << ": the tenth sample came";
        // At 50 frames a second about ten more samples would fit into this pause, so a loop that
        // ignored the refusal would show in the next check.
        PumpMessages(200);
        EXPECT_EQ(renderer->Received(), 10 * (index + 1)) << "round " << index << ": nothing after the refusal";
        // Both are checked before Stop: the loop has to put away its frame window and worker when
        // the refusal ends it, not when the host stops the graph.
        EXPECT_FALSE(f.Pin().FrameWindowForTesting().HasRecord()) << index;
        EXPECT_FALSE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting()) << index;
        ASSERT_TRUE(SUCCEEDED(control->Stop())) << index;
    };
    // One full round runs before the baseline; the 59 that follow make up the 60.
    round(0);
    PumpMessages(300);
    const ProcessFigures before = ProcessFigures::Now();
    for (int i = 1; i < 60; ++i) round(i);
    PumpMessages(300);
    std::printf("%d samples offered, %d refused\n", renderer->Received(), renderer->Refused());
    EXPECT_EQ(renderer->EndsOfStream(), 0) << "a refusal ends the loop without an end of stream";
    EXPECT_FALSE(EventArrived(graph.Get(), EC_ERRORABORT)) << "a refusal is not an error";
    EXPECT_FALSE(f.Pin().RunTimeError());
    ExpectFiguresBackNear(before, ProcessFigures::Now(), "60 runs ended by a refusal");
    graph->RemoveFilter(rendererFilter.Get());
    graph->RemoveFilter(f.filter.Get());
}

}  // namespace
