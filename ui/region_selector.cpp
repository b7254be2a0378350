#include "ui/region_selector.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>

#include "directshow/module_instance.h"
#include "directshow/win32_handles.h"
#include "display/dpi_scope.h"
#include "resources/resource.h"
#include "ui/monitor_choice.h"

namespace lumaren {

namespace {

// A memory bitmap with its device context.
struct MemoryPicture {
    dshow::UniqueDc dc;
    dshow::UniqueBitmap bitmap;
    HGDIOBJ previous = nullptr;

    void Make(HDC reference, int width, int height) {
        dc.reset(CreateCompatibleDC(reference));
        bitmap.reset(CreateCompatibleBitmap(reference, width, height));
        if (dc && bitmap) previous = SelectObject(dc.get(), bitmap.get());
    }
    void Release() {
        if (dc && previous) SelectObject(dc.get(), previous);
        previous = nullptr;
        bitmap.reset();
        dc.reset();
    }
};

struct Selector {
    RECT result{0, 0, 0, 0};
    HWND window = nullptr;
    HDC windowDc = nullptr;  // weak: SelectRegion holds the window's context
    MemoryPicture frozen;
    MemoryPicture firstColumn, firstRow, secondColumn, secondRow;
    bool firstClick = false;  // the first corner is fixed
    bool pressed = false;     // by a press whose release is still to come
    bool finished = false;
    // The virtual screen's top-left corner; the window's device context
    // draws in screen coordinates.
    int left = 0;
    int top = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    int lineWidth = 1;
    POINT first{0, 0};
    POINT second{0, 0};
};

// One selector per process: the window procedure and the hook find it here.
Selector* g_selector = nullptr;
bool g_cancelled = false;

void Restore(Selector& s, POINT p, MemoryPicture& column, MemoryPicture& row) {
    if (column.dc) BitBlt(s.windowDc, p.x, s.top, s.lineWidth, s.screenHeight, column.dc.get(), 0, 0, SRCCOPY);
    if (row.dc) BitBlt(s.windowDc, s.left, p.y, s.screenWidth, s.lineWidth, row.dc.get(), 0, 0, SRCCOPY);
}

void Save(Selector& s, POINT p, MemoryPicture& column, MemoryPicture& row) {
    if (column.dc) BitBlt(column.dc.get(), 0, 0, s.lineWidth, s.screenHeight, s.windowDc, p.x, s.top, SRCCOPY);
    if (row.dc) BitBlt(row.dc.get(), 0, 0, s.screenWidth, s.lineWidth, s.windowDc, s.left, p.y, SRCCOPY);
}

// Before the first corner: the crosshair follows the pointer.
void MoveCrosshair(Selector& s, POINT p) {
    Restore(s, s.first, s.firstColumn, s.firstRow);
    s.first = p;
    Save(s, s.first, s.firstColumn, s.firstRow);
    MoveToEx(s.windowDc, s.left, s.first.y, nullptr);
    LineTo(s.windowDc, s.left + s.screenWidth, s.first.y);
    MoveToEx(s.windowDc, s.first.x, s.top, nullptr);
    LineTo(s.windowDc, s.first.x, s.top + s.screenHeight);
}

// After it: the rectangle from the first corner follows the pointer.
void MoveRectangle(Selector& s, POINT p) {
    Restore(s, s.first, s.firstColumn, s.firstRow);
    Restore(s, s.second, s.secondColumn, s.secondRow);
    s.second = p;
    Save(s, s.first, s.firstColumn, s.firstRow);
    Save(s, s.second, s.secondColumn, s.secondRow);
    MoveToEx(s.windowDc, s.first.x, s.first.y, nullptr);
    LineTo(s.windowDc, s.second.x, s.first.y);
    LineTo(s.windowDc, s.second.x, s.second.y);
    LineTo(s.windowDc, s.first.x, s.second.y);
    LineTo(s.windowDc, s.first.x, s.first.y);
}

void DrawStep(Selector& s, POINT p) {
    if (s.firstClick) MoveRectangle(s, p);
    else MoveCrosshair(s, p);
}

// The first corner is where the button went down; the second starts there,
// with the first corner's clean strips.
void FixFirstCorner(Selector& s, POINT p) {
    if (p.x != s.first.x || p.y != s.first.y) MoveCrosshair(s, p);
    s.firstClick = true;
    s.second = s.first;
    auto copy = [&](MemoryPicture& to, MemoryPicture& from, int width, int height) {
        if (to.dc && from.dc) BitBlt(to.dc.get(), 0, 0, width, height, from.dc.get(), 0, 0, SRCCOPY);
    };
    copy(s.secondColumn, s.firstColumn, s.lineWidth, s.screenHeight);
    copy(s.secondRow, s.firstRow, s.screenWidth, s.lineWidth);
}

void Finish(Selector& s, POINT secondCorner) {
    DrawStep(s, secondCorner);
    PostQuitMessage(0);
}

// Where the pointer was when the message being handled happened.
POINT MessagePoint() {
    const DWORD position = GetMessagePos();
    return POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
}

void ButtonUp(Selector& s, POINT p) {
    if (!s.firstClick) {  // pressed before the selector started
        FixFirstCorner(s, p);
        return;
    }
    if (!s.pressed) {  // the second click
        Finish(s, p);
        return;
    }
    s.pressed = false;
    const SIZE threshold{GetSystemMetrics(SM_CXDRAG), GetSystemMetrics(SM_CYDRAG)};
    if (IsDrag(s.first, p, threshold)) Finish(s, p);
    // Otherwise it was the first click: the second click follows.
}

LRESULT CALLBACK SelectorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Selector* s = g_selector;
    if (s && s->windowDc) {
        switch (message) {
        case WM_MOUSEMOVE: DrawStep(*s, MessagePoint()); break;
        case WM_LBUTTONDOWN:
            if (!s->firstClick) {
                FixFirstCorner(*s, MessagePoint());
                s->pressed = true;
            }
            break;
        case WM_LBUTTONUP: ButtonUp(*s, MessagePoint()); break;
        case WM_RBUTTONUP:
            g_cancelled = true;
            PostQuitMessage(0);
            break;
        default: break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Escape ends the selector and nothing else: the key is taken out of the
// input, so that it does not reach the page's frame once the selector is gone.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode == VK_ESCAPE) {
        if (wParam == WM_KEYDOWN) {
            g_cancelled = true;
            PostQuitMessage(0);
        }
        if (wParam == WM_KEYDOWN || wParam == WM_KEYUP) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void RunMessageLoop(Selector& s, HWND owner) {
    if (owner) EnableWindow(owner, FALSE);
    while (!s.finished) {
        MSG message;
        bool any = false;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            if (message.message == WM_QUIT) {
                s.finished = true;
                break;
            }
            if (!IsDialogMessageW(s.window, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (!s.finished && !any) WaitMessage();
    }
    if (owner) EnableWindow(owner, TRUE);
}

}  // namespace

bool IsDrag(POINT press, POINT release, SIZE threshold) noexcept {
    return std::abs(release.x - press.x) >= threshold.cx || std::abs(release.y - press.y) >= threshold.cy;
}

RECT NormalisedRect(POINT a, POINT b) noexcept {
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT SelectRegion(HWND owner) {
    if (g_selector) return RECT{0, 0, 0, 0};  // one run at a time
    // Physical pixels for the pointer, the picture and the window, which
    // keeps this awareness while it exists.
    PerMonitorDpiScope dpi("region selector");
    Selector s;
    s.lineWidth = 1;
    g_cancelled = false;

    const ScreenArea bounds = SelectorBounds(ReadDisplayLayout());
    s.left = bounds.left;
    s.top = bounds.top;
    s.screenWidth = bounds.width;
    s.screenHeight = bounds.height;
    {
        const dshow::WindowDc screen = dshow::WindowDc::Of(nullptr);
        s.frozen.Make(screen.get(), s.screenWidth, s.screenHeight);
        if (s.frozen.dc)
            BitBlt(s.frozen.dc.get(), 0, 0, s.screenWidth, s.screenHeight, screen.get(), s.left, s.top, SRCCOPY);
        auto strip = [&](MemoryPicture& p, int width, int height) {
            p.Make(screen.get(), width, height);
            if (p.dc && s.frozen.dc) BitBlt(p.dc.get(), 0, 0, width, height, s.frozen.dc.get(), 0, 0, SRCCOPY);
        };
        strip(s.firstColumn, s.lineWidth, s.screenHeight);
        strip(s.firstRow, s.screenWidth, s.lineWidth);
        strip(s.secondColumn, s.lineWidth, s.screenHeight);
        strip(s.secondRow, s.screenWidth, s.lineWidth);
    }

    // Destroyed only after the cursor before it is back.
    const dshow::UniqueCursor selectorCursor(static_cast<HCURSOR>(
        LoadImageW(dshow::ModuleInstance(), MAKEINTRESOURCEW(IDC_REGION_SELECTOR_CURSOR), IMAGE_CURSOR, 0, 0,
                   LR_DEFAULTSIZE)));
    const HCURSOR previousCursor = SetCursor(selectorCursor.get());

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &SelectorProc;
    windowClass.hInstance = dshow::ModuleInstance();
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kRegionSelectorClass;
    RegisterClassExW(&windowClass);
    g_selector = &s;
    s.window = CreateWindowExW(0, kRegionSelectorClass, L"", WS_CHILD | WS_VISIBLE | WS_BORDER, s.left, s.top,
                               s.screenWidth, s.screenHeight, GetDesktopWindow(), nullptr, dshow::ModuleInstance(),
                               nullptr);
    if (s.window) {
        SetWindowPos(s.window, HWND_TOPMOST, s.left, s.top, s.screenWidth, s.screenHeight, SWP_SHOWWINDOW);
        dshow::WindowDc windowDc = dshow::WindowDc::Of(s.window);
        s.windowDc = windowDc.get();
        SetWindowOrgEx(s.windowDc, s.left, s.top, nullptr);
        SetCapture(s.window);
        dshow::UniqueHook hook(SetWindowsHookExW(WH_KEYBOARD_LL, &KeyboardHook, dshow::ModuleInstance(), 0));
        s.firstClick = false;
        s.finished = false;
        const dshow::UniquePen pen(CreatePen(PS_DASHDOTDOT, s.lineWidth, RGB(255, 0, 0)));
        {
            // The pen goes back while the window's context is still held.
            const dshow::SelectedObject selectedPen(s.windowDc, pen.get());
            if (s.frozen.dc)
                BitBlt(s.windowDc, s.left, s.top, s.screenWidth, s.screenHeight, s.frozen.dc.get(), 0, 0, SRCCOPY);
            RunMessageLoop(s, owner);
        }
        s.windowDc = nullptr;
        windowDc.reset();
        DestroyWindow(s.window);
        s.window = nullptr;
        hook.reset();
        ReleaseCapture();
    } else {
        g_cancelled = true;
    }
    SetCursor(previousCursor);
    s.result = g_cancelled ? RECT{0, 0, 0, 0} : NormalisedRect(s.first, s.second);
    g_selector = nullptr;
    UnregisterClassW(kRegionSelectorClass, dshow::ModuleInstance());
    s.frozen.Release();
    s.firstColumn.Release();
    s.firstRow.Release();
    s.secondColumn.Release();
    s.secondRow.Release();
    return s.result;
}

}  // namespace lumaren
