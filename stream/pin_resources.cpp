// Applying a new geometry to the pin and remaking its bitmaps for a new format.
#include "stream/virtual_camera_pin.h"

#include <cstdlib>

#include "stream/output_format.h"

namespace lumaren {

void CVirtualCameraPin::ApplyCaptureGeometry(const CaptureGeometry& g) {
    dshow::CAutoLock lock(lock_);
    AppliedSettings& a = applied_;
    a.geometry = g;
    // The mask rectangles are handed over once, below.
    a.geometry.MaskRect = MaskRequest{};
    a.frameWindowWidth = g.CaptureWidth;
    a.frameWindowHeight = g.CaptureHeight;

    // A size no frame can have keeps the size the pin delivers now.
    const FrameSize requested = RequestedOutputSize(g);
    if (IsRepresentableFrame(requested.width, requested.height)) {
        a.outputWidth = requested.width;
        a.outputHeight = requested.height;
    }

    a.screenshots = {g.ScreenshotSavingMode, g.ScreenshotImageFormat, g.ScreenshotOutputFolder,
                     g.ScreenshotTimerPeriod};
    if (g.Layout.virtualScreen.width > 0 && g.Layout.virtualScreen.height > 0) virtualScreen_ = g.Layout.virtualScreen;
    monitors_.clear();
    for (const MonitorArea& monitor : g.Layout.monitors) monitors_.push_back(monitor.area);

    CursorSettings cursor;
    cursor.animateMouseButtons = g.AnimateMouseButtons;
    cursor.animateMouseClicks = g.AnimateMouseClicks;
    cursor.showMouseHotSpot = g.ShowMouseHotSpot;
    cursor.leftClickColor = g.MouseCursorLeftClickAnimationColor;
    cursor.rightClickColor = g.MouseCursorRightClickAnimationColor;
    cursor.hotSpotColor = g.MouseHotSpotColor;
    cursor.animationDuration = g.MouseAnimationDuration;
    cursor.spotRadius = g.MouseSpotRadius;
    cursor.fps = g.FPS;
    cursor_.ApplyCursorSettings(cursor);
    masks_.SetColour(g.MaskColor);

    if (g.TargetWindow && IsWindow(g.TargetWindow)) {
        window_.handle = g.TargetWindow;
        window_.clientArea = g.PrintWindowContents;
        DWORD process = 0;
        GetWindowThreadProcessId(g.TargetWindow, &process);
        window_.ofThisProcess = process == GetCurrentProcessId();
        RefreshWindowRect();
    } else {
        window_.handle = nullptr;
    }

    a.frameDuration = PinFrameDuration(g.FPS, heldFormat_);
    // The connected type is the one the samples have; what the settings ask
    // for (in a host's subtype while it holds one) waits for the next
    // connection.
    if (heldFormat_)
        BuildVideoType(*heldFormat_->subtype, a.outputWidth, a.outputHeight, a.frameDuration, &proposedType_);
    else
        BuildCurrentMediaType(proposedType_, a.outputWidth, a.outputHeight, surfaces_.ScreenBitsPerPixel(),
                              g.FPS);
    if (!IsConnected()) mt_.Set(proposedType_);
    ApplyFrameSize();

    caption_.Apply(g.CaptionText, a.frameWidth, a.frameHeight, surfaces_.output.Dc());
    masks_.Apply(g.MaskRect);
}

void CVirtualCameraPin::ApplyFrameSize() {
    AppliedSettings& a = applied_;
    const VIDEOINFOHEADER* info = IsConnected() ? mt_.VideoInfo() : nullptr;
    a.frameWidth = info ? info->bmiHeader.biWidth : a.outputWidth;
    a.frameHeight = info ? std::abs(info->bmiHeader.biHeight) : a.outputHeight;
    a.scalingNeeded = a.geometry.CaptureWidth != a.frameWidth || a.geometry.CaptureHeight != a.frameHeight;
    if (!surfaces_.output.HasBitmap()) return;
    // The bands beside a picture kept in aspect start black, as on a new
    // bitmap, not with the last picture.
    PatBlt(surfaces_.output.Dc(), 0, 0, surfaces_.output.Width(), surfaces_.output.Height(), BLACKNESS);
    // The scratch surface holds the capture at its own size: a new size
    // needs a new one, reconnected or not.
    RebuildScratchSurface();
}

void CVirtualCameraPin::RefreshWindowRect() {
    WINDOWINFO info{};
    info.cbSize = sizeof(info);
    if (!window_.handle || !GetWindowInfo(window_.handle, &info)) return;
    window_.rect = window_.clientArea ? info.rcClient : info.rcWindow;
    window_.width = window_.rect.right - window_.rect.left;
    window_.height = window_.rect.bottom - window_.rect.top;
}

void CVirtualCameraPin::RefreshWindowRectWhenDue() {
    if (!window_.CountFrame()) return;
    RefreshWindowRect();
    window_.refreshCounter = 0;
}

void CVirtualCameraPin::RebuildSurfaces() {
    dshow::CAutoLock lock(lock_);
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return;
    const PixelFormat format = PixelFormatOfType(mt_);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const std::optional<FrameLayout> layout =
        LayoutOf(format, header.biWidth, header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight);
    if (layout && surfaces_.output.Resize(layout->width, layout->height)) {
        surfaces_.layout = *layout;
    } else {
        surfaces_.output.Release();
        surfaces_.layout = {};
    }
    deliveredFormat_ = FrameFormatOf(surfaces_.layout);

    ApplyFrameSize();
    caption_.Apply(caption_.Text(), applied_.frameWidth, applied_.frameHeight, surfaces_.output.Dc());
}

CVirtualCameraPin::ScratchSize CVirtualCameraPin::WantedScratchSize() const {
    if (window_.handle && !(applied_.geometry.CaptureWidth > 1 && applied_.geometry.CaptureHeight > 1))
        return {window_.width, window_.height};
    return {applied_.geometry.CaptureWidth, applied_.geometry.CaptureHeight};
}

void CVirtualCameraPin::RebuildScratchSurface() {
    // The capture keeps its own size while the delivered frame has another;
    // it is checked whenever the geometry or the format changes, so a
    // change that newly needs scaling is scaled from its first frame.
    const auto [width, height] = WantedScratchSize();
    surfaces_.scaling = surfaces_.output.HasBitmap() &&
                        (width != surfaces_.output.Width() || height != surfaces_.output.Height());
    if (!surfaces_.scaling || !surfaces_.scratch.Resize(width, height)) surfaces_.scratch.Release();
    surfaces_.scaling = surfaces_.scaling && surfaces_.scratch.HasBitmap();
    // The halved pictures are kept only while there is scaling to do.
    if (!surfaces_.scaling) std::vector<uint8_t>().swap(surfaces_.scaleScratch);
}

}  // namespace lumaren
