/*
 * Turns the filter settings into the record a frame is made from, using pure functions that take
 * the screen, window and preview facts as arguments and keep no state. BuildCaptureGeometry picks
 * the capture rectangle by mode and copies the remaining settings; RequestedOutputSize then reads
 * the delivered size from that record. The default-rectangle functions supply the initial region
 * and let it follow a layout change for as long as it still equals the default.
 */
#include "filter/capture_geometry.h"

#include <algorithm>

namespace lumaren {

PreviewSize FitPreview(const RECT& previewRect, int32_t outputWidth, int32_t outputHeight) noexcept {
    // Keeps the divisions below from dividing by zero.
    if (outputWidth <= 0 || outputHeight <= 0) return {};
    // The smaller ratio wins so that both sides fit. A 320x120 preview of a 640x480 output gives
    // 0.5 and 0.25, hence 160x120; fractions are cut off.
    const double scale =
        std::min(static_cast<double>(previewRect.right - previewRect.left) / outputWidth,
                 static_cast<double>(previewRect.bottom - previewRect.top) / outputHeight);
    return {static_cast<int32_t>(outputWidth * scale), static_cast<int32_t>(outputHeight * scale)};
}

CaptureGeometry BuildCaptureGeometry(const FilterSettings& s, const ScreenArea& virtualScreen,
                                     HWND window, const RECT* windowRect,
                                     const PreviewSize& preview) {
    CaptureGeometry g;
    g.Source = s.CaptureAreaSource;
    g.FPS = s.FPS;
    g.OutputWidth = s.OutputWidth;
    g.OutputHeight = s.OutputHeight;
    g.MatchOutputSizeToSourceSizeKey = s.MatchOutputSizeToSourceSizeKey;
    g.CaptureMouseCursor = s.CaptureMouseCursor;
    g.AnimateMouseButtons = s.AnimateMouseButtons;
    g.AnimateMouseClicks = s.AnimateMouseClicks;

    const bool windowMode = s.CaptureAreaSource == Window || s.CaptureAreaSource == WindowScreenArea;
    if (s.CaptureAreaSource == Window) g.PrintWindowContents = true;
    if (s.CaptureAreaSource == AroundMouse) g.FollowMouse = true;
    // TargetWindow is set only with both a handle and a rectangle, which is why the size branch
    // below can dereference windowRect after testing TargetWindow alone.
    if (windowMode && window && windowRect) g.TargetWindow = window;

    if (s.CaptureAreaSource == EntireScreen) {
        // The left and top can be negative when a monitor lies left of or above the primary one.
        g.CaptureLeft = virtualScreen.left;
        g.CaptureTop = virtualScreen.top;
        g.CaptureWidth = virtualScreen.width;
        g.CaptureHeight = virtualScreen.height;
    } else {
        // The position comes from the capture rectangle in window modes too; only the size is
        // taken from the window.
        g.CaptureLeft = s.CaptureRectLeft;
        g.CaptureTop = s.CaptureRectTop;
        if (g.TargetWindow) {
            g.CaptureWidth = windowRect->right - windowRect->left;
            g.CaptureHeight = windowRect->bottom - windowRect->top;
            // Cropping can only shrink the size: a window of 800x600 with a crop of 640x700 is
            // captured as 640x600.
            if (s.CropRectEnabled) {
                if (s.CropRectWidth < g.CaptureWidth) g.CaptureWidth = s.CropRectWidth;
                if (s.CropRectHeight < g.CaptureHeight) g.CaptureHeight = s.CropRectHeight;
            }
        } else {
            // Also reached in the window modes when no window was found, so the capture falls back
            // to the configured rectangle.
            g.CaptureWidth = s.CaptureRectWidth;
            g.CaptureHeight = s.CaptureRectHeight;
        }
    }

    g.CropRectLeft = s.CropRectLeft;
    g.CropRectTop = s.CropRectTop;
    g.CropRectWidth = s.CropRectWidth;
    g.CropRectHeight = s.CropRectHeight;
    g.CropRectEnabled = s.CropRectEnabled;
    g.MouseCursorLeftClickAnimationColor = s.MouseCursorLeftClickAnimationColor;
    g.MouseCursorRightClickAnimationColor = s.MouseCursorRightClickAnimationColor;
    g.MouseAnimationDuration = s.MouseAnimationDuration;
    g.MouseSpotRadius = s.MouseSpotRadius;
    g.ShowMouseHotSpot = s.ShowMouseHotSpot;
    g.MouseHotSpotColor = s.MouseHotSpotColor;
    g.KeepAspectRatio = s.KeepAspectRatio;
    g.CaptureTransparentControls = s.CaptureTransparentControls;
    g.CaptionText = s.CaptionText;
    g.FrameWindowMode = s.FrameWindowMode;
    g.FrameWindowBorderWidth = s.FrameWindowBorderWidth;
    g.FrameWindowColor = s.FrameWindowColor;
    g.MaskRect = s.MaskRect;
    g.MaskColor = s.MaskColor;
    g.ScreenshotSavingMode = s.ScreenshotSavingMode;
    g.ScreenshotImageFormat = s.ScreenshotImageFormat;
    g.ScreenshotOutputFolder = s.ScreenshotOutputFolder;
    g.ScreenshotTimerPeriod = s.ScreenshotTimerPeriod;
    g.PreviewDC = s.PreviewDC;
    g.PreviewInterval = s.PreviewInterval;
    g.PreviewRect = s.PreviewRect;
    // The fitted size comes from the caller's argument, not from the PreviewWidth and
    // PreviewHeight in the settings.
    g.PreviewWidth = preview.width;
    g.PreviewHeight = preview.height;
    return g;
}

FrameSize RequestedOutputSize(const CaptureGeometry& g) noexcept {
    if (!g.MatchOutputSizeToSourceSizeKey) return {g.OutputWidth, g.OutputHeight};
    // The crop size takes precedence over the capture size, but neither matters unless the output
    // is to match the source.
    if (g.CropRectEnabled) return {g.CropRectWidth, g.CropRectHeight};
    return {g.CaptureWidth, g.CaptureHeight};
}

DefaultRects DefaultCaptureRects(int32_t width, int32_t height) noexcept {
    DefaultRects rects;
    // On 1920x1080 this starts at 640, 300. A screen smaller than 640x480 gives negative offsets,
    // as the size is fixed.
    rects.capture = {width / 2 - 320, height / 2 - 240, 640, 480};
    rects.crop = {0, 0, 640, 480};
    return rects;
}

DefaultRects DefaultCaptureRectsOn(const ScreenArea& monitor) noexcept {
    DefaultRects rects = DefaultCaptureRects(monitor.width, monitor.height);
    rects.capture.left += monitor.left;
    rects.capture.top += monitor.top;
    return rects;
}

DefaultFollow FollowDefaultCaptureRect(const ScreenArea& capture,
                                       const std::optional<ScreenArea>& defaultCapture,
                                       const ScreenArea& primary) noexcept {
    // The test compares values, so a rectangle set by hand to exactly the default still follows.
    // Once the default is dropped, later calls keep returning the capture unchanged.
    if (!defaultCapture || capture != *defaultCapture) return {capture, std::nullopt};
    const ScreenArea now = DefaultCaptureRectsOn(primary).capture;
    return {now, now};
}

}  // namespace lumaren
