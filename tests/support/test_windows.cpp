/*
 * Provides windows with known colours for capture tests, in this process or in a helper one. A
 * TestWindow registers its class with TestWindowProc, and Fill or FillQuadrants stores four
 * colours in a map keyed by window handle, repaints at once and waits for the screen to show them.
 * The window procedure looks its handle up in that map; a window without an entry gets the default
 * handling. The map has no lock, so its users must share one thread. HelperProcessWindow starts
 * another program and finds its window by class and title.
 */
#include "tests/support/test_windows.h"

#include <array>
#include <map>

#include "directshow/module_instance.h"
#include "directshow/win32_handles.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"

namespace testing_support {

namespace {

// Up to four colours per window, painted as quadrants (one colour fills all).
std::map<HWND, std::array<COLORREF, 4>>& FillColours() {
    // Built on first use; an entry lasts until its TestWindow is destroyed.
    static std::map<HWND, std::array<COLORREF, 4>> colours;
    return colours;
}

void PaintFill(HWND window, HDC dc) {
    const std::array<COLORREF, 4>& colours = FillColours()[window];
    RECT client;
    GetClientRect(window, &client);
    // The right and bottom parts take the odd pixel: a client area of 101 by 51 splits at 50 and
    // 25. FillRect leaves out the right and bottom edges, so the parts meet without overlapping.
    const LONG midX = client.right / 2;
    const LONG midY = client.bottom / 2;
    const RECT parts[4] = {{0, 0, midX, midY},
                           {midX, 0, client.right, midY},
                           {0, midY, midX, client.bottom},
                           {midX, midY, client.right, client.bottom}};
    for (int i = 0; i < 4; ++i) {
        HBRUSH brush = CreateSolidBrush(colours[static_cast<size_t>(i)]);
        FillRect(dc, &parts[i], brush);
        DeleteObject(brush);
    }
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Uses count rather than [], which would add an entry and turn a window without colours into a
    // filled one.
    const bool filled = FillColours().count(window) != 0;
    // Both messages carry the device context in wParam. The 1 returned for WM_ERASEBKGND tells the
    // system that the background is done.
    if (filled && (message == WM_ERASEBKGND || message == WM_PRINTCLIENT)) {
        PaintFill(window, reinterpret_cast<HDC>(wParam));
        return 1;
    }
    if (filled && message == WM_PAINT) {
        PAINTSTRUCT paint;
        // BeginPaint marks the area as painted; without it WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &paint);
        PaintFill(window, dc);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Wine hands a window's pixels to the X server a moment after they are
// painted; on a busy machine a capture can come first. Waits, for up to 3 s
// and without failing, until the screen shows each quadrant's colour where
// the window is on top (covered, off-screen and see-through parts are not
// waited for).
void WaitUntilOnScreen(HWND window, const std::array<COLORREF, 4>& colours) {
    if (!IsWindowVisible(window) || (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return;
    RECT client;
    GetClientRect(window, &client);
    // A client area of 200 by 100 is probed at (50, 25), (150, 25), (50, 75) and (150, 75), far
    // from the borders between colours.
    POINT centres[4] = {{client.right / 4, client.bottom / 4},
                        {client.right * 3 / 4, client.bottom / 4},
                        {client.right / 4, client.bottom * 3 / 4},
                        {client.right * 3 / 4, client.bottom * 3 / 4}};
    // The pixels are read from the screen's device context, which needs screen coordinates.
    for (POINT& centre : centres) ClientToScreen(window, &centre);
    const dshow::WindowDc screen = dshow::WindowDc::Of(nullptr);
    if (!screen) return;
    const ULONGLONG deadline = GetTickCount64() + 3000;
    for (;;) {
        bool shown = true;
        for (size_t i = 0; i < 4 && shown; ++i) {
            if (WindowFromPoint(centres[i]) != window) continue;
            shown = GetPixel(screen.get(), centres[i].x, centres[i].y) == colours[i];
        }
        if (shown || GetTickCount64() >= deadline) break;
        PumpMessages(10);
    }
}

}  // namespace

TestWindow::TestWindow(const std::wstring& title, int x, int y, int width, int height,
                       const std::wstring& className, DWORD style) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TestWindowProc;
    windowClass.hInstance = dshow::ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className.c_str();
    // The result is ignored: for a second window with the same class name this call fails, and the
    // class that is already registered serves.
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, className.c_str(), title.c_str(), style, x, y, width, height, nullptr,
                              nullptr, dshow::ModuleInstance(), nullptr);
    if (window_) {
        // Shown without taking activation from another window; UpdateWindow then sends the first
        // WM_PAINT without waiting for a message loop.
        ShowWindow(window_, SW_SHOWNOACTIVATE);
        UpdateWindow(window_);
    }
}

TestWindow::~TestWindow() {
    if (window_) {
        // The system can reuse a handle, and a later window must not inherit these colours.
        FillColours().erase(window_);
        DestroyWindow(window_);
    }
}

HWND TestWindow::AddChild(const wchar_t* className, const std::wstring& text, int x, int y, int width,
                          int height) {
    return CreateWindowExW(0, className, text.c_str(), WS_CHILD | WS_VISIBLE, x, y, width, height, window_,
                           nullptr, dshow::ModuleInstance(), nullptr);
}

void TestWindow::Fill(COLORREF colour) { FillQuadrants(colour, colour, colour, colour); }

void TestWindow::FillQuadrants(COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft,
                               COLORREF bottomRight) {
    FillColours()[window_] = {topLeft, topRight, bottomLeft, bottomRight};
    // RDW_UPDATENOW repaints before the call returns, so the wait below starts with the new
    // colours already drawn.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    WaitUntilOnScreen(window_, FillColours()[window_]);
}

HelperProcessWindow::HelperProcessWindow(const std::wstring& title, const std::wstring& className) {
    std::wstring folder = ModuleDllPath();
    folder.resize(folder.find_last_of(L"\\/") + 1);
    // The quotes keep a path, title or class name with spaces together as one argument.
    std::wstring command = L"\"" + folder + L"lumaren_window_helper.exe\" \"" + title + L"\" \"" +
                           className + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process_))
        return;
    // Up to 500 tries 10 ms apart, about 5 s, for the new process to create its window; if none is
    // found, window_ stays null.
    for (int i = 0; i < 500 && !window_; ++i) {
        window_ = FindWindowW(className.c_str(), title.c_str());
        if (!window_) Sleep(10);
    }
}

HelperProcessWindow::~HelperProcessWindow() {
    // DestroyWindow does not work on another thread's window, so this one is asked to close. A
    // process still running after 5 s is ended by force.
    if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
    if (process_.hProcess) {
        if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
}

void PumpFor(DWORD milliseconds) { PumpMessages(milliseconds); }

}  // namespace testing_support
