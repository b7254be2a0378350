// A minute of streaming while eight host threads change settings, work the
// overlays and ask for screenshots at random.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/stream/stream_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/process_figures.h"

namespace {

using namespace testing_support;

// The soak drives one filter from eight threads at once and checks that frames keep coming, that
// calls return S_OK or their known refusal, and that the filter's resources return to their
// earlier level. HostCalls builds a table of setters with random arguments, and each thread picks
// entries from it until the stop flag is set. The test's own thread meanwhile pumps messages and
// counts frames in slices of five seconds. Results are judged only after the threads have been
// joined.
constexpr DWORD kSoakMilliseconds = 60000;

// A host's call and the result that refuses a value out of range (an
// invalid value gets E_INVALIDARG, an invalid overlay index E_FAIL).
struct Call {
    const char* name;
    // The caller passes its own generator, so threads sharing one table share no random state.
    std::function<HRESULT(std::mt19937&)> make;
    HRESULT refusal = E_INVALIDARG;
};

// What hosts do while a stream runs.
std::vector<Call> HostCalls(LocalFilter& f) {
    // Both ends are included. Many ranges begin below zero on purpose, so that refusals happen
    // among the accepted calls.
    auto pick = [](std::mt19937& r, int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(r);
    };
    auto flag = [](std::mt19937& r) { return r() % 2 ? VARIANT_TRUE : VARIANT_FALSE; };
    // The lambdas copy these raw pointers together with pick and flag, so the table may outlive
    // this function but not the LocalFilter it was built from.
    IVideoProperties* video = f.video.Get();
    ICaptureAreaProperties* area = f.area.Get();
    return {
        {"SetCaptureRectLeft", [=](std::mt19937& r) { return area->SetCaptureRectLeft(pick(r, -100, 1900)); }},
        {"SetCaptureRectTop", [=](std::mt19937& r) { return area->SetCaptureRectTop(pick(r, -100, 1000)); }},
        {"SetCaptureRectWidth", [=](std::mt19937& r) { return area->SetCaptureRectWidth(pick(r, -10, 2000)); }},
        {"SetCaptureRectHeight", [=](std::mt19937& r) { return area->SetCaptureRectHeight(pick(r, -10, 1200)); }},
        // Every source; the window modes fall back to the region without a
        // window to capture.
        {"SetCaptureAreaSource", [=](std::mt19937& r) { return area->SetCaptureAreaSource(pick(r, 0, 4)); }},
        {"SetCropRectEnabled", [=](std::mt19937& r) { return area->SetCropRectEnabled(flag(r)); }},
        {"SetCropRectWidth", [=](std::mt19937& r) { return area->SetCropRectWidth(pick(r, 0, 800)); }},
        {"AddMaskRect or ClearMaskRects",
         [=](std::mt19937& r) {
             // One call in eight clears the list, which gives about seven additions between clears
             // and keeps the masks from piling up over the run.
             return r() % 8 ? area->AddMaskRect(pick(r, 0, 600), pick(r, 0, 400), pick(r, 1, 100), pick(r, 1, 100))
                            : area->ClearMaskRects();
         }},
        {"SetMaskColorRGB", [=](std::mt19937& r) { return area->SetMaskColorRGB(r() & 0xFF, r() & 0xFF, r() & 0xFF); }},
        {"SetFPS", [=](std::mt19937& r) { return video->SetFPS(static_cast<float>(pick(r, -5, 120))); }},
        {"SetOutputWidth", [=](std::mt19937& r) { return video->SetOutputWidth(pick(r, -10, 1280)); }},
        {"SetKeepAspectRatio", [=](std::mt19937& r) { return video->SetKeepAspectRatio(flag(r)); }},
        {"SetCaptureMouseCursor", [=](std::mt19937& r) { return video->SetCaptureMouseCursor(flag(r)); }},
        {"SetAnimateMouseClicks", [=](std::mt19937& r) { return video->SetAnimateMouseClicks(flag(r)); }},
        {"SetShowMouseHotSpot", [=](std::mt19937& r) { return video->SetShowMouseHotSpot(flag(r)); }},
        {"SetCaptionText",
         [=](std::mt19937& r) {
             Bstr caption(r() % 4 ? L"{RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC} {FPS}" : L"");
             return video->SetCaptionText(caption.get());
         }},
        {"AddTextOverlay or ClearOverlays",
         [=](std::mt19937& r) {
             Bstr text((L"overlay " + std::to_wstring(r())).c_str());
             Bstr font(L"Arial");
             LONG count = 0;
             video->GetOverlayCount(&count);
             // Clearing above 16 bounds the list only roughly, since other threads can add between
             // the count and the addition. The index range of -1 to 20 used by the other overlay
             // calls therefore covers existing, missing and negative indices.
             if (count > 16) return video->ClearOverlays();
             if (r() % 2)
                 return video->AddTextOverlay(pick(r, 0, 600), pick(r, 0, 400), text.get(), font.get(),
                                              pick(r, 6, 40), flag(r), flag(r), flag(r), RGB(255, 255, 0));
             return video->AddTextOverlayWithBackgroundARGB(pick(r, 0, 600), pick(r, 0, 400), text.get(),
                                                            font.get(), pick(r, 6, 40), flag(r), VARIANT_FALSE,
                                                            VARIANT_FALSE, 255, 255, 255, 255, 0, 0, 0, 128);
         }},
        {"RemoveOverlay", [=](std::mt19937& r) { return video->RemoveOverlay(pick(r, -1, 20)); }},
        {"SetOverlayText",
         [=](std::mt19937& r) {
             Bstr text((L"changed " + std::to_wstring(r())).c_str());
             return video->SetOverlayText(pick(r, -1, 20), text.get());
         },
         E_FAIL},
        {"SetOverlayPosition",
         [=](std::mt19937& r) { return video->SetOverlayPosition(pick(r, -1, 20), pick(r, -50, 700), pick(r, -50, 500)); },
         E_FAIL},
        {"SetOverlayVisible", [=](std::mt19937& r) { return video->SetOverlayVisible(pick(r, -1, 20), flag(r)); },
         E_FAIL},
        {"TakeScreenshot",
         [=](std::mt19937&) {
             Bstr automatic(L"");
             return video->TakeScreenshot(automatic.get());
         }},
    };
}

using StreamingSoak = StreamTest;

// A short run comes first and the baseline is read with the filter stopped. The loaded run
// follows, then the geometry is put back, one more short run proves that the stream still starts,
// and the figures are read again in the same stopped state.
TEST_F(StreamingSoak, AMinuteAtThirtyFramesWhileEightThreadsCallAtRandom) {
    // Requests only: no clicks, no timer.
    const std::wstring folder = ScreenshotsIntoNewFolder(3);
    f.video->SetFPS(30.0f);
    Region(0, 0, 640, 480);
    Output(640, 480);
    // At three bytes a pixel, the 1800 frames of a minute would take about 1.66 GB if the grabber
    // kept them.
    g.callback.KeepData(false);
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    // A first run warms the platform's caches; the figures are compared
    // with the filter stopped, before and after.
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(30, 10000));
    g.Stop();
    PumpMessages(300);
    const ProcessFigures before = ProcessFigures::Now();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));

    // The table is const and shared by reference; it is declared before the threads and they are
    // joined before it goes.
    const std::vector<Call> calls = HostCalls(f);
    std::atomic<bool> stop{false};
    std::atomic<long> made{0};
    // One slot for each thread, written only by that thread and read after the join, so no lock is
    // needed.
    std::vector<std::string> unexpected(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop changes it while the threads start.
        threads.emplace_back([&, t] {
            // COM is initialised for each thread separately, and the call at the end of the thread
            // balances this one.
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // Fixed seeds, 1 for thread 0 and 7920 for thread 1, give each thread the same
            // starting state in every run, though the interleaving of the threads still varies.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1u);
            while (!stop.load()) {
                const Call& call = calls[random() % calls.size()];
                const HRESULT hr = call.make(random);
                // Only the first unexpected result of a thread is kept; the thread carries on, so
                // the load stays the same for the rest of the minute.
                if (hr != S_OK && hr != call.refusal && unexpected[static_cast<size_t>(t)].empty()) {
                    char text[120];
                    std::snprintf(text, sizeof text, "%s gave 0x%08lX", call.name, static_cast<unsigned long>(hr));
                    unexpected[static_cast<size_t>(t)] = text;
                }
                made.fetch_add(1);
                // A pause of zero to two milliseconds varies how the calls of the threads overlap.
                Sleep(random() % 3);
            }
            CoUninitialize();
        });
    }

    // The stream must never stall: frames arrive in every five seconds.
    const int first = g.callback.Count();
    std::vector<int> perFiveSeconds;
    // Twelve slices make up the 60000 milliseconds. They are only recorded here and judged after
    // the join.
    for (DWORD elapsed = 0; elapsed < kSoakMilliseconds; elapsed += 5000) {
        const int start = g.callback.Count();
        PumpMessages(5000);
        perFiveSeconds.push_back(g.callback.Count() - start);
    }
    // The join has to come before any ASSERT that could leave the test: destroying a std::thread
    // that is still joinable terminates the process.
    stop = true;
    for (std::thread& t : threads) t.join();
    const int delivered = g.callback.Count() - first;

    std::printf("%d frames in %lu s (%.1f fps) under %ld host calls\n", delivered, kSoakMilliseconds / 1000,
                delivered * 1000.0 / kSoakMilliseconds, made.load());
    // Slice 3, for example, is reported as 15 s to 20 s.
    for (size_t i = 0; i < perFiveSeconds.size(); ++i)
        EXPECT_GT(perFiveSeconds[i], 0) << "no frame between " << i * 5 << " s and " << i * 5 + 5 << " s";
    for (const std::string& text : unexpected) EXPECT_TRUE(text.empty()) << text;
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT));
    EXPECT_FALSE(f.Pin().RunTimeError());
    EXPECT_GT(FilesIn(folder), 0) << "screenshots were written";

    // The overlays, masks and geometry the threads left are the host's (the
    // surfaces follow the capture's size); without them and with the stream
    // stopped the filter holds what it held before.
    f.video->ClearOverlays();
    f.area->ClearMaskRects();
    f.area->SetCaptureAreaSource(0);
    f.video->SetKeepAspectRatio(VARIANT_TRUE);
    f.area->SetCropRectEnabled(VARIANT_FALSE);
    Region(0, 0, 640, 480);
    Output(640, 480);
    g.Stop();
    PumpMessages(300);
    // This run streams at the restored geometry before the final figures are read, so what the
    // filter holds is comparable with the baseline.
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // The target is the current count plus five, so the frames of the past minute cannot satisfy
    // it.
    EXPECT_TRUE(g.callback.WaitFor(g.callback.Count() + 5, 10000)) << "the stream starts again";
    g.Stop();
    PumpMessages(300);
    ExpectFiguresBackNear(before, ProcessFigures::Now(), "a minute under eight threads of calls");
    RemoveFolderAndFiles(folder);
}

}  // namespace
