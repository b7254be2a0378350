// Windows made by tests: top-level windows and controls of this process, and
// a window shown by a separate helper program.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

// A top-level window of this process with a class of its own; destroyed with the object.
class TestWindow {
public:
    TestWindow(const std::wstring& title, int x, int y, int width, int height,
               const std::wstring& className = L"LumarenTestWindow", DWORD style = WS_OVERLAPPEDWINDOW);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Handle() const noexcept { return window_; }
    // A child control of the given class and text.
    HWND AddChild(const wchar_t* className, const std::wstring& text, int x, int y, int width, int height);
    // Fills the client area with one colour and keeps it painted so.
    void Fill(COLORREF colour);
    // Four colours: top left, top right, bottom left, bottom right.
    void FillQuadrants(COLORREF topLeft, COLORREF topRight, COLORREF bottomLeft, COLORREF bottomRight);

private:
    HWND window_ = nullptr;
};

// A borderless window: its client area is the whole window.
inline constexpr DWORD kPopupStyle = WS_POPUP;

// A window of another program (lumaren_window_helper.exe); closed with the object.
class HelperProcessWindow {
public:
    HelperProcessWindow(const std::wstring& title, const std::wstring& className);
    ~HelperProcessWindow();
    HWND Handle() const noexcept { return window_; }

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
};

// Lets queued messages of this thread run for a while.
void PumpFor(DWORD milliseconds);

}  // namespace testing_support
