// Applying a new geometry to the pin and remaking its bitmaps for a new format.
#include "stream/virtual_camera_pin.h"

#include <cstdlib>

#include "stream/output_format.h"

namespace lumaren {

void CVirtualCameraPin::ApplyCaptureGeometry(const CaptureGeometry& g) {
    dshow::CAutoLock lock(lock_);
    AppliedSettings& a = applied_;
    a.capture = {g.CaptureLeft, g.CaptureTop, g.CaptureWidth, g.CaptureHeight};
    a.frameWindowWidth = g.CaptureWidth;
    a.frameWindowHeight = g.CaptureHeight;
    a.crop = {g.CropRectLeft, g.CropRectTop, g.CropRectWidth, g.CropRectHeight};
    a.cropOn = g.CropRectEnabled;

    // A size no frame can have keeps the size the pin delivers now.
    const FrameSize requested = RequestedOutputSize(g);
    if (IsRepresentableFrame(requested.width, requested.height)) {
        a.outputWidth = requested.width;
        a.outputHeight = requested.height;
    }

    a.followMouse = g.FollowMouse;
    a.printWindowContents = g.PrintWindowContents;
    a.captureMouseCursor = g.CaptureMouseCursor;
    a.animateMouseButtons = g.AnimateMouseButtons;
    a.animateMouseClicks = g.AnimateMouseClicks;
    a.showMouseHotSpot = g.ShowMouseHotSpot;
    a.keepAspectRatio = g.KeepAspectRatio;
    a.captureTransparentControls = g.CaptureTransparentControls;

    a.mouseSpotRadius = g.MouseSpotRadius;
    a.frameWindowMode = g.FrameWindowMode;
    a.frameWindowBorderWidth = g.FrameWindowBorderWidth;
    a.frameWindowColor = g.FrameWindowColor;
    a.screenshots = {g.ScreenshotSavingMode, g.ScreenshotImageFormat, g.ScreenshotOutputFolder,
                     g.ScreenshotTimerPeriod};
    a.previewDC = g.PreviewDC;
    a.previewInterval = g.PreviewInterval;
    a.previewRect = g.PreviewRect;
    a.previewWidth = g.PreviewWidth;
    a.previewHeight = g.PreviewHeight;
    a.overlays = g.Overlays;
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

    a.fps = g.FPS;
    a.frameDuration = PinFrameDuration(g.FPS, heldFormat_);
    // The connected type is the one the samples have; what the settings ask
    // for (in a host's subtype while it holds one) waits for the next
    // connection.
    if (heldFormat_)
        BuildVideoType(*heldFormat_->subtype, a.outputWidth, a.outputHeight, a.frameDuration, &proposedType_);
    else
        BuildCurrentMediaType(proposedType_, a.outputWidth, a.outputHeight, surfaces_.ScreenBitsPerPixel(), a.fps);
    if (!IsConnected()) mt_.Set(proposedType_);
    ApplyFrameSize(false);

    caption_.Apply(g.CaptionText, a.frameWidth, a.frameHeight, surfaces_.output.get());
    masks_.Apply(g.MaskRect);
}

void CVirtualCameraPin::ApplyFrameSize(bool formatChanged) {
    AppliedSettings& a = applied_;
    const VIDEOINFOHEADER* info = IsConnected() ? mt_.VideoInfo() : nullptr;
    a.frameWidth = info ? info->bmiHeader.biWidth : a.outputWidth;
    a.frameHeight = info ? std::abs(info->bmiHeader.biHeight) : a.outputHeight;
    a.scalingNeeded = a.capture.width != a.frameWidth || a.capture.height != a.frameHeight;
    if (!surfaces_.outputBits) return;
    // The bands beside a picture kept in aspect are not drawn each frame:
    // they start black, as on a new bitmap, not with the last picture.
    PatBlt(surfaces_.output.get(), 0, 0, a.frameWidth, a.frameHeight, BLACKNESS);
    // The scratch surface holds the capture at its own size in the frame's
    // format: a new size or format needs a new one, reconnected or not.
    if (!a.scalingNeeded) return;
    const ScratchSize size = WantedScratchSize();
    if (formatChanged || size.width != surfaces_.scratchWidth || size.height != surfaces_.scratchHeight)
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

void CVirtualCameraPin::RebuildSurfaces() {
    dshow::CAutoLock lock(lock_);
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return;
    const BYTE* colours = mt_.pbFormat + sizeof(VIDEOINFOHEADER);
    const size_t colourBytes = mt_.cbFormat - sizeof(VIDEOINFOHEADER);
    const BITMAPINFOHEADER& header = info->bmiHeader;

    BYTE* bits = nullptr;
    size_t bytes = 0;
    HBITMAP output = CreateFrameBitmap(header, colours, colourBytes, header.biWidth, header.biHeight,
                                       &bits, &bytes);
    CaptureSurfaces::Select(surfaces_.output.get(), surfaces_.outputBitmap, output);
    surfaces_.outputBits = output ? bits : nullptr;
    surfaces_.outputBytes = output ? bytes : 0;

    ApplyFrameSize(true);
    caption_.Apply(caption_.Text(), applied_.frameWidth, applied_.frameHeight, surfaces_.output.get());

    SelectObject(surfaces_.output.get(), GetStockObject(NULL_BRUSH));
    SetStretchBltMode(surfaces_.output.get(), HALFTONE);
}

CVirtualCameraPin::ScratchSize CVirtualCameraPin::WantedScratchSize() const {
    if (window_.handle && !(applied_.capture.width > 1 && applied_.capture.height > 1))
        return {window_.width, window_.height};
    return {applied_.capture.width, applied_.capture.height};
}

void CVirtualCameraPin::RebuildScratchSurface() {
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return;
    const auto [width, height] = WantedScratchSize();
    BYTE* bits = nullptr;
    size_t bytes = 0;
    HBITMAP scratch = CreateFrameBitmap(info->bmiHeader, mt_.pbFormat + sizeof(VIDEOINFOHEADER),
                                        mt_.cbFormat - sizeof(VIDEOINFOHEADER), width, height, &bits,
                                        &bytes);
    CaptureSurfaces::Select(surfaces_.scratch.get(), surfaces_.scratchBitmap, scratch);
    surfaces_.scratchWidth = scratch ? width : 0;
    surfaces_.scratchHeight = scratch ? height : 0;
    SelectObject(surfaces_.scratch.get(), GetStockObject(NULL_BRUSH));
}

FrameFormat CVirtualCameraPin::CurrentFrameFormat() const {
    FrameFormat format;
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return format;
    format.header = info->bmiHeader;
    const size_t extra = mt_.cbFormat - sizeof(VIDEOINFOHEADER);
    const BYTE* after = mt_.pbFormat + sizeof(VIDEOINFOHEADER);
    if (format.header.biCompression == BI_BITFIELDS && extra >= sizeof(format.masks))
        memcpy(format.masks, after, sizeof(format.masks));
    if (format.header.biBitCount == 8)
        memcpy(format.palette, after, extra < sizeof(format.palette) ? extra : sizeof(format.palette));
    return format;
}

}  // namespace lumaren
