// A borderless topmost window on the desktop whose region is only a frame
// around the captured area, so the person at the screen sees what is sent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "decorations/decoration_modes.h"
#include "directshow/win32_handles.h"

namespace lumaren {

// SetWindowPos gives no window a width or height above this.
inline constexpr int32_t kLargestWindowSize = 32767;

// A frame's style: its FrameWindowMode less one, so that the solid frame is 0.
inline constexpr int32_t FrameStyleOf(int32_t mode) noexcept { return mode - FrameWindowSolid; }

// The frame of a window of outer size width x height and border e: a solid
// ring (outer XOR inner) for the solid style, else dashes ORed together.
struct FrameShape {
    bool solid = true;
    RECT outer{0, 0, 0, 0};
    RECT inner{0, 0, 0, 0};
    std::vector<RECT> dashes;
};
FrameShape FrameWindowShape(int32_t style, int32_t width, int32_t height, int32_t border);
// The region of a shape; the caller owns it.
HRGN FrameShapeRegion(const FrameShape& shape);

struct FrameWindowRecord {
    int32_t innerWidth = 0;
    int32_t innerHeight = 0;
    int32_t x = -1024;
    int32_t y = -1024;
    int32_t style = 0;
    int32_t border = 0;
    COLORREF colour = 0;
    dshow::UniqueBrush brush;
    HWND window = nullptr;

    int32_t OuterWidth() const noexcept { return innerWidth + 2 * border; }
    int32_t OuterHeight() const noexcept { return innerHeight + 2 * border; }
};

inline constexpr wchar_t kFrameWindowClass[] = L"WINDOWCAMERACLASS";
// Removes the window class unless a window of it still exists: its window
// procedure must not outlive the module.
void UnregisterFrameWindowClass() noexcept;

class CaptureFrameWindow {
public:
    CaptureFrameWindow() = default;
    ~CaptureFrameWindow() { DestroyFrameWindow(); }
    CaptureFrameWindow(const CaptureFrameWindow&) = delete;
    CaptureFrameWindow& operator=(const CaptureFrameWindow&) = delete;

    // Makes the record and the window, off-screen; mode is a FrameWindowMode
    // other than FrameWindowOff.
    void CreateFrameWindow(int32_t innerWidth, int32_t innerHeight, int32_t mode, int32_t border,
                           COLORREF colour);
    // Puts the hole's top-left corner at (x, y); nothing when it is there already.
    void MoveFrameWindow(int32_t x, int32_t y);
    void DestroyFrameWindow();

    bool HasRecord() const noexcept { return record_ != nullptr; }
    const FrameWindowRecord* Record() const noexcept { return record_; }
    // For tests only: counts the moves that reached the window, to show that
    // a resting pointer costs nothing.
    int MoveCountForTesting() const noexcept { return moves_; }
    // Notes a new hole size for the next window (both dimensions changed).
    void NoteSize(int32_t width, int32_t height) noexcept;

private:
    FrameWindowRecord* record_ = nullptr;
    int moves_ = 0;
};

}  // namespace lumaren
