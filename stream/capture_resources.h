// What the pin keeps ready for producing frames: device contexts and bitmaps,
// the applied copies of the settings, the captured window and the mask
// rectangles.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decorations/screenshots.h"
#include "directshow/win32_handles.h"
#include "filter/capture_geometry.h"
#include "pixels/frame_conversion.h"
#include "pixels/frame_layout.h"

namespace lumaren {

// What the pin applied: the last geometry whole, and the few values the pin
// derives from it.
struct AppliedSettings {
    CaptureGeometry geometry;
    // The output size asked for, while frames of that size can be delivered.
    int32_t outputWidth = 640;
    int32_t outputHeight = 480;
    // The size frames are made at: the connected format's while connected
    // (a new output size waits for the next connection), else the output size.
    int32_t frameWidth = 640;
    int32_t frameHeight = 480;
    bool scalingNeeded = false;
    REFERENCE_TIME frameDuration = 0;
    // The hole of the frame window: the capture's size, then the size of
    // the part of a window copied.
    int32_t frameWindowWidth = 640;
    int32_t frameWindowHeight = 480;
    // The screenshot settings as the saver takes them.
    ScreenshotSettings screenshots;
};

// The captured window's rectangle is read again once in this many frames
// (and at the first frame of a window).
inline constexpr int32_t kWindowRectRefreshFrames = 31;

// The window being captured, while the geometry names a live one. Its
// rectangle is the client area when the window paints its own picture (that
// is what it paints), else the whole window as the screen shows it.
struct CapturedWindow {
    HWND handle = nullptr;
    RECT rect{0, 0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
    bool clientArea = false;
    // A window of this process is printed before the filter's lock is
    // taken (its thread may be waiting for the filter).
    bool ofThisProcess = false;
    // Frames since the rectangle was read.
    int32_t refreshCounter = kWindowRectRefreshFrames;

    // Counts a frame; true when the rectangle is to be read again.
    bool CountFrame() noexcept { return ++refreshCounter >= kWindowRectRefreshFrames; }
};

// Rectangles blanked on every frame, in working-surface coordinates.
class MaskRectList {
public:
    // Clears on a clear request, appends on an add request.
    void Apply(const MaskRequest& request);
    void SetColour(COLORREF colour);
    void Draw(HDC surface) const;
    const std::vector<RECT>& Rects() const noexcept { return rects_; }
    size_t CapacityForTesting() const noexcept { return rects_.capacity(); }

private:
    std::vector<RECT> rects_;
    dshow::UniqueBrush brush_;
};

// A 32-bit top-down DIB section selected into a memory device context of
// its own (with the hollow brush): GDI draws on it, libyuv reads and writes
// its pixels. The bitmap is declared first so that the context goes first
// on destruction, which frees the bitmap from its selection.
class PictureSurface {
public:
    PictureSurface();
    // Gives the surface a bitmap of this size (a new one only when the size
    // changes); false, and no bitmap, when none can be made.
    bool Resize(int32_t width, int32_t height);
    void Release();
    HDC Dc() const noexcept { return dc_.get(); }
    bool HasBitmap() const noexcept { return bits_ != nullptr; }
    int32_t Width() const noexcept { return width_; }
    int32_t Height() const noexcept { return height_; }
    // Its pixels; GDI's drawing must be flushed before they are read.
    ArgbPicture Picture() const noexcept { return {bits_, width_ * 4, width_, height_}; }

private:
    dshow::UniqueBitmap bitmap_;
    dshow::UniqueDc dc_;
    uint8_t* bits_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The pin's surfaces: every frame is composed at 32 bits and converted once
// into the sample's format.
struct CaptureSurfaces {
    dshow::WindowDc screen;
    PictureSurface output;   // the frame at the delivered size
    PictureSurface scratch;  // the capture at its own size, while it is scaled
    FrameLayout layout;      // the delivered format and size
    bool scaling = false;    // the capture's size is not the delivered size
    std::vector<uint8_t> scaleScratch;
    std::vector<uint8_t> convertScratch;

    CaptureSurfaces();
    int ScreenBitsPerPixel() const noexcept;
    // Replaces the bitmap selected into dc, deleting the one before.
    static void Select(HDC dc, dshow::UniqueBitmap& slot, HBITMAP bitmap);
};

// The captured window's own picture (PrintWindow). The window's thread
// paints it, and that thread may be the host's own, calling into the filter
// at that moment; so only the stream thread touches this surface, and it
// does so without the filter's locks.
class WindowPicture {
public:
    // Makes the surface hold width x height in the format of `like` (a new
    // bitmap only when size or format changed); false when no bitmap can be
    // made. `like` is read only here, under the filter's lock.
    bool Prepare(HDC like, int32_t width, int32_t height);
    // Asks the window to paint its client area into the surface; false
    // when it could not, and the surface then holds no picture of it.
    bool Print(HWND window);
    HDC Surface() const noexcept { return dc_.get(); }
    HWND Window() const noexcept { return window_; }
    int32_t Width() const noexcept { return width_; }
    int32_t Height() const noexcept { return height_; }
    // Forgets the picture (its bitmap stays for the next frame).
    void Clear() noexcept { window_ = nullptr; }

private:
    dshow::UniqueBitmap bitmap_;
    dshow::UniqueDc dc_;
    HWND window_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int bits_ = 0;
};

// PrintWindow's flag for windows drawn by the GPU, from Windows 8.1 on.
inline constexpr UINT kPrintFullContent = 0x00000002;
using PrintFunction = BOOL(WINAPI*)(HWND, HDC, UINT);
// Has the window paint its client area into dc, with its full content where
// the system renders it; where that flag is refused, without it.
bool PrintClientArea(HWND window, HDC dc, PrintFunction print = &PrintWindow);

}  // namespace lumaren
