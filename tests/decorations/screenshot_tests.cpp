// Screenshots: when they are taken, what files they make, and their safety.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "decorations/screenshots.h"
#include "decorations/temp_folder.h"
#include "tests/stream/stream_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/folder_files.h"
#include "tests/support/memory_sample.h"
#include "tests/support/module_helpers.h"
#include "tests/support/process_figures.h"
#include "tests/support/unread_pipe.h"

namespace {

using namespace lumaren;
using testing_support::FilesIn;
using testing_support::MemorySample;
using testing_support::UnreadPipe;

// Describes a bottom-up RGB24 frame, as the height is positive; 40 is the size of a
// BITMAPINFOHEADER. The widths used with it (64, 1280, 1920) give rows whose byte length is a
// multiple of four, so a sample of width * height * 3 bytes needs no row padding.
FrameFormat Format24(int width, int height) {
    FrameFormat f;
    f.header.biSize = 40;
    f.header.biWidth = width;
    f.header.biHeight = height;
    f.header.biPlanes = 1;
    f.header.biBitCount = 24;
    return f;
}

// SendInput changes the button state of the whole desktop, so each press needs a second call with
// the matching release, or the button stays down for whatever runs next. The pause gives the
// system time to apply the input before a frame is checked.
void Press(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Sleep(20);
}

// The tests count the files in the folder from zero, so SetUp asks for one before each test. The
// one sample of 6144 bytes serves all small frames: Offer only gives it new times.
class Screenshots : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder(L"");
        ASSERT_FALSE(folder.empty());
    }
    // Offers a 64 x 32 frame with the given stream time (seconds) and waits
    // until any shot it caused is written.
    void Offer(ScreenshotSaver& saver, const ScreenshotSettings& settings, double seconds) {
        // REFERENCE_TIME counts units of 100 ns, so 7.0 s becomes 70000000, and the stop time lies
        // 400000 units, or 40 ms, later.
        REFERENCE_TIME start = static_cast<REFERENCE_TIME>(seconds * 10000000.0);
        REFERENCE_TIME stop = start + 400000;
        sample.SetTime(&start, &stop);
        Sleep(2);  // names are the local time to the millisecond
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        // Waiting here makes the file count settled when Offer returns. A failed ASSERT leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE(saver.WaitIdleForTesting(5000));
    }
    std::wstring folder;
    MemorySample sample{64 * 32 * 3};
};

TEST_F(Screenshots, TimerShotsFallOnTheFirstFrameAtOrAfterEachDueTime) {
    ScreenshotSaver saver;
    const ScreenshotSettings settings{ScreenshotOnTimer, ScreenshotFormatPng, folder, 5000};
    saver.StartScreenshotWorker(settings);
    ASSERT_TRUE(saver.WorkerRunningForTesting());
    const struct {
        double at;
        int files;
    } steps[] = {{0.0, 1}, {1.0, 1}, {4.96, 1}, {7.0, 2}, {9.9, 2}, {10.0, 3}, {14.0, 3}, {15.0, 4}};
    // The period of 5000 ms puts the due times at 0, 5, 10 and 15 s. The frame at 4.96 s is too
    // early and the one at 7.0 s takes the shot due at 5 s. The next is still due at 10 s, not at
    // 12 s, so 9.9 s gives nothing and 10.0 s does.
    for (const auto& step : steps) {
        Offer(saver, settings, step.at);
        EXPECT_EQ(FilesIn(folder), step.files) << "at " << step.at << " s";
    }
    saver.StopScreenshotWorker();
    EXPECT_FALSE(saver.WorkerRunningForTesting());

    // A new loop starts the schedule again with its first frame.
    saver.StartScreenshotWorker(settings);
    // Under the old schedule the next shot would be due at 20 s. A file at 16.0 s and none at 17.0
    // s therefore show that the restart forgot it.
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
    // Ten frames from 0.04 s to 0.4 s pass while the button is down; a trigger on the press itself
    // would leave a file here.
    for (int i = 1; i <= 10; ++i) Offer(saver, settings, i * 0.04);
    EXPECT_EQ(FilesIn(folder), 0) << "nothing while the button is held";
    Press(MOUSEEVENTF_LEFTUP);
    Offer(saver, settings, 0.5);
    EXPECT_EQ(FilesIn(folder), 1) << "the first frame after the release";
    Offer(saver, settings, 0.6);
    EXPECT_EQ(FilesIn(folder), 1) << "exactly one";
    // The frame at 0.7 s is offered with the right button held and the one at 0.8 s after its
    // release, so one more file is expected in all.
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
    // The name ends in .png while the settings ask for BMP, so the first two bytes of the file
    // tell which of them decides.
    const std::wstring named = folder + L"\\named.png";
    saver.Request(named);
    Offer(saver, settings, 1.0);
    // OPEN_EXISTING makes the open itself the proof that the file was written under exactly the
    // requested name.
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
    // The three folders fail in different ways: one is the plain file made above, one lies under a
    // parent that does not exist, and one is an empty name.
    for (const std::wstring& bad : {file, folder + L"\\missing\\deeper", std::wstring()}) {
        ScreenshotSaver saver;
        const ScreenshotSettings settings{ScreenshotOnTimer, ScreenshotFormatPng, bad, 10};
        saver.StartScreenshotWorker(settings);
        EXPECT_FALSE(saver.WorkerRunningForTesting()) << std::string(bad.begin(), bad.end());
        // Without a worker nobody would ever finish a shot, so neither the request nor the due
        // timer may leave the saver busy.
        saver.Request(L"");
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        EXPECT_FALSE(saver.BusyForTesting());
    }
    // One missing level is created, in contrast to the path above, where the parent was missing as
    // well.
    EXPECT_TRUE(EnsureScreenshotFolder(folder + L"\\made"));
    EXPECT_TRUE(GetFileAttributesW((folder + L"\\made").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Screenshots, StoppingWaitsForTheFileBeingWritten) {
    ScreenshotSettings settings{7, ScreenshotFormatPng, folder, 5000};
    const std::wstring path = folder + L"\\large.png";
    {
        // Locals are destroyed in reverse order, so the saver goes first and the sample still
        // exists while the saver's destructor waits for the worker.
        MemorySample large(1920 * 1080 * 3);
        ScreenshotSaver saver;
        saver.StartScreenshotWorker(settings);
        saver.Request(path);
        saver.CheckScreenshotTrigger(&large, settings, Format24(1920, 1080));
        // The check has returned and the shot is still pending, so the encoding happens on the
        // worker and does not hold up the caller.
        EXPECT_TRUE(saver.BusyForTesting());
        // Destroyed while the worker encodes (a full-screen PNG takes a while).
        Sleep(20);
    }
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        // The bitmap lives in an inner block because GDI+ objects must be destroyed before
        // GdiplusShutdown is called. The load also fails on a file that is missing or not an
        // image.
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
    // Requests alternate between the two kinds: i = 0 asks for r0.bmp, i = 1 for an automatic
    // name, i = 2 for r2.bmp. The flag ends the thread early if the 2000 checks are over before
    // its 200 requests.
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
    // The join comes before the stop, so no request is still on its way when the worker ends. A
    // std::thread destroyed without a join would also terminate the process.
    requester.join();
    ASSERT_TRUE(saver.WaitIdleForTesting(5000));
    saver.StopScreenshotWorker();
    // Scheduling decides how many requests meet a frame and a free worker, so no exact count can
    // be expected.
    EXPECT_GT(FilesIn(folder), 0);
}

TEST_F(Screenshots, AStopWhileAWriteBlocksReturnsAndLeavesTheWorkerItsOwnFrame) {
    testing_support::Deadline deadline("a stop while a screenshot's write blocks", 30000);
    // Nothing reads from the pipe until Drain at the end, so a write of 2764854 bytes cannot
    // complete and holds the worker for as long as the test needs.
    UnreadPipe pipe;
    ASSERT_TRUE(pipe.Usable());
    MemorySample large(1280 * 720 * 3);
    const ScreenshotSettings settings{7, ScreenshotFormatBmp, folder, 5000};
    {
        ScreenshotSaver saver;
        saver.StartScreenshotWorker(settings);
        // The pipe's name is passed as the file name, so the worker opens the pipe as if it were
        // the screenshot.
        saver.Request(pipe.Name());
        saver.CheckScreenshotTrigger(&large, settings, Format24(1280, 720));
        ASSERT_TRUE(pipe.WaitConnected(5000)) << "the worker opened the pipe";
        Sleep(200);
        ASSERT_TRUE(saver.BusyForTesting()) << "and its write blocks";
        const DWORD before = GetTickCount();
        saver.StopScreenshotWorker();
        const DWORD waited = GetTickCount() - before;
        RecordProperty("StopWaitedMs", static_cast<int>(waited));
        // The 50 ms allow for the coarse steps of GetTickCount. The difference of two DWORD values
        // stays right even if the counter wraps between them.
        EXPECT_GE(waited + 50, kScreenshotStopWait) << "it gave the write its time";
        EXPECT_LT(waited, kScreenshotStopWait + 1000) << "and then returned";
        // The saver no longer counts the blocked worker as its own, although that thread still
        // waits in its write.
        EXPECT_FALSE(saver.WorkerRunningForTesting());

        // The next loop has a worker of its own meanwhile.
        saver.StartScreenshotWorker(settings);
        const std::wstring next = folder + L"\\next.bmp";
        saver.Request(next);
        saver.CheckScreenshotTrigger(&sample, settings, Format24(64, 32));
        // Idle refers to the new worker here; the old one is still blocked, and the wait would
        // time out if it were counted.
        EXPECT_TRUE(saver.WaitIdleForTesting(5000));
        EXPECT_NE(GetFileAttributesW(next.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    // The saver is gone; the worker left behind still writes its frame.
    EXPECT_EQ(pipe.Drain(), 54u + 1280u * 720u * 3u) << "the whole file, from the worker's own copy";
}

// The delivered frame and its screenshot, through a real graph.
class ScreenshotOfAFrame : public testing_support::StreamTest {
protected:
    // A region of width x height over a window of four colours, with
    // screenshots on request into a new folder; that folder.
    std::wstring PatternWithRequests(int width, int height) {
        // Window and captured region start at the same point and have the same size, so the four
        // quadrants make up the whole delivered picture.
        pattern = std::make_unique<testing_support::TestWindow>(L"Lumaren Shot Pattern", 100, 100, width, height,
                                                                 L"LumarenShot", testing_support::kPopupStyle);
        pattern->FillQuadrants(RGB(220, 30, 40), RGB(20, 200, 60), RGB(30, 50, 210), RGB(230, 210, 20));
        Region(100, 100, width, height);
        Output(width, height);
        const std::wstring folder = MakeTempFolder(L"");
        testing_support::Bstr folderText(folder.c_str());
        f.video->SetScreenshotOutputFolder(folderText.get());
        // This mode has no trigger of its own, so only TakeScreenshot adds files to the folder.
        f.video->SetScreenshotSavingMode(7);
        return folder;
    }
    // Asks for a shot into path while streaming and waits until it is
    // written; the frame delivered last then (the picture stands still).
    testing_support::GrabbedSample ShotTo(const std::wstring& path) {
        testing_support::Bstr name(path.c_str());
        EXPECT_EQ(f.video->TakeScreenshot(name.get()), S_OK);
        // The request is served only when a later frame is checked. Three more frames must pass
        // before the wait for the worker; otherwise the saver could still be idle because the shot
        // had not begun.
        EXPECT_TRUE(g.callback.WaitFor(g.callback.Count() + 3, 5000));
        EXPECT_TRUE(f.Pin().ScreenshotsForTesting().WaitIdleForTesting(10000));
        return g.callback.At(static_cast<size_t>(g.callback.Count() - 1));
    }
    // Held by the fixture so that the window stays open for the whole test, not just during
    // PatternWithRequests.
    std::unique_ptr<testing_support::TestWindow> pattern;
};

TEST_F(ScreenshotOfAFrame, ThePngEqualsTheDeliveredFrame) {
    const std::wstring folder = PatternWithRequests(320, 240);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const std::wstring path = folder + L"\\frame.png";
    const testing_support::GrabbedSample frame = ShotTo(path);
    g.Stop();

    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap decoded(path.c_str());
        ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(decoded.GetWidth(), 320u);
        // Differences are counted and checked once, so a wrong picture gives one failure with a
        // number instead of up to 76800 messages.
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

// A BMP file read strictly: its headers must describe exactly the pixels
// that follow them.
struct StrictBmp {
    // Stays false on each early return of ReadStrictBmp, so a caller must check it before using
    // the other fields.
    bool valid = false;
    int width = 0;
    int height = 0;
    int bits = 0;
    std::vector<BYTE> pixels;
};
StrictBmp ReadStrictBmp(const std::wstring& path) {
    StrictBmp bmp;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bmp;
    std::vector<BYTE> bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // The two headers take 14 + 40 = 54 bytes. This check must come before the fixed offsets below
    // are read, and it also keeps begin() + 54 inside the data.
    if (read != bytes.size() || bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return bmp;
    // Reads a little-endian 32-bit value: the bytes 80 02 00 00 (hex) give 0x280, which is 640.
    // Each byte is widened before its shift, so a high byte of 0x80 or more cannot overflow a
    // signed int.
    auto u32 = [&](size_t at) {
        return static_cast<size_t>(bytes[at]) | static_cast<size_t>(bytes[at + 1]) << 8 |
               static_cast<size_t>(bytes[at + 2]) << 16 | static_cast<size_t>(bytes[at + 3]) << 24;
    };
    bmp.width = static_cast<int>(u32(18));
    bmp.height = static_cast<int>(u32(22));
    bmp.bits = bytes[28] | bytes[29] << 8;
    // BMP rows are padded to four bytes. At 640 pixels of 24 bits, (15360 + 31) / 32 = 480 units
    // of four bytes, so 1920 bytes; a single pixel would still take a row of 4.
    const size_t stride = ((static_cast<size_t>(bmp.width) * bmp.bits + 31) / 32) * 4;
    const size_t size = stride * static_cast<size_t>(bmp.height);
    // The size field, the pixel offset and the real length must all agree, so a single byte too
    // few or too many makes the file invalid. A top-down file, with its negative height, does not
    // pass either.
    bmp.valid = u32(2) == bytes.size() && u32(10) == 54 && bytes.size() == 54 + size;
    bmp.pixels.assign(bytes.begin() + 54, bytes.end());
    return bmp;
}

// A graph connected at RGB24; settings changed while it runs, with no
// reconnection (Wine's IGraphConfig::Reconnect is a stub): the shot and the
// connection type still describe the frames delivered.
TEST_F(ScreenshotOfAFrame, AfterAChangeTheShotAndTheTypeDescribeTheDeliveredFrame) {
    const std::wstring folder = PatternWithRequests(640, 480);
    f.video->SetScreenshotImageFormat(ScreenshotFormatBmp);
    // Only the major type and the subtype are set. The zeroed rest leaves the format open, so the
    // size comes from the filter's own settings.
    AM_MEDIA_TYPE rgb24{};
    rgb24.majortype = MEDIATYPE_Video;
    rgb24.subtype = MEDIASUBTYPE_RGB24;
    ASSERT_EQ(g.Build(f.filter.Get(), &rgb24), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // The graph is built here without Run(), so the frame's dimensions are set by hand before
    // Pixel is used.
    width = 640;
    height = 480;
    bits = 24;
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    // Taken once frames flow, so the memory the graph needs to start does not count as growth.
    const testing_support::ProcessFigures start = testing_support::ProcessFigures::Now();

    const struct {
        // At 24 bits a frame of 30000 x 30000 would need 2700000000 bytes, far above the 200 MB
        // allowed below, so a buffer of the requested size could not go unnoticed.
        const char* name;
        LONG width, height;  // 0: the caption changes instead
    } changes[] = {{"caption", 0, 0}, {"output width 800", 800, 480}, {"output 30000 x 30000", 30000, 30000}};
    int n = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        if (change.width == 0) {
            testing_support::Bstr caption(L"x");
            f.video->SetCaptionText(caption.get());
        } else {
            f.video->SetOutputWidth(change.width);
            f.video->SetOutputHeight(change.height);
        }
        // Lets frames already under way when the setting changed go by before the shot is asked
        // for.
        ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 3, 5000));
        const std::wstring path = folder + L"\\change" + std::to_wstring(n++) + L".bmp";
        const testing_support::GrabbedSample frame = ShotTo(path);

        AM_MEDIA_TYPE type{};
        testing_support::ComPtr<IPin> output = testing_support::FindPin(f.filter.Get(), PINDIR_OUTPUT);
        ASSERT_EQ(output->ConnectionMediaType(&type), S_OK);
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_EQ(info->bmiHeader.biBitCount, 24) << "the connected type";
        EXPECT_EQ(info->bmiHeader.biWidth, 640);
        EXPECT_EQ(info->bmiHeader.biSizeImage, 640u * 480u * 3u);
        // ConnectionMediaType hands the caller a copy whose format block the caller must free;
        // info points into that block and is not valid after this.
        CoTaskMemFree(type.pbFormat);

        ASSERT_EQ(frame.data.size(), 640u * 480u * 3u) << "the samples hold the connected frame";
        const StrictBmp bmp = ReadStrictBmp(path);
        ASSERT_TRUE(bmp.valid) << "headers that describe the pixels";
        EXPECT_EQ(bmp.width, 640);
        EXPECT_EQ(bmp.height, 480);
        EXPECT_EQ(bmp.bits, 24);
        // The raw bytes can be compared because the file's pixels and the sample are expected to
        // share row order and a stride of 1920 bytes.
        EXPECT_TRUE(bmp.pixels == frame.data) << "the shot is the delivered frame";
        EXPECT_EQ(Pixel(frame, 10, 10), RGB(220, 30, 40)) << "and the frame still shows the region";
    }
    const testing_support::ProcessFigures end = testing_support::ProcessFigures::Now();
    RecordProperty("PrivateBytesGrowthKB", static_cast<int>((end.privateBytes - start.privateBytes) / 1024));
    EXPECT_LT(end.privateBytes - start.privateBytes, 200LL * 1024 * 1024) << "no picture of the size asked for";
    // Timed after the request for 30000 x 30000, so work left over from it would show up as a slow
    // stop.
    const DWORD before = GetTickCount();
    g.Stop();
    EXPECT_LT(GetTickCount() - before, 3000u) << "a stop takes no time";
}

// GDI leaves the fourth byte of a 32-bit frame 0; the screenshot is opaque.
TEST_F(ScreenshotOfAFrame, APngOfA32BitFrameIsOpaque) {
    const std::wstring folder = PatternWithRequests(320, 240);
    // The pin's own format is the screen's 32 bits; a host asks for it by
    // connecting with that complete type.
    testing_support::ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(testing_support::FindPin(f.filter.Get(), PINDIR_OUTPUT)
                  ->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf())),
              S_OK);
    AM_MEDIA_TYPE* own = nullptr;
    // GetFormat allocates both the structure and its format block. Build still needs them, so they
    // are freed right after it and before its result is asserted, which keeps a failed build from
    // leaking them.
    ASSERT_EQ(config->GetFormat(&own), S_OK);
    ASSERT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(own->pbFormat)->bmiHeader.biBitCount, 32);
    AM_MEDIA_TYPE rgb32{};
    rgb32.majortype = MEDIATYPE_Video;
    rgb32.subtype = MEDIASUBTYPE_RGB32;
    const HRESULT built = g.Build(f.filter.Get(), &rgb32, own);
    CoTaskMemFree(own->pbFormat);
    CoTaskMemFree(own);
    ASSERT_EQ(built, S_OK);
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(g.ConnectedType(&type), S_OK);
    ASSERT_EQ(reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biBitCount, 32);
    CoTaskMemFree(type.pbFormat);
    width = 320;
    height = 240;
    bits = 32;
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    const std::wstring path = folder + L"\\opaque.png";
    const testing_support::GrabbedSample frame = ShotTo(path);
    g.Stop();
    // This is the fourth byte of the first pixel. Were it not 0, an opaque PNG would prove nothing
    // about how the alpha is filled in.
    ASSERT_EQ(frame.data[3], 0) << "the frame's fourth byte is GDI's 0";

    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        Gdiplus::Bitmap decoded(path.c_str());
        ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
        int transparent = 0, differing = 0;
        // Every third pixel in both directions gives 80 x 107 = 8560 samples, enough to reach all
        // four quadrants.
        for (int y = 0; y < 240; y += 3)
            for (int x = 0; x < 320; x += 3) {
                Gdiplus::Color c;
                decoded.GetPixel(x, y, &c);
                if (c.GetAlpha() != 255) ++transparent;
                if (RGB(c.GetRed(), c.GetGreen(), c.GetBlue()) != Pixel(frame, x, y)) ++differing;
            }
        EXPECT_EQ(transparent, 0) << "every pixel opaque";
        EXPECT_EQ(differing, 0);
    }
    Gdiplus::GdiplusShutdown(token);
}

// Every file of a shot under its final name is whole, even when the process
// is killed while it writes: shots of 1280 x 720 at every frame, the host
// killed whenever a file is being written (a temporary one, or a final one
// that is still short).
TEST(KilledWhileWriting, NoShotIsEverCutOffUnderItsFinalName) {
    const std::wstring folder = MakeTempFolder(L"");
    ASSERT_FALSE(folder.empty());
    std::wstring exe = testing_support::ModuleDllPath();
    // Keeps the path up to and including its last separator, so the host is looked for beside the
    // module: C:\\t\\m.dll becomes C:\\t\\.
    exe.resize(exe.find_last_of(L"\\/") + 1);
    exe += L"lumaren_shot_host.exe";
    const DWORD whole = 54 + 1280 * 720 * 3;
    int files = 0, killedWhileWriting = 0, truncated = 0;
    for (int round = 0; round < 16; ++round) {
        // Built anew in each round because CreateProcessW may write into the command buffer, which
        // is also why the string is not const. The quotes keep paths with spaces as single
        // arguments.
        std::wstring command =
            L"\"" + exe + L"\" \"" + testing_support::ModuleDllPath() + L"\" \"" + folder + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &process));
        const DWORD start = GetTickCount();
        bool writing = false;
        // The watch ends when a write is seen, after 8 s, or when the host exits by itself; only
        // the first of these counts as a kill while writing.
        while (!writing && GetTickCount() - start < 8000 &&
               WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            // Armed once a first shot is complete, so that each round has some.
            bool complete = false, inProgress = false;
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    // In a do-while loop, continue jumps to the condition, so FindNextFileW still
                    // moves on to the next entry.
                    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
                    const std::wstring name = found.cFileName;
                    const bool temporary = name.size() > 4 && name.substr(name.size() - 4) == L".tmp";
                    // A short file counts as in progress under any name, so a host that wrote
                    // straight to the final name would be caught in the act too.
                    if (temporary || found.nFileSizeLow < whole)
                        inProgress = true;
                    else
                        complete = true;
                } while (FindNextFileW(search, &found));
                FindClose(search);
            }
            writing = complete && inProgress;
        }
        TerminateProcess(process.hProcess, 9);
        // Termination is asynchronous. Once the wait succeeds the host can write no more, so the
        // files below no longer change.
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        killedWhileWriting += writing ? 1 : 0;

        // Every file under a shot's name decodes whole; the rest is removed.
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring path = folder + L"\\" + found.cFileName;
            const std::wstring name = found.cFileName;
            if (name.size() > 4 && name.substr(name.size() - 4) == L".bmp") {
                ++files;
                const StrictBmp bmp = ReadStrictBmp(path);
                if (!bmp.valid || bmp.width != 1280 || bmp.height != 720) {
                    ++truncated;
                    ADD_FAILURE() << "round " << round << ": a cut-off file of " << found.nFileSizeLow << " bytes";
                }
            }
            // Temporary files are deleted without being counted. Emptying the folder also means
            // that a complete shot seen in the next round comes from that round's host.
            DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RecordProperty("ShotsChecked", files);
    RecordProperty("KilledWhileWriting", killedWhileWriting);
    EXPECT_EQ(truncated, 0);
    // The two lower limits, 8 over 16 rounds, keep the test from passing when the host never ran
    // or no kill met a write.
    EXPECT_GE(files, 8) << "the host saved shots (one or more a round)";
    EXPECT_GE(killedWhileWriting, 8) << "most kills came while a file was being written";
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
