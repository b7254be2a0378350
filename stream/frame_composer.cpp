// Composing one frame: the screen (or the window's own picture), masks,
// cursor, scaling, overlays and caption, copied into the sample.
#include "stream/virtual_camera_pin.h"

#include <algorithm>
#include <cstring>

#include "decorations/overlay_list.h"
#include "display/dpi_scope.h"
#include "pixels/frame_conversion.h"
#include "stream/frame_geometry.h"

namespace lumaren {

namespace {

constexpr uint32_t kBlack = 0xFF000000;

}  // namespace

// Stream time for a stream that has no clock to read.
REFERENCE_TIME MonotonicTime() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<REFERENCE_TIME>(static_cast<double>(now.QuadPart) * 10000000.0 /
                                       static_cast<double>(frequency));
}

// The clock is the stream thread's from the loop's start to the pin's end,
// so it is read without the filter's lock.
REFERENCE_TIME CVirtualCameraPin::ClockNow() const {
    REFERENCE_TIME now = 0;
    if (clock_)
        clock_->GetTime(&now);
    else
        now = MonotonicTime();
    return now;
}

void CVirtualCameraPin::StampSampleTimes(IMediaSample* sample, REFERENCE_TIME now) {
    // Stream time counts from the run's start (streamBaseTime_, set when the
    // loop sees the run). A frame made before it is stamped 0, and no start
    // repeats: a muxer takes a repeated time for a broken stream.
    REFERENCE_TIME t = now > streamBaseTime_ ? now - streamBaseTime_ : 0;
    if (stampedInLoop_ && t <= frameStartTime_) t = frameStartTime_ + 1;
    stampedInLoop_ = true;
    frameStartTime_ = t;
    REFERENCE_TIME end = t + applied_.frameDuration;
    sample->SetTime(&frameStartTime_, &end);
    sample->SetSyncPoint(TRUE);
    lastSampleEnd_ = end;
}

// Before FillBuffer takes the filter's lock: PrintWindow waits for the
// window's thread, and when that is a host thread calling a setter (which
// waits for the lock) or stopping the graph (which waits for this thread),
// holding the lock here would deadlock. A window of another process is
// printed as the frame is made, like the screen is copied.
void CVirtualCameraPin::PrintCapturedWindow() {
    windowPicture_.Clear();
    HWND window = nullptr;
    {
        dshow::CAutoLock state(lock_);
        // A window that has gone fails to print; FillBuffer then drops it.
        const CaptureGeometry& g = applied_.geometry;
        if (g.FollowMouse || !g.PrintWindowContents || !window_.handle || !window_.ofThisProcess) return;
        RefreshWindowRectWhenDue();
        window = window_.handle;
        if (!windowPicture_.Prepare(surfaces_.output.Dc(), window_.width, window_.height)) return;
    }
    pictureTime_ = ClockNow();
    windowPicture_.Print(window);
}

void CVirtualCameraPin::CaptureWindowPicture(HDC working, POINT& offset, DWORD rop, POINT& origin) {
    const CaptureGeometry& g = applied_.geometry;
    const int32_t outputWidth = surfaces_.output.Width();
    const int32_t outputHeight = surfaces_.output.Height();
    // For a window of this process, printing refreshed the rectangle already.
    const bool printedBefore = g.PrintWindowContents && window_.ofThisProcess;
    if (!printedBefore) RefreshWindowRectWhenDue();
    const CopySize copy = WindowCopySize(window_.width, window_.height, g.CropRectEnabled, g.CropRectWidth,
                                         g.CropRectHeight);
    const POINT cropOffset = g.CropRectEnabled ? POINT{g.CropRectLeft, g.CropRectTop} : POINT{0, 0};
    const POINT corner{window_.rect.left + cropOffset.x, window_.rect.top + cropOffset.y};

    if (g.FrameWindowMode != FrameWindowOff && frameWindow_.HasRecord()) {
        if (copy.width != applied_.frameWindowWidth && copy.height != applied_.frameWindowHeight) {
            applied_.frameWindowWidth = copy.width;
            applied_.frameWindowHeight = copy.height;
            frameWindow_.NoteSize(copy.width, copy.height);
        }
        frameWindow_.MoveFrameWindow(corner.x, corner.y);
    }
    if (!surfaces_.scaling) offset = CenteredOffset(outputWidth, outputHeight, copy.width, copy.height);
    const bool wholeWindow = offset.x == 0 && offset.y == 0 && copy.width == window_.width &&
                             copy.height == window_.height;
    // A picture that failed to print, or was printed of another window or
    // size than the one applied since (a setting changed meanwhile), is not
    // used: this frame stays black.
    const bool printed = printedBefore && windowPicture_.Window() == window_.handle &&
                         windowPicture_.Width() == window_.width && windowPicture_.Height() == window_.height;
    const bool printsNow = g.PrintWindowContents && !printedBefore;
    // The black ground shows wherever the picture does not reach. A printed
    // picture of the frame's size covers it all; a print straight onto the
    // frame may paint nothing, which cannot be told, and without the ground
    // the last frame's cursor and disc would stay under it.
    const bool coversWholeSurface =
        printed && wholeWindow && copy.width == outputWidth && copy.height == outputHeight;
    if (!coversWholeSurface) PatBlt(working, 0, 0, outputWidth, outputHeight, BLACKNESS);

    // The whole window is rendered, so a crop can start anywhere in it.
    const POINT from = wholeWindow ? POINT{0, 0} : cropOffset;
    if (printsNow && wholeWindow) {
        StampSampleTimes(currentSample_, ClockNow());
        PrintClientArea(window_.handle, working);
    } else if (printsNow) {
        const bool ready = windowPicture_.Prepare(surfaces_.output.Dc(), window_.width, window_.height);
        StampSampleTimes(currentSample_, ClockNow());
        if (ready) {
            windowPicture_.Print(window_.handle);
            BitBlt(working, offset.x, offset.y, copy.width, copy.height, windowPicture_.Surface(), from.x, from.y,
                   rop);
        }
    } else if (g.PrintWindowContents) {
        StampSampleTimes(currentSample_, printed ? pictureTime_ : ClockNow());
        if (printed)
            BitBlt(working, offset.x, offset.y, copy.width, copy.height, windowPicture_.Surface(), from.x, from.y,
                   rop);
    } else {
        StampSampleTimes(currentSample_, ClockNow());
        CopyFromScreen(working, offset, {corner.x, corner.y, copy.width, copy.height}, rop);
    }
    origin = corner;
}

// What lies on no monitor is black: the screen has no picture there, and a
// copy from there may fail and leave the last frame in place.
void CVirtualCameraPin::CopyFromScreen(HDC working, POINT at, const ScreenArea& area, DWORD rop) {
    HDC screen = surfaces_.screen.get();
    if (OnOneMonitor(area, monitors_)) {
        BitBlt(working, at.x, at.y, area.width, area.height, screen, area.left, area.top, rop);
        return;
    }
    PatBlt(working, at.x, at.y, area.width, area.height, BLACKNESS);
    for (const ScreenArea& monitor : monitors_) {
        const std::optional<ScreenArea> part = Intersection(area, monitor);
        if (!part) continue;
        BitBlt(working, at.x + (part->left - area.left), at.y + (part->top - area.top), part->width, part->height,
               screen, part->left, part->top, rop);
    }
}

HRESULT CVirtualCameraPin::FillBuffer(IMediaSample* sample) {
    // The clock's tick paces the frame; a waiting command (a stop) does not
    // wait for the next tick.
    HANDLE waits[2] = {frameSemaphore_ ? frameSemaphore_.get() : pacingTimer_.get(), CommandEvent()};
    if (waits[0]) WaitForMultipleObjects(2, waits, FALSE, INFINITE);

    // Pointer, window and screen coordinates in physical pixels.
    PerMonitorDpiScope dpi("stream frame");
    PrintCapturedWindow();
    dshow::CAutoLock state(lock_);
    if (!sample) return E_POINTER;
    BYTE* buffer = nullptr;
    const HRESULT hr = sample->GetPointer(&buffer);
    if (FAILED(hr)) return hr;
    dshow::CAutoLock pin(&pinLock_);
    const long size = sample->GetSize();
    // Without a connected format there is nothing to compose into.
    if (!surfaces_.output.HasBitmap()) {
        StampSampleTimes(sample, ClockNow());
        return S_OK;
    }
    currentSample_ = sample;

    // The frame is composed at the size it is delivered at: the connected
    // format's, which a later setting changes only through a reconnection.
    const CaptureGeometry& g = applied_.geometry;
    const int32_t outputWidth = surfaces_.output.Width();
    const int32_t outputHeight = surfaces_.output.Height();
    const bool scaling = surfaces_.scaling;
    const DWORD rop = g.CaptureTransparentControls ? (SRCCOPY | CAPTUREBLT) : SRCCOPY;
    HDC working = scaling ? surfaces_.scratch.Dc() : surfaces_.output.Dc();
    POINT offset = scaling ? POINT{0, 0}
                           : CenteredOffset(outputWidth, outputHeight, g.CaptureWidth, g.CaptureHeight);

    // Overlays draw translucently over what the surface holds; a scaled
    // frame covers all of it anyway.
    if (!scaling && g.Overlays && g.Overlays->Count() > 0)
        PatBlt(surfaces_.output.Dc(), 0, 0, outputWidth, outputHeight, BLACKNESS);

    // A captured window that has gone falls back to the capture rectangle.
    if (window_.handle && !IsWindow(window_.handle)) window_.handle = nullptr;

    POINT origin{g.CaptureLeft, g.CaptureTop};
    if (g.FollowMouse) {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        origin = FollowMouseOrigin(cursor, g.CaptureWidth, g.CaptureHeight, virtualScreen_);
        if (g.FrameWindowMode != FrameWindowOff && frameWindow_.HasRecord())
            frameWindow_.MoveFrameWindow(origin.x, origin.y);
        StampSampleTimes(sample, ClockNow());
        CopyFromScreen(working, offset, {origin.x, origin.y, g.CaptureWidth, g.CaptureHeight}, rop);
    } else if (window_.handle) {
        CaptureWindowPicture(working, offset, rop, origin);
    } else {
        // A fixed area: the frame window is placed once, around it.
        if (g.FrameWindowMode != FrameWindowOff && frameWindow_.HasRecord())
            frameWindow_.MoveFrameWindow(g.CaptureLeft, g.CaptureTop);
        StampSampleTimes(sample, ClockNow());
        CopyFromScreen(working, offset, g.CaptureArea(), rop);
    }

    masks_.Draw(working);

    if (g.CaptureMouseCursor) {
        CURSORINFO cursor{};
        cursor.cbSize = sizeof(cursor);
        if (GetCursorInfo(&cursor) && cursor.flags == CURSOR_SHOWING)
            cursor_.DrawMouseCursor(working, {origin.x - offset.x, origin.y - offset.y}, cursor);
    }

    if (scaling) {
        GdiFlush();
        ScaleCapture();
    }

    // No GDI+ drawing context is made for an empty list.
    if (g.Overlays && g.Overlays->Count() > 0) g.Overlays->DrawAll(surfaces_.output.Dc(), frameStartTime_);
    caption_.Draw(surfaces_.output.Dc(), frameStartTime_);

    GdiFlush();
    const FrameLayout& layout = surfaces_.layout;
    if (buffer && size > 0 &&
        ConvertToFrame(surfaces_.output.Picture(), layout, buffer, static_cast<size_t>(size),
                       surfaces_.convertScratch))
        sample->SetActualDataLength(static_cast<long>(layout.bytes));
    currentSample_ = nullptr;
    return S_OK;
}

void CVirtualCameraPin::ScaleCapture() {
    const CaptureGeometry& g = applied_.geometry;
    int32_t sw = g.CaptureWidth;
    int32_t sh = g.CaptureHeight;
    if (window_.handle) {
        sw = g.CropRectEnabled ? g.CropRectWidth : window_.width;
        sh = g.CropRectEnabled ? g.CropRectHeight : window_.height;
    }
    // What the scratch surface holds of it: a window that grew since the
    // surface was made is cut at the surface's edge.
    const ArgbPicture scratch = surfaces_.scratch.Picture();
    sw = std::clamp(sw, 1, scratch.width);
    sh = std::clamp(sh, 1, scratch.height);
    const ArgbPicture source = scratch.Part(0, 0, sw, sh);
    const ArgbPicture output = surfaces_.output.Picture();
    StretchTarget t{0, 0, output.width, output.height};
    if (g.KeepAspectRatio) t = FitKeepingAspect(sw, sh, output.width, output.height);
    if (t.width <= 0 || t.height <= 0) {
        FillPicture(output, 0, 0, output.width, output.height, kBlack);
        return;
    }
    // The bands beside a picture that keeps its aspect are black.
    FillPicture(output, 0, 0, output.width, t.y, kBlack);
    FillPicture(output, 0, t.y + t.height, output.width, output.height - t.y - t.height, kBlack);
    FillPicture(output, 0, t.y, t.x, t.height, kBlack);
    FillPicture(output, t.x + t.width, t.y, output.width - t.x - t.width, t.height, kBlack);
    ScalePicture(source, output.Part(t.x, t.y, t.width, t.height), surfaces_.scaleScratch);
}

}  // namespace lumaren
