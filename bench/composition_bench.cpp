// Per-frame composition cost of the pin beside the bare platform calls
// that such a frame needs at least, measured in the same run.
//   composition_bench [frames]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <functional>
#include <string>
#include <vector>

#include "filter/virtual_camera_filter.h"
#include "stream/output_format.h"
#include "stream/virtual_camera_pin.h"
#include "tests/support/memory_sample.h"

using testing_support::MemorySample;

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// Median milliseconds of one call, over rounds of the given frames.
double Measure(int frames, const std::function<void()>& frame) {
    std::vector<double> rounds;
    for (int r = 0; r < 5; ++r) {
        const double start = Now();
        for (int i = 0; i < frames; ++i) frame();
        rounds.push_back((Now() - start) / frames);
    }
    std::sort(rounds.begin(), rounds.end());
    return rounds[rounds.size() / 2];
}

// The pin and the floor measured in alternating rounds of at least 200 ms,
// so that both see the same moments of the machine; medians of 9 rounds.
std::pair<double, double> MeasurePair(int frames, const std::function<void()>& pin,
                                      const std::function<void()>& floor) {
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
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
}

// A 24-bit DIB section and its memory DC, as the pin's surfaces are made.
struct Surface {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    size_t bytes = 0;
    Surface(int width, int height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bitmap);
        bytes = static_cast<size_t>(lumaren::FrameBytes(width, height, 24).value_or(0));
        SetStretchBltMode(dc, HALFTONE);
    }
    ~Surface() {
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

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
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::wstring exe(path, length);
    exe.resize(exe.find_last_of(L"\\/") + 1);
    exe += L"lumaren_window_helper.exe";
    std::wstring command = L"\"" + exe + L"\" \"Lumaren Bench Other\" LumarenBenchOther 100 100 640 480 quadrants";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return nullptr;
    for (int i = 0; i < 200; ++i) {
        if (HWND window = FindWindowW(L"LumarenBenchOther", nullptr)) {
            Sleep(200);
            return window;
        }
        Sleep(50);
    }
    return nullptr;
}

struct Case {
    const char* name;
    double pin;
    double floor;
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &PaintProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumarenBenchWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Lumaren Bench Window", WS_POPUP, 100, 100, 640,
                                  480, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);

    HRESULT hr = S_OK;
    auto* object = static_cast<lumaren::CVirtualCameraFilter*>(lumaren::CVirtualCameraFilter::CreateInstance(nullptr, &hr));
    object->NonDelegatingAddRef();
    IVideoProperties* video = nullptr;
    ICaptureAreaProperties* area = nullptr;
    object->NonDelegatingQueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(&video));
    object->NonDelegatingQueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(&area));
    video->SetCaptureMouseCursor(VARIANT_FALSE);
    lumaren::CVirtualCameraPin& pin = *object->Pin();
    auto connect = [&](int width, int height) {
        dshow::CMediaType type;
        lumaren::BuildOfferedMediaType(0, width, height, 400000, &type);
        pin.SetMediaType(&type);
    };

    HDC screen = GetDC(GetDesktopWindow());
    std::vector<Case> cases;

    {  // (a) the whole screen scaled to 640 x 480 with the aspect kept
        area->SetCaptureAreaSource(3);
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        Surface scratch(1920, 1080), output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            BitBlt(scratch.dc, 0, 0, 1920, 1080, screen, 0, 0, SRCCOPY);
            StretchBlt(output.dc, 0, 60, 640, 360, scratch.dc, 0, 0, 1920, 1080, SRCCOPY);
            GdiFlush();
            memcpy(sample.Data(), output.bits, output.bytes);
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
            BitBlt(output.dc, 0, 0, 640, 480, screen, 100, 100, SRCCOPY);
            GdiFlush();
            memcpy(sample.Data(), output.bits, output.bytes);
        });
        cases.push_back({"640x480 region, unscaled", pinMs, floorMs});
    }
    // (c) a 640 x 480 window of another process, rendered by itself (Wine's
    // PrintWindow leaves another process's window unpainted, so there both
    // sides print nothing and only the fixed costs are compared)
    PROCESS_INFORMATION helper{};
    if (HWND other = StartHelperWindow(helper)) {
        area->SetCaptureAreaSource(1);
        area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(other)));
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        Surface output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            PrintWindow(other, output.dc, PW_CLIENTONLY);
            GdiFlush();
            memcpy(sample.Data(), output.bits, output.bytes);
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
        Surface picture(640, 480), output(640, 480);
        const auto [pinMs, floorMs] = MeasurePair(frames, [&] { pin.FillBuffer(&sample); }, [&] {
            PrintWindow(window, picture.dc, PW_CLIENTONLY);
            BitBlt(output.dc, 0, 0, 640, 480, picture.dc, 0, 0, SRCCOPY);
            GdiFlush();
            memcpy(sample.Data(), output.bits, output.bytes);
        });
        cases.push_back({"640x480 window of this process", pinMs, floorMs});
    }

    std::printf("Frame composition: medians of 9 alternating rounds of at least 200 ms\n");
    std::printf("%-38s %12s %12s %8s\n", "case", "pin ms", "floor ms", "ratio");
    bool met = true;
    for (const Case& c : cases) {
        const double ratio = c.pin / c.floor;
        met = met && ratio <= 1.15;
        std::printf("%-38s %12.3f %12.3f %8.3f\n", c.name, c.pin, c.floor, ratio);
    }
    std::printf("goal: ratio at most 1.15 in every case: %s\n", met ? "met" : "NOT met");

    {  // Case (a) again with the decorations on: pointer, hot-spot disc, a
       // text overlay with a time placeholder and the caption.
        area->SetCaptureAreaSource(3);
        connect(640, 480);
        MemorySample sample(640 * 480 * 3);
        const double plain = Measure(frames, [&] { pin.FillBuffer(&sample); });
        video->SetCaptureMouseCursor(VARIANT_TRUE);
        video->SetShowMouseHotSpot(VARIANT_TRUE);
        BSTR text = SysAllocString(L"Live {RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC}");
        BSTR font = SysAllocString(L"Arial");
        video->AddTextOverlayWithBackground(20, 20, text, font, 24, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                            RGB(255, 255, 0), RGB(0, 0, 0));
        video->SetCaptionText(text);
        SysFreeString(text);
        SysFreeString(font);
        SetCursorPos(400, 300);
        const double decorated = Measure(frames, [&] { pin.FillBuffer(&sample); });
        const double added = decorated / plain - 1.0;
        std::printf("%-38s %12.3f %12.3f %7.1f%%\n", "(a) with all decorations on", decorated, plain, added * 100.0);
        std::printf("goal: the decorations add at most 10 %%: %s\n", added <= 0.10 ? "met" : "NOT met");
    }

    if (helper.hProcess) {
        TerminateProcess(helper.hProcess, 0);
        CloseHandle(helper.hProcess);
        CloseHandle(helper.hThread);
    }
    ReleaseDC(GetDesktopWindow(), screen);
    area->Release();
    video->Release();
    object->NonDelegatingRelease();
    DestroyWindow(window);
    CoUninitialize();
    return 0;
}
