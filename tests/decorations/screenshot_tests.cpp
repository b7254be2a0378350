// Screenshots: when they are taken, what files they make, and their safety.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <thread>

#include "decorations/screenshots.h"
#include "decorations/temp_folder.h"
#include "tests/stream/stream_fixture.h"
#include "tests/support/folder_helpers.h"
#include "tests/support/memory_sample.h"

namespace {

using namespace lumaren;
using testing_support::FilesIn;
using testing_support::MemorySample;

FrameFormat Format24(int width, int height) {
    FrameFormat f;
    f.header.biSize = 40;
    f.header.biWidth = width;
    f.header.biHeight = height;
    f.header.biPlanes = 1;
    f.header.biBitCount = 24;
    return f;
}

void Press(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Sleep(20);
}

class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder(L"");
        ASSERT_FALSE(folder.empty());
    }
    // Offers a 64 x 32 frame with the given stream time (seconds) and waits
    // until any shot it caused is written.
    void Offer(ScreenshotSaver& saver, const ScreenshotSettings& settings, double seconds) {
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(seconds * 10000000.0);
        REFERENCE_TIME stop = start + 400000;
        sample.SetTime(&start, &stop);
        Sleep(2);  // names are the local time to the millisecond
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        ASSERT_TRUE(saver.WaitIdle(5000));
    }
    std::wstring folder;
    MemorySample sample{64 * 32 * 3};
};

TEST_F(Screenshots, TimerShotsFallOnTheFirstFrameAtOrAfterEachDueTime) {
    ScreenshotSaver saver;
    const ScreenshotSettings settings{ScreenshotOnTimer, ScreenshotFormatPng, folder, 5000};
    saver.StartScreenshotWorker(settings);
    ASSERT_TRUE(saver.WorkerRunning());
    const struct {
        double at;
        int files;
    } steps[] = {{0.0, 1}, {1.0, 1}, {4.96, 1}, {7.0, 2}, {9.9, 2}, {10.0, 3}, {14.0, 3}, {15.0, 4}};
    for (const auto& step : steps) {
        Offer(saver, settings, step.at);
        EXPECT_EQ(FilesIn(folder), step.files) << "at " << step.at << " s";
    }
    saver.StopScreenshotWorker();
    EXPECT_FALSE(saver.WorkerRunning());

    // A new loop starts the schedule again with its first frame.
    saver.StartScreenshotWorker(settings);
    Offer(saver, settings, 16.0);
    EXPECT_EQ(FilesIn(folder), 5);
    Offer(saver, settings, 17.0);
    EXPECT_EQ(FilesIn(folder), 5);
}

TEST_F(Screenshots, AClickGivesOneShotAfterTheButtonIsReleased) {
    ScreenshotSaver saver;
    const ScreenshotSettings settings{ScreenshotOnMouseClick, ScreenshotFormatBmp, folder, 5000};
    saver.StartScreenshotWorker(settings);
    Offer(saver, settings, 0.0);
    EXPECT_EQ(FilesIn(folder), 0);
    Press(MOUSEEVENTF_LEFTDOWN);
    for (int i = 1; i <= 10; ++i) Offer(saver, settings, i * 0.04);
    EXPECT_EQ(FilesIn(folder), 0) << "nothing while the button is held";
    Press(MOUSEEVENTF_LEFTUP);
    Offer(saver, settings, 0.5);
    EXPECT_EQ(FilesIn(folder), 1) << "the first frame after the release";
    Offer(saver, settings, 0.6);
    EXPECT_EQ(FilesIn(folder), 1) << "exactly one";
    Press(MOUSEEVENTF_RIGHTDOWN);
    Offer(saver, settings, 0.7);
    Press(MOUSEEVENTF_RIGHTUP);
    Offer(saver, settings, 0.8);
    EXPECT_EQ(FilesIn(folder), 2) << "any button counts";
}

TEST_F(Screenshots, ARequestWritesToItsNameInTheConfiguredFormat) {
    ScreenshotSaver saver;
    // An unknown mode: the worker runs, but only requests make shots.
    const ScreenshotSettings settings{7, ScreenshotFormatBmp, folder, 5000};
    saver.Request(L"dropped.png");
    saver.StartScreenshotWorker(settings);
    Offer(saver, settings, 0.0);
    EXPECT_EQ(FilesIn(folder), 0) << "a request made while stopped is dropped";
    const std::wstring named = folder + L"\\named.png";
    saver.Request(named);
    Offer(saver, settings, 1.0);
    HANDLE file = CreateFileW(named.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char magic[2] = {};
    DWORD read = 0;
    ReadFile(file, magic, 2, &read, nullptr);
    CloseHandle(file);
    EXPECT_EQ(magic[0], 'B');
    EXPECT_EQ(magic[1], 'M') << "BMP, whatever the name's extension";
    saver.Request(L"");
    Offer(saver, settings, 2.0);
    EXPECT_EQ(FilesIn(folder), 2) << "an empty name is an automatic one";
}

TEST_F(Screenshots, NoWorkerForAFolderThatIsAFileOrCannotBeMade) {
    const std::wstring file = folder + L"\\a-file";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    CloseHandle(h);
    for (const std::wstring& bad : {file, folder + L"\\missing\\deeper", std::wstring()}) {
        ScreenshotSaver saver;
        const ScreenshotSettings settings{ScreenshotOnTimer, ScreenshotFormatPng, bad, 10};
        saver.StartScreenshotWorker(settings);
        EXPECT_FALSE(saver.WorkerRunning()) << std::string(bad.begin(), bad.end());
        saver.Request(L"");
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        EXPECT_FALSE(saver.Busy());
    }
    EXPECT_TRUE(EnsureScreenshotFolder(folder + L"\\made"));
    EXPECT_TRUE(GetFileAttributesW((folder + L"\\made").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Screenshots, StoppingWaitsForTheFileBeingWritten) {
    ScreenshotSettings settings{7, ScreenshotFormatPng, folder, 5000};
    const std::wstring path = folder + L"\\large.png";
    {
        MemorySample large(1920 * 1080 * 3);
        ScreenshotSaver saver;
        saver.StartScreenshotWorker(settings);
        saver.Request(path);
        saver.CheckScreenshotTrigger(&large, settings, Format24(1920, 1080));
        EXPECT_TRUE(saver.Busy());
        // Destroyed while the worker encodes (a full-screen PNG takes a while).
        Sleep(20);
    }
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap decoded(path.c_str());
        EXPECT_EQ(decoded.GetLastStatus(), Gdiplus::Ok) << "the file was finished, not cut off";
        EXPECT_EQ(decoded.GetWidth(), 1920u);
    }
    Gdiplus::GdiplusShutdown(token);
}

TEST_F(Screenshots, RequestsFromAnotherThreadWhileFramesAreChecked) {
    ScreenshotSaver saver;
    const ScreenshotSettings settings{7, ScreenshotFormatBmp, folder, 5000};
    saver.StartScreenshotWorker(settings);
    std::atomic<bool> done{false};
    std::thread requester([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            saver.Request(i % 2 ? L"" : (folder + L"\\r" + std::to_wstring(i) + L".bmp"));
            Sleep(1);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        Sleep(0);
    }
    done = true;
    requester.join();
    ASSERT_TRUE(saver.WaitIdle(5000));
    saver.StopScreenshotWorker();
    EXPECT_GT(FilesIn(folder), 0);
}

// The delivered frame and its screenshot, through a real graph.
using ScreenshotOfAFrame = testing_support::StreamTest;

TEST_F(ScreenshotOfAFrame, ThePngEqualsTheDeliveredFrame) {
    testing_support::TestWindow window(L"Lumaren Shot Pattern", 100, 100, 320, 240, L"LumarenShot",
                                       testing_support::kPopupStyle);
    window.FillQuadrants(RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 50, 210), RGB(230, 210, 20));
    Region(100, 100, 320, 240);
    Output(320, 240);
    const std::wstring folder = MakeTempFolder(L"");
    testing_support::Bstr folderText(folder.c_str());
    f.video->SetScreenshotOutputFolder(folderText.get());
    f.video->SetScreenshotSavingMode(7);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const std::wstring path = folder + L"\\frame.png";
    testing_support::Bstr name(path.c_str());
    ASSERT_EQ(f.video->TakeScreenshot(name.get()), S_OK);
    ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 3, 5000));
    ASSERT_TRUE(f.Pin().Screenshots().WaitIdle(5000));
    const testing_support::GrabbedSample frame = g.callback.At(static_cast<size_t>(g.callback.Count() - 1));
    g.Stop();

    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap decoded(path.c_str());
        ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(decoded.GetWidth(), 320u);
        int differing = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                Gdiplus::Color c;
                decoded.GetPixel(x, y, &c);
                if (RGB(c.GetRed(), c.GetGreen(), c.GetBlue()) != Pixel(frame, x, y)) ++differing;
            }
        EXPECT_EQ(differing, 0);
    }
    Gdiplus::GdiplusShutdown(token);
}

}  // namespace
