// Per-frame composition cost of the pin beside the bare platform and
// libyuv calls that such a frame needs at least, and the cost of the whole
// screen scaled and in each format, measured in the same run.
//   composition_bench [frames]
#include <windows.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <libyuv.h>

#include "filter/virtual_camera_filter.h"
#include "stream/output_format.h"
#include "stream/output_subtypes.h"
#include "stream/virtual_camera_pin.h"
#include "tests/support/dib_surface.h"
#include "tests/support/memory_sample.h"

using testing_support::MemorySample;

namespace {

// Milliseconds from the performance counter, for differences only. The frequency is read once, at
// the first call, since it stays fixed while the system runs.
double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    // The multiplication is done in double, so a large tick count cannot overflow. With 10,000,000
    // ticks a second, 25,000 ticks between two calls come out as 2.5 ms.
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The pin and the floor measured in alternating rounds of at least 200 ms,
// so that both see the same moments of the machine; medians of 9 rounds.
std::pair<double, double> MeasurePair(int frames, const std::function<void()>& pin,
                                      const std::function<void()>& floor) {
    // One call of the pin sizes the rounds. At 4 ms a call, 200 / 4 = 50 calls beat the default 40
    // frames; at 10 ms only 20 are needed, so the 40 stand. The lower bound of 0.001 ms keeps the
    // division finite and the count at 200,000 or less, unless more frames are asked for. The
    // floor runs as often as the pin.
    const double probe = Now();
    pin();
    const double once = std::max(Now() - probe, 0.001);
    const int perRound = std::max(frames, static_cast<int>(200.0 / once));
    std::vector<double> a, b;
    for (int r = 0; r < 9; ++r) {
        double start = Now();
        for (int i = 0; i < perRound; ++i) pin();
        a.push_back((Now() - start) / perRound);
        start = Now();
        for (int i = 0; i < perRound; ++i) floor();
        b.push_back((Now() - start) / perRound);
    }
    // With 9 values the middle one is index 4 after sorting, so a few rounds disturbed by other
    // work on the machine do not move the result.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// Several cases in alternating rounds of at least 200 ms, each set up
// before its round; medians of 9 rounds.
std::vector<double> MeasureAlternating(int frames, const std::vector<std::function<void()>>& setUps,
                                       const std::vector<std::function<void()>>& runs) {
    // setUps and runs go together by index, so setUps needs at least as many entries as runs. The
    // first call of each run is left out of the probe: one-time costs after a set-up would make a
    // call look slow and the rounds too short.
    std::vector<int> perRound;
    for (size_t i = 0; i < runs.size(); ++i) {
        setUps[i]();
        runs[i]();
        const double probe = Now();
        runs[i]();
        perRound.push_back(std::max(frames, static_cast<int>(200.0 / std::max(Now() - probe, 0.001))));
    }
    std::vector<std::vector<double>> rounds(runs.size());
    for (int r = 0; r < 9; ++r) {
        for (size_t i = 0; i < runs.size(); ++i) {
            // The cases may share one object and leave it in their own state, so each is set up
            // again before its round. The clock starts only afterwards.
            setUps[i]();
            const double start = Now();
            for (int k = 0; k < perRound[i]; ++k) runs[i]();
            rounds[i].push_back((Now() - start) / perRound[i]);
        }
    }
    // The medians come back in the order of runs; callers pick them by position.
    std::vector<double> medians;
    for (auto& each : rounds) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
}

// A DIB section and its memory DC: 32 bits (with colour masks, as the
// pin's surfaces are made) or 24.
struct Surface {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    size_t bytes = 0;
    int stride = 0;
    Surface(int width, int height, int bitCount = 32, bool topDown = true) {
        // BITMAPINFO itself has room for one colour entry, but BI_BITFIELDS reads three masks
        // straight after the header, so the structure is laid out here with space for them.
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = width;
        // A negative height makes the first row in memory the top one. The libyuv calls below
        // count on that when they step down from bits by stride.
        info.header.biHeight = topDown ? -height : height;
        info.header.biPlanes = 1;
        info.header.biBitCount = static_cast<WORD>(bitCount);
        // At 24 bits the compression stays at the zero of info{}, which is BI_RGB, and the masks
        // are not used.
        if (bitCount == 32) {
            info.header.biCompression = BI_BITFIELDS;
            info.masks[0] = 0xFF0000;
            info.masks[1] = 0xFF00;
            info.masks[2] = 0xFF;
        }
        void* pixels = nullptr;
        // The pixel memory belongs to the bitmap: bits is valid only until the destructor deletes
        // it.
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<uint8_t*>(pixels);
        SelectObject(dc, bitmap);
        stride = static_cast<int>(lumaren::DibStride(width, bitCount));
        bytes = static_cast<size_t>(lumaren::FrameBytes(width, height, bitCount).value_or(0));
        // Matters only to StretchBlt, as in the GDI comparison; the copies of equal size are not
        // affected.
        SetStretchBltMode(dc, HALFTONE);
    }
    // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Both messages carry the DC in wParam, so the window gives the same grey picture on the screen
// and when PrintWindow asks for it. Returning 1 tells the system that the background is done. The
// stock brush needs no deleting.
LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND || message == WM_PRINTCLIENT) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The helper program next to this one, showing a 640 x 480 window; the
// window, or null.
HWND StartHelperWindow(PROCESS_INFORMATION& process) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off, and no folder could be taken from it
    // reliably.
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring exe(path, length);
    // Keeps the folder with its last separator: C:\bench\a.exe becomes C:\bench\. Without a
    // separator, npos + 1 wraps to 0 and only the bare helper name is left.
    exe.resize(exe.find_last_of(L"\\/") + 1);
    exe += L"lumaren_window_helper.exe";
    // The quotes hold a path with spaces together as one argument. CreateProcessW may write into
    // the command line, so it gets the string's own mutable buffer.
    std::wstring command = L"\"" + exe + L"\" \"Lumaren Bench Other\" LumarenBenchOther 100 100 640 480 quadrants";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return nullptr;
    // Looks for the window by its class for about 10 seconds (200 times 50 ms). The further 200 ms
    // give a window just found time to paint. If none appears, process is still filled in, and
    // main ends the helper by that.
    for (int i = 0; i < 200; ++i) {
        if (HWND window = FindWindowW(L"LumarenBenchOther", nullptr)) {
            Sleep(200);
            return window;
        }
        Sleep(50);
    }
    return nullptr;
}

// Both times are medians in milliseconds per call.
struct Case {
    const char* name;
    double pin;
    double floor;
};

}  // namespace

int main(int argc, char** argv) {
    // The number of frames is a lower bound, as fast cases run more to fill their round. Text that
    // is no number gives 0 from atoi and is raised to 1.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &PaintProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumarenBenchWindow";
    RegisterClassW(&windowClass);
    // A popup without a border, so its client area is the full 640 x 480 that case (d) prints.
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Lumaren Bench Window", WS_POPUP, 100, 100, 640,
                                  480, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);

    HRESULT hr = S_OK;
    auto* object = static_cast<lumaren::CVirtualCameraFilter*>(lumaren::CVirtualCameraFilter::CreateInstance(nullptr, &hr));
    // This reference keeps the filter, and with it the pin used by reference below, alive until
    // the matching release at the end of main.
    object->NonDelegatingAddRef();
    IVideoProperties* video = nullptr;
    ICaptureAreaProperties* area = nullptr;
    object->NonDelegatingQueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(&video));
    object->NonDelegatingQueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(&area));
    // The floor draws no pointer, so the pin must not spend time on one either.
    video->SetCaptureMouseCursor(VARIANT_FALSE);
    lumaren::CVirtualCameraPin& pin = *object->PinForTesting();
    // Gives the pin its format directly, without a graph or a downstream pin. It has to run before
    // FillBuffer whenever a case needs another frame size.
    auto connect = [&](int width, int height) {
        dshow::CMediaType type;
        lumaren::BuildOfferedMediaType(0, width, height, 400000, &type);
        pin.SetMediaType(&type);
    };

    HDC screen = GetDC(GetDesktopWindow());
    std::vector<Case> cases;
    // The intermediate picture of case (a): 1920 x 1080 halved, at 4 bytes a pixel.
    std::vector<uint8_t> half(960 * 540 * 4);

    {  // (a) the whole screen scaled to 640 x 480 with the aspect kept
        area->SetCaptureAreaSource(3);
        connect(640, 480);
        // A 24-bit row of 640 pixels takes 1920 bytes, already a multiple of four, so the frame
        // has no padding: 921,600 bytes.
        MemorySample sample(640 * 480 * 3);
        Surface scratch(1920, 1080), output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            BitBlt(scratch.dc, 0, 0, 1920, 1080, screen, 0, 0, SRCCOPY);
            // GDI may hold drawing calls back in a batch. They must be finished before libyuv
            // reads the pixels straight from memory.
            GdiFlush();
            // Halved by a box, then bilinear: the least a box-quality reduction takes.
            libyuv::ARGBScale(scratch.bits, scratch.stride, 1920, 1080, half.data(), 960 * 4, 960, 540,
                              libyuv::kFilterBox);
            // 960 x 540 keeps its shape at 640 x 360. That leaves 120 of the 480 rows, so the
            // picture starts 60 rows down and has 60 below it.
            libyuv::ARGBScale(half.data(), 960 * 4, 960, 540, output.bits + 60 * output.stride, output.stride, 640,
                              360, libyuv::kFilterBox);
            // The negative height makes libyuv flip the picture: the surface is top-down, the
            // RGB24 frame bottom-up.
            libyuv::ARGBToRGB24(output.bits, output.stride, sample.Data(), 1920, 640, -480);
        });
        cases.push_back({"1920x1080 screen scaled to 640x480", pinMs, floorMs});
    }
    {  // (b) a 640 x 480 region, unscaled
        area->SetCaptureAreaSource(0);
        area->SetCaptureRectLeft(100);
        area->SetCaptureRectTop(100);
        area->SetCaptureRectWidth(640);
        area->SetCaptureRectHeight(480);
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        Surface output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            // The same rectangle as the pin's region, copied straight to the output with no
            // scaling step.
            BitBlt(output.dc, 0, 0, 640, 480, screen, 100, 100, SRCCOPY);
            GdiFlush();
            libyuv::ARGBToRGB24(output.bits, output.stride, sample.Data(), 1920, 640, -480);
        });
        cases.push_back({"640x480 region, unscaled", pinMs, floorMs});
    }
    // (c) a 640 x 480 window of another process, rendered by itself (Wine's
    // PrintWindow leaves another process's window unpainted, so there both
    // sides print nothing and only the fixed costs are compared)
    PROCESS_INFORMATION helper{};
    if (HWND other = StartHelperWindow(helper)) {
        area->SetCaptureAreaSource(1);
        // Window handles have only 32 significant bits, in 64-bit processes too, so the narrowing
        // loses nothing.
        area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(other)));
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        Surface output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            PrintWindow(other, output.dc, PW_CLIENTONLY);
            GdiFlush();
            libyuv::ARGBToRGB24(output.bits, output.stride, sample.Data(), 1920, 640, -480);
        });
        cases.push_back({"640x480 window of another process", pinMs, floorMs});
    } else {
        std::printf("(lumaren_window_helper.exe could not be started: no case of another process's window)\n");
    }
    {  // (d) a window of this process: printed before the filter's lock is
       // taken, into a picture of its own, then copied onto the output
        area->SetCaptureAreaSource(1);
        area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(window)));
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        // The floor needs two surfaces here to include the extra copy that the pin's path makes.
        Surface picture(640, 480), output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            PrintWindow(window, picture.dc, PW_CLIENTONLY);
            BitBlt(output.dc, 0, 0, 640, 480, picture.dc, 0, 0, SRCCOPY);
            GdiFlush();
            libyuv::ARGBToRGB24(output.bits, output.stride, sample.Data(), 1920, 640, -480);
        });
        cases.push_back({"640x480 window of this process", pinMs, floorMs});
    }

    std::printf("Frame composition: medians of 9 alternating rounds of at least 200 ms\n");
    std::printf("%-38s %12s %12s %8s\n", "case", "pin ms", "floor ms", "ratio");
    bool met = true;
    for (const Case& c : cases) {
        const double ratio = c.pin / c.floor;
        // One case above the limit keeps met false for good. 2.2 ms against 2.0 ms is 1.10 and
        // passes; 2.4 ms is 1.20 and does not. The outcome is only printed; the exit code stays 0.
        met = met && ratio <= 1.15;
        std::printf("%-38s %12.3f %12.3f %8.3f\n", c.name, c.pin, c.floor, ratio);
    }
    std::printf("goal: ratio at most 1.15 in every case: %s\n", met ? "met" : "NOT met");

    {  // The whole screen at its own size, scaled, at 24 and 32 bits and in
       // YUV, all in alternating rounds; with the GDI HALFTONE stretch the
       // pin used before, for comparison.
        video->SetOutputWidth(1920);
        video->SetOutputHeight(1080);
        area->SetCaptureAreaSource(3);
        struct Shape {
            const char* name;
            int32_t width, height;
            lumaren::PixelFormat format;
        };
        // The order counts: the goals below pick their times by index, so a new shape in the
        // middle would shift them.
        const Shape shapes[] = {
            {"unscaled, RGB32", 1920, 1080, lumaren::PixelFormat::Rgb32},
            {"to 1280x720, RGB32", 1280, 720, lumaren::PixelFormat::Rgb32},
            {"to 1280x720, RGB24", 1280, 720, lumaren::PixelFormat::Rgb24},
            {"to 640x480, RGB32", 640, 480, lumaren::PixelFormat::Rgb32},
            {"to 640x480, RGB24", 640, 480, lumaren::PixelFormat::Rgb24},
            {"to 1280x720, YUY2", 1280, 720, lumaren::PixelFormat::Yuy2},
            {"to 1280x720, NV12", 1280, 720, lumaren::PixelFormat::Nv12},
            {"to 1280x720, I420", 1280, 720, lumaren::PixelFormat::I420},
        };
        std::vector<std::function<void()>> runs;
        std::vector<std::function<void()>> setUps;
        std::vector<std::unique_ptr<MemorySample>> samples;
        for (const Shape& shape : shapes) {
            samples.push_back(std::make_unique<MemorySample>(
                lumaren::LayoutOf(shape.format, shape.width, shape.height)->bytes));
            // The run keeps this plain pointer. The sample lives on the heap behind a unique_ptr,
            // so it stays put when the vector grows.
            MemorySample* sample = samples.back().get();
            // The shape is captured by value because the loop variable is gone when this runs. All
            // shapes share one pin, so output size and media type are set again before each round.
            setUps.push_back([&, shape] {
                video->SetOutputWidth(shape.width);
                video->SetOutputHeight(shape.height);
                dshow::CMediaType type;
                lumaren::BuildVideoType(*lumaren::OutputSubtypeOf(shape.format), shape.width, shape.height, 400000, &type);
                pin.SetMediaType(&type);
            });
            runs.push_back([&pin, sample] { pin.FillBuffer(sample); });
        }
        // What the pin did before: BitBlt, HALFTONE StretchBlt into a 24-bit
        // frame, copy.
        Surface gdiScratch(1920, 1080, 24, false), gdiOutput(1280, 720, 24, false);
        MemorySample gdiSample(gdiOutput.bytes);
        // The GDI run does not touch the pin, but an empty entry is needed to keep setUps level
        // with runs.
        setUps.push_back([] {});
        runs.push_back([&] {
            BitBlt(gdiScratch.dc, 0, 0, 1920, 1080, screen, 0, 0, SRCCOPY);
            StretchBlt(gdiOutput.dc, 0, 0, 1280, 720, gdiScratch.dc, 0, 0, 1920, 1080, SRCCOPY);
            // memcpy reads the bitmap's memory directly, so the stretch must have been carried out
            // by then.
            GdiFlush();
            memcpy(gdiSample.Data(), gdiOutput.bits, gdiOutput.bytes);
        });
        const std::vector<double> ms = MeasureAlternating(frames, setUps, runs);
        std::printf("\nWhole 1920x1080 screen: medians of 9 alternating rounds of at least 200 ms\n");
        std::printf("%-38s %12s %12s\n", "case", "ms", "ratio");
        const double unscaled = ms[0];
        for (size_t i = 0; i < std::size(shapes); ++i)
            std::printf("%-38s %12.3f %12.3f\n", shapes[i].name, ms[i], ms[i] / unscaled);
        // The GDI run was added last, after the shapes, so its time is at the back.
        std::printf("%-38s %12.3f %12.3f\n", "to 1280x720, RGB24, GDI HALFTONE", ms.back(), ms.back() / unscaled);
        const auto goal = [](const char* what, double ratio, double most) {
            std::printf("goal: %-52s %6.3f <= %4.2f: %s\n", what, ratio, most, ratio <= most ? "met" : "NOT met");
        };
        goal("scaled to 1280x720 against unscaled (RGB32)", ms[1] / unscaled, 1.3);
        goal("scaled to 640x480 against unscaled (RGB32)", ms[3] / unscaled, 1.3);
        // Each format is divided by RGB32 at the same size, so the scaling is in both times and
        // the ratio shows the cost of the format.
        goal("24 against 32 bits at 1280x720", ms[2] / ms[1], 1.1);
        goal("24 against 32 bits at 640x480", ms[4] / ms[3], 1.1);
        goal("YUY2 against RGB32 at 1280x720", ms[5] / ms[1], 1.15);
        goal("NV12 against RGB32 at 1280x720", ms[6] / ms[1], 1.15);
        goal("I420 against RGB32 at 1280x720", ms[7] / ms[1], 1.15);
        // Puts the output size back to what the decorations case below connects with.
        video->SetOutputWidth(640);
        video->SetOutputHeight(480);
    }
    {  // The platform: GDI+ text on a 32-bit surface described as BI_RGB
       // (taken for one with alpha) and with colour masks (as the pin's).
        Surface masked(640, 480);
        testing_support::DibSurface plainSurface(640, 480, 32);
        HDC plain = plainSurface.dc();
        ULONG_PTR token = 0;
        Gdiplus::GdiplusStartupInput input;
        // GDI+ must be running before any of its objects is made and may stop only after the last
        // is gone. Those in draw are local to each call, so none is left at the shutdown.
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
        const std::wstring text = L"Recorded with Lumaren 12:34:56.789, a caption of some length";
        const auto draw = [&](HDC dc) {
            Gdiplus::Graphics graphics(dc);
            Gdiplus::Font font(Gdiplus::FontFamily::GenericSansSerif(), 16);
            Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 0));
            graphics.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(10, 10), &brush);
        };
        // Here the pair is not pin and floor: the BI_RGB surface comes first and sets the number
        // of calls, the one with masks second.
        const auto [plainMs, maskedMs] = MeasurePair(frames, [&] { draw(plain); }, [&] { draw(masked.dc); });
        std::printf("\nGDI+ text of %zu characters: 32-bit BI_RGB surface %.3f ms, with colour masks %.3f ms\n",
                    text.size(), plainMs, maskedMs);
        Gdiplus::GdiplusShutdown(token);
    }

    {  // Case (a) again with the decorations on: pointer, hot-spot disc, a
       // text overlay with a time placeholder and the caption; plain and
       // decorated frames in alternating rounds, as the other cases.
        area->SetCaptureAreaSource(3);
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        // The strings are handed over again in the set-up of each round, so they are freed only
        // after the measurement.
        BSTR text = SysAllocString(L"Live {RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC}");
        BSTR font = SysAllocString(L"Arial");
        BSTR none = SysAllocString(L"");
        video->AddTextOverlayWithBackground(20, 20, text, font, 24, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                            RGB(255, 255, 0), RGB(0, 0, 0));
        // Puts the pointer inside the captured screen, so that pointer and hot-spot disc fall
        // within the frame.
        SetCursorPos(400, 300);
        // Switches the four decorations together. As a set-up it runs outside the timed part, so
        // only composing the frame is compared.
        const auto decorate = [&](bool on) {
            const VARIANT_BOOL flag = on ? VARIANT_TRUE : VARIANT_FALSE;
            video->SetCaptureMouseCursor(flag);
            video->SetShowMouseHotSpot(flag);
            video->SetOverlayVisible(0, flag);
            video->SetCaptionText(on ? text : none);
        };
        const auto fill = [&] { pin.FillBuffer(&sample); };
        const std::vector<double> ms =
            MeasureAlternating(frames, {[&] { decorate(false); }, [&] { decorate(true); }}, {fill, fill});
        SysFreeString(text);
        SysFreeString(font);
        SysFreeString(none);
        const double plain = ms[0];
        const double decorated = ms[1];
        // The share added by the decorations: 5.4 ms against 5.0 ms gives 0.08, printed as 8.0%.
        const double added = decorated / plain - 1.0;
        std::printf("%-38s %12.3f %12.3f %7.1f%%\n", "(a) with all decorations on", decorated, plain, added * 100.0);
        std::printf("goal: the decorations add at most 10 %%: %s\n", added <= 0.10 ? "met" : "NOT met");
    }

    // Set as soon as the helper was started, even if its window was never found. The helper is
    // ended here, and both handles from CreateProcessW are closed.
    if (helper.hProcess) {
        TerminateProcess(helper.hProcess, 0);
        CloseHandle(helper.hProcess);
        CloseHandle(helper.hThread);
    }
    ReleaseDC(GetDesktopWindow(), screen);
    // The interfaces go before the filter's own reference, and all of them before CoUninitialize
    // closes COM on this thread.
    area->Release();
    video->Release();
    object->NonDelegatingRelease();
    DestroyWindow(window);
    CoUninitialize();
    return 0;
}
