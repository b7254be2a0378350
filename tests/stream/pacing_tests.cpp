// Frame pacing by the graph's clock, pauses, a graph without a clock, and
// settings changed while running.
#include <gtest/gtest.h>

#include "tests/stream/stream_fixture.h"

namespace {

using namespace testing_support;

using Pacing = SmallStreamTest;

TEST_F(Pacing, TwentyFiveFramesPerSecondByTheClock) {
    Run();
    ASSERT_TRUE(g.callback.WaitFor(1, 5000));
    const DWORD start = GetTickCount();
    const int first = g.callback.Count();
    PumpMessages(3000);
    const int delivered = g.callback.Count() - first;
    const DWORD elapsed = GetTickCount() - start;
    g.Stop();
    const double expected = 25.0 * elapsed / 1000.0;
    EXPECT_NEAR(delivered, expected, expected * 0.05) << "over " << elapsed << " ms";

    const std::vector<GrabbedSample> samples = g.callback.Samples();
    ASSERT_GT(samples.size(), 10u);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(samples[i].hasTime) << i;
        EXPECT_EQ(samples[i].stop - samples[i].start, 400000) << i;
        if (i > 0) {
            EXPECT_GE(samples[i].start, samples[i - 1].start) << i;
        }
    }
    // Stream time counts from the run's start: the first frames are near 0.
    EXPECT_LT(samples.front().start, 1000000);
}

TEST_F(Pacing, NothingWhilePausedThenTheMissedFramesAtOnce) {
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    PumpMessages(1000);
    EXPECT_EQ(g.callback.Count(), 0) << "no frame is produced while paused";
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    PumpMessages(300);
    const int burst = g.callback.Count();
    g.Stop();
    // The clock kept releasing while paused: about 25 frames are due at once.
    EXPECT_GE(burst, 22) << "frames for the paused second plus those of the first 300 ms";
}

TEST_F(Pacing, AGraphWithoutAClockUsesTheSystemClock) {
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(g.graph.As(&graphFilter), S_OK);
    ASSERT_EQ(graphFilter->SetSyncSource(nullptr), S_OK);
    ComPtr<IReferenceClock> clock;
    ASSERT_EQ(f.filter->GetSyncSource(&clock), S_OK);
    ASSERT_FALSE(clock) << "the filter was told there is no clock";
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(1, 5000));
    const int first = g.callback.Count();
    PumpMessages(2000);
    const int delivered = g.callback.Count() - first;
    g.Stop();
    EXPECT_NEAR(delivered, 50, 5) << "still paced at 25 frames per second";
}

TEST_F(Pacing, ASettingChangedWhileRunningMarksTheNextSample) {
    Run();
    ASSERT_TRUE(g.callback.WaitFor(5, 5000));
    const size_t before = static_cast<size_t>(g.callback.Count());
    Bstr caption(L"changed");
    f.video->SetCaptionText(caption.get());
    ASSERT_TRUE(g.callback.WaitFor(static_cast<int>(before) + 5, 5000));
    g.Stop();
    const std::vector<GrabbedSample> samples = g.callback.Samples();
    for (size_t i = 0; i < before - 1; ++i) EXPECT_FALSE(samples[i].discontinuity) << i;
    int marked = 0;
    for (size_t i = before - 1; i < samples.size(); ++i) marked += samples[i].discontinuity ? 1 : 0;
    EXPECT_EQ(marked, 1) << "exactly one sample after the change is a discontinuity";
}

TEST_F(Pacing, ANewOutputSizeWhileRunningNeverOverrunsTheBuffer) {
    g.callback.KeepData(true);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const int before = g.callback.Count();
    // Wine's IGraphConfig::Reconnect is a stub: the format stays as it was
    // connected, and so must every copy into its buffers.
    f.video->SetOutputWidth(640);
    f.video->SetOutputHeight(480);
    ASSERT_TRUE(g.callback.WaitFor(before + 10, 5000));
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(g.ConnectedType(&type), S_OK);
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const LONG connectedWidth = info->bmiHeader.biWidth;
    const DWORD connectedBytes = info->bmiHeader.biSizeImage;
    CoTaskMemFree(type.pbFormat);
    g.Stop();
    RecordProperty("WidthAfterChange", static_cast<int>(connectedWidth));
    EXPECT_TRUE(connectedWidth == 320 || connectedWidth == 640) << connectedWidth;
    for (const GrabbedSample& s : g.callback.Samples())
        EXPECT_LE(s.data.size(), connectedBytes) << "a sample never holds more than its format";
    EXPECT_EQ(f.Pin().Applied().outputWidth, 640) << "the pin took the new size";
}

}  // namespace
