// A thousand Stop/Run cycles with every side job of the stream loop on.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/stream/stream_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/process_figures.h"

namespace {

using namespace testing_support;

using CycleSoak = SmallStreamTest;

TEST_F(CycleSoak, AThousandStopRunCyclesWithFrameWindowAndScreenshots) {
    const std::wstring folder = ScreenshotsIntoNewFolder(2, 100);
    f.area->SetFrameWindowMode(2);
    Bstr caption(L"{RUNNINGSEC}");
    f.video->SetCaptionText(caption.get());
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);

    auto cycles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(SUCCEEDED(g.control->Run())) << i;
            // Now and then a cycle lasts until frames flowed, so that stops
            // also land in the middle of a frame and of a screenshot.
            if (i % 25 == 0) {
                ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 2, 5000)) << i;
            }
            ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << i;
        }
        PumpMessages(300);
    };
    cycles(20);
    const ProcessFigures before = ProcessFigures::Now();
    const int framesBefore = g.callback.Count();
    cycles(1000);
    std::printf("1000 cycles, %d frames delivered, %d screenshots\n", g.callback.Count() - framesBefore,
                FilesIn(folder));

    EXPECT_FALSE(f.Pin().FrameWindowForTesting().HasRecord());
    EXPECT_FALSE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting());
    EXPECT_FALSE(EventArrived(g.graph.Get(), EC_ERRORABORT));
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(g.callback.WaitFor(g.callback.Count() + 5, 5000)) << "the stream still runs";
    g.Stop();
    PumpMessages(300);
    ExpectFiguresBackNear(before, ProcessFigures::Now(), "1000 Stop/Run cycles");
    RemoveFolderAndFiles(folder);
}

}  // namespace
