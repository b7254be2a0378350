// Frame pacing by the graph's clock, pauses, a graph without a clock, and
// settings changed while running.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/stream/stream_fixture.h"

namespace {

using namespace testing_support;

using Pacing = SmallStreamTest;

// A filter of its own streaming a small region at 25 frames per second into
// a graph of its own, keeping no frame data.
HRESULT BuildSmallRegionGraph(LocalFilter& filter, GrabberGraph& graph) {
    // Everything is set before Build, because connecting the pins fixes the format that the frames
    // will have. Region and output are both 320 by 240, so no scaling is involved, and 25 frames
    // per second make each sample last 400000 units.
    filter.video->SetCaptureMouseCursor(VARIANT_FALSE);
    filter.video->SetFPS(25.0f);
    filter.area->SetCaptureAreaSource(0);
    filter.area->SetCaptureRectWidth(320);
    filter.area->SetCaptureRectHeight(240);
    filter.video->SetOutputWidth(320);
    filter.video->SetOutputHeight(240);
    graph.callback.KeepData(false);
    return graph.Build(filter.filter.Get());
}

TEST_F(Pacing, TwentyFiveFramesPerSecondByTheClock) {
    Run();
    // Counting starts only after the first frame, which keeps the time the graph needs to start
    // out of the measured rate.
    ASSERT_TRUE(g.callback.WaitFor(1, 5000));
    const DWORD start = GetTickCount();
    const int first = g.callback.Count();
    PumpMessages(3000);
    const int delivered = g.callback.Count() - first;
    // The real elapsed time sets the expectation, since pumping may take longer than asked. For
    // exactly 3000 ms that is 75 frames, and 5 percent allows 72 to 78. The unsigned difference
    // stays right when the tick count wraps.
    const DWORD elapsed = GetTickCount() - start;
    g.Stop();
    const double expected = 25.0 * elapsed / 1000.0;
    EXPECT_NEAR(delivered, expected, expected * 0.05) << "over " << elapsed << " ms";

    const std::vector<GrabbedSample> samples = g.callback.Samples();
    ASSERT_GT(samples.size(), 10u);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(samples[i].hasTime) << i;
        // The length must be exact although delivery may jitter: it comes from the frame rate, not
        // from when the frame was made.
        EXPECT_EQ(samples[i].stop - samples[i].start, 400000) << i;
        if (i > 0) {
            EXPECT_GE(samples[i].start, samples[i - 1].start) << i;
        }
    }
    // Stream time counts from the run's start: the first frames are near 0.
    EXPECT_LT(samples.front().start, 1000000);
}

// A live source has nothing to show for a pause: what fell due meanwhile is
// dropped, and the pace resumes with the run, from a stopped graph paused
// first as from a running one paused on the way.
TEST_F(Pacing, NothingWhilePausedAndNoBurstAfterwards) {
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    for (const bool ranBefore : {false, true}) {
        // The callback keeps collecting over both rounds, so this marks where the samples of this
        // round begin.
        const size_t roundStart = static_cast<size_t>(g.callback.Count());
        if (ranBefore) {
            ASSERT_TRUE(SUCCEEDED(g.control->Run()));
            ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 5, 5000));
        }
        // Pause and Run may answer S_FALSE while the change of state is still under way, hence
        // SUCCEEDED rather than a comparison with S_OK.
        ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
        // A frame already on its way when the pause arrives may still be delivered; it gets 100 ms
        // to land before the count is taken.
        PumpMessages(100);
        const int beforePause = g.callback.Count();
        PumpMessages(3000);
        EXPECT_EQ(g.callback.Count(), beforePause) << "no frame is produced while paused";
        ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        PumpMessages(300);
        const int burst = g.callback.Count() - beforePause;
        PumpMessages(1000);
        // Frames of the second that follows the first 300 ms alone; 25 are due, and a late burst
        // would show here as well.
        const int nextSecond = g.callback.Count() - beforePause - burst;
        RecordProperty(ranBefore ? "FramesIn300msAfterPauseWhileRunning" : "FramesIn300msAfterPause", burst);
        EXPECT_LE(burst, 12) << "the 300 ms after Run hold their own frames only (about 8), not the 75 of the pause";
        EXPECT_NEAR(nextSecond, 25, 4) << "and the pace resumes";
        g.control->Stop();
        // Stream time stood still while paused: the times go on increasing.
        const std::vector<GrabbedSample> samples = g.callback.Samples();
        // Starts at the second sample of the round: stream time begins anew with each run from the
        // stopped state, so comparing with the last sample of the round before would fail.
        for (size_t i = roundStart + 1; i < samples.size(); ++i)
            EXPECT_GT(samples[i].start, samples[i - 1].start) << i;
    }
}

// With the graph's clock and without any (the pin's own system clock), the
// first frame is at about 0 and no start time repeats.
TEST_F(Pacing, SampleTimesStartAtAboutZeroAndStrictlyIncrease) {
    for (const bool graphClock : {true, false}) {
        SCOPED_TRACE(graphClock ? "the graph's clock" : "no clock");
        // Each case has a filter and graph of its own, so neither the clock nor the stream time of
        // one carries over to the other.
        LocalFilter filter;
        GrabberGraph graph;
        ASSERT_EQ(BuildSmallRegionGraph(filter, graph), S_OK);
        if (!graphClock) {
            ComPtr<IMediaFilter> graphFilter;
            ASSERT_EQ(graph.graph.As(&graphFilter), S_OK);
            // An explicit null has to be set before Run; otherwise the graph picks a default clock
            // by itself when it starts, and this case would repeat the first one.
            ASSERT_EQ(graphFilter->SetSyncSource(nullptr), S_OK);
        }
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(graph.callback.WaitFor(10, 5000));
        graph.Stop();
        const std::vector<GrabbedSample> samples = graph.callback.Samples();
        ASSERT_GE(samples.size(), 10u);
        RecordProperty(graphClock ? "FirstStartWithClock" : "FirstStartWithoutClock",
                       static_cast<int>(samples[0].start));
        EXPECT_GE(samples[0].start, 0);
        EXPECT_LT(samples[0].start, 1000000) << "the first frame is within 0.1 s of the stream's start";
        for (size_t i = 1; i < samples.size(); ++i) {
            // Strictly greater, unlike the check in the 25 frames test: two frames with the same
            // start time fail here.
            EXPECT_GT(samples[i].start, samples[i - 1].start) << i;
            EXPECT_EQ(samples[i].stop - samples[i].start, 400000) << i;
        }
    }
}

TEST_F(Pacing, AGraphWithoutAClockUsesTheSystemClock) {
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(g.graph.As(&graphFilter), S_OK);
    ASSERT_EQ(graphFilter->SetSyncSource(nullptr), S_OK);
    ComPtr<IReferenceClock> clock;
    // Confirms the precondition: the graph must have passed the null on to the filter, or the
    // pacing below would prove nothing about running without a clock.
    ASSERT_EQ(f.filter->GetSyncSource(&clock), S_OK);
    ASSERT_FALSE(clock) << "the filter was told there is no clock";
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(1, 5000));
    const int first = g.callback.Count();
    PumpMessages(2000);
    const int delivered = g.callback.Count() - first;
    g.Stop();
    // 2000 ms at 25 frames per second are 50. The nominal time is used instead of a measured one,
    // so the margin is a wider 10 percent.
    EXPECT_NEAR(delivered, 50, 5) << "still paced at 25 frames per second";
}

TEST_F(Pacing, ASettingChangedWhileRunningMarksTheNextSample) {
    Run();
    ASSERT_TRUE(g.callback.WaitFor(5, 5000));
    // At least 5 after the wait, so before - 1 below can't wrap around.
    const size_t before = static_cast<size_t>(g.callback.Count());
    Bstr caption(L"changed");
    f.video->SetCaptionText(caption.get());
    // Five more samples follow the change, enough for a mark that is wrongly repeated to show up
    // in the sum.
    ASSERT_TRUE(g.callback.WaitFor(static_cast<int>(before) + 5, 5000));
    g.Stop();
    const std::vector<GrabbedSample> samples = g.callback.Samples();
    // With 5 samples counted, numbers 0 to 3 must be unmarked. The last one counted, number 4, is
    // left to the second sum, which takes in everything from there on.
    for (size_t i = 0; i < before - 1; ++i) EXPECT_FALSE(samples[i].discontinuity) << i;
    int marked = 0;
    for (size_t i = before - 1; i < samples.size(); ++i) marked += samples[i].discontinuity ? 1 : 0;
    EXPECT_EQ(marked, 1) << "exactly one sample after the change is a discontinuity";
}

// A graph as the filter sees it: the real graph for everything, with an
// IGraphConfig of the test's own that records reconnection requests (and,
// as Wine's, fails them). The first request waits while a host thread makes
// another change.
class ReconnectWatcher final : public IFilterGraph, public IGraphConfig {
public:
    // Keeps a plain pointer without a reference, so the real graph has to outlive the watcher.
    explicit ReconnectWatcher(IFilterGraph* real) : real_(real) {}
    ~ReconnectWatcher() {
        CloseHandle(entered_);
        CloseHandle(release_);
    }
    int Calls() const { return calls_.load(); }
    bool WaitEntered() const { return WaitForSingleObject(entered_, 5000) == WAIT_OBJECT_0; }
    // The trailing underscore keeps it apart from the Release of IUnknown.
    void Release_() const { SetEvent(release_); }

    // Answers with the watcher itself only for the interfaces it stands in for. All others come
    // from the real graph, which counts those references on its own, and from them there is no way
    // back to the watcher.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IFilterGraph) {
            *ppv = static_cast<IFilterGraph*>(this);
            return S_OK;
        }
        if (riid == IID_IGraphConfig) {
            *ppv = static_cast<IGraphConfig*>(this);
            return S_OK;
        }
        return real_->QueryInterface(riid, ppv);
    }
    // Fixed answers in place of a count: the watcher lives on the test's stack and its scope alone
    // ends it. That is also why QueryInterface hands out its own pointers without an AddRef.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IFilterGraph
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* f, LPCWSTR name) override { return real_->AddFilter(f, name); }
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* f) override { return real_->RemoveFilter(f); }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** e) override { return real_->EnumFilters(e); }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** f) override {
        return real_->FindFilterByName(name, f);
    }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* mt) override {
        return real_->ConnectDirect(out, in, mt);
    }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin* pin) override { return real_->Reconnect(pin); }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin* pin) override { return real_->Disconnect(pin); }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return real_->SetDefaultSyncSource(); }

    // IGraphConfig
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*, IPin*, const AM_MEDIA_TYPE*, IBaseFilter*, HANDLE, DWORD) override {
        // fetch_add returns the old value, so only the very first call stops here; later ones are
        // just counted. It reports its arrival before it waits, and the wait ends after 5 seconds
        // so that a failing test can't hold the calling thread for good.
        if (calls_.fetch_add(1) == 0) {
            SetEvent(entered_);
            WaitForSingleObject(release_, 5000);
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reconfigure(IGraphConfigCallback*, PVOID, DWORD, HANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddFilterToCache(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumCacheFilter(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilterFromCache(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStartTime(REFERENCE_TIME*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PushThroughData(IPin*, IPinConnection*, HANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFilterFlags(IBaseFilter*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFilterFlags(IBaseFilter*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveFilterEx(IBaseFilter*, DWORD) override { return E_NOTIMPL; }

private:
    IFilterGraph* const real_;
    std::atomic<int> calls_{0};
    // Both events are manual-reset and start unset: once set they stay set, so it doesn't matter
    // whether the waiting or the setting comes first.
    HANDLE entered_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

TEST_F(Pacing, AChangeMadeWhileReconnectingAsksAgain) {
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    ComPtr<IFilterGraph> real;
    ASSERT_EQ(g.graph.As(&real), S_OK);
    ReconnectWatcher watcher(real.Get());
    // The filter is handed the watcher while it streams, so its next request for IGraphConfig ends
    // in the watcher's Reconnect instead of the real graph's.
    ASSERT_EQ(f.filter->JoinFilterGraph(&watcher, L"Source"), S_OK);
    Bstr first(L"first change"), second(L"second change");
    f.video->SetCaptionText(first.get());
    // Returns once the first request is held inside Reconnect, which is what places the second
    // change in the middle of that call rather than before or after it.
    ASSERT_TRUE(watcher.WaitEntered()) << "the change asked for a reconnection";
    // Made while the stream thread is inside the reconnection call.
    f.video->SetCaptionText(second.get());
    // Must come after the second change. Released earlier, the first request could be over by
    // then, and the test would only show two changes one after the other.
    watcher.Release_();
    // Five further frames give the filter time for the second request, and for a third one if it
    // wrongly made any.
    ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 5, 5000));
    EXPECT_EQ(watcher.Calls(), 2) << "the second change was not lost, and nothing asks a third time";
    // A filter holds its graph without a reference, so the real one has to be put back before the
    // watcher leaves scope, or the filter would keep a dangling pointer.
    f.filter->JoinFilterGraph(real.Get(), L"Source");
    g.Stop();
}

// A clock of the test's own that counts the references it is given, and
// otherwise is the system clock.
class CountingClock final : public IReferenceClock {
public:
    CountingClock() {
        // A constructor can't return the failure; system_ then stays null, and the test must ask
        // Usable before anything calls the clock, as the methods below forward without a check.
        CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                         reinterpret_cast<void**>(system_.GetAddressOf()));
    }
    LONG References() const { return refs_.load(); }
    bool Usable() const { return system_ != nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
            *ppv = static_cast<IReferenceClock*>(this);
            // Counts the pointer it hands out, unlike ReconnectWatcher, because here the balance
            // of references is the very thing being tested.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    // Never deletes at zero: the clock is on the test's stack, and its count has to remain
    // readable after everyone else has let go.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs_); }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override { return system_->GetTime(time); }
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME base, REFERENCE_TIME offset, HEVENT event,
                                         DWORD_PTR* cookie) override {
        return system_->AdviseTime(base, offset, event, cookie);
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                             DWORD_PTR* cookie) override {
        return system_->AdvisePeriodic(start, period, semaphore, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR cookie) override { return system_->Unadvise(cookie); }

private:
    std::atomic<LONG> refs_{1};  // the test's own
    ComPtr<IReferenceClock> system_;
};

TEST(PacingClock, EveryReferenceToTheGraphsClockGoesBack) {
    // Declared outside the loop so that it outlives all the filters and graphs that take
    // references to it.
    CountingClock clock;
    ASSERT_TRUE(clock.Usable());
    for (int i = 0; i < 20; ++i) {
        LocalFilter filter;
        GrabberGraph graph;
        ASSERT_EQ(BuildSmallRegionGraph(filter, graph), S_OK);
        ComPtr<IMediaFilter> graphFilter;
        ASSERT_EQ(graph.graph.As(&graphFilter), S_OK);
        ASSERT_EQ(graphFilter->SetSyncSource(&clock), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        // Two frames show that the stream is really running on this clock before the graph is
        // stopped or torn down.
        ASSERT_TRUE(graph.callback.WaitFor(2, 5000)) << i;
        // Half the graphs are released while they run.
        if (i % 2 == 0) graph.Stop();
    }
    // Read after the loop, when the filter, graph and interface pointer of each round are gone.
    // What remains is the 1 the count began with; a single leaked reference per round would make
    // it 21.
    EXPECT_EQ(clock.References(), 1) << "every graph and filter gave back what it took";
}

TEST_F(Pacing, ANewOutputSizeWhileRunningNeverOverrunsTheBuffer) {
    // The samples' bytes are needed here, since their sizes are compared with the connected format
    // at the end.
    g.callback.KeepData(true);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const int before = g.callback.Count();
    // Wine's IGraphConfig::Reconnect is a stub: the format stays as it was
    // connected, and so must every copy into its buffers.
    f.video->SetOutputWidth(640);
    f.video->SetOutputHeight(480);
    // Ten frames past the change, so that samples made under the new setting are among those
    // checked.
    ASSERT_TRUE(g.callback.WaitFor(before + 10, 5000));
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(g.ConnectedType(&type), S_OK);
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // Both values are copied out first, because info points into the format block that is freed
    // just below.
    const LONG connectedWidth = info->bmiHeader.biWidth;
    const DWORD connectedBytes = info->bmiHeader.biSizeImage;
    CoTaskMemFree(type.pbFormat);
    g.Stop();
    RecordProperty("WidthAfterChange", static_cast<int>(connectedWidth));
    // Either width will do: 320 if the connection stayed as it was, 640 if the graph did
    // reconnect. What counts is that the samples fit whichever format is connected.
    EXPECT_TRUE(connectedWidth == 320 || connectedWidth == 640) << connectedWidth;
    for (const GrabbedSample& s : g.callback.Samples())
        EXPECT_LE(s.data.size(), connectedBytes) << "a sample never holds more than its format";
    // The setting is taken over by the pin even when the connection keeps its old size, so the two
    // may differ from here on.
    EXPECT_EQ(f.Pin().Applied().outputWidth, 640) << "the pin took the new size";
}

}  // namespace
