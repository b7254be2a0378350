// What the pin needs from the settings, computed after every change: the
// rectangle of the desktop to copy, the window to copy from, and a copy of
// every setting that affects a frame.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "display/display_layout.h"
#include "display/screen_area.h"
#include "filter/filter_settings.h"

namespace lumaren {

class OverlayList;

struct CaptureGeometry {
    int32_t Source = EntireScreen;
    float FPS = kDefaultFps;
    bool FollowMouse = false;
    bool PrintWindowContents = false;
    int32_t CaptureLeft = 0;
    int32_t CaptureTop = 0;
    int32_t CaptureWidth = 0;
    int32_t CaptureHeight = 0;
    int32_t CropRectLeft = 0;
    int32_t CropRectTop = 0;
    int32_t CropRectWidth = 0;
    int32_t CropRectHeight = 0;
    bool CropRectEnabled = false;
    int32_t OutputWidth = 0;
    int32_t OutputHeight = 0;
    HWND TargetWindow = nullptr;
    bool MatchOutputSizeToSourceSizeKey = false;
    bool CaptureMouseCursor = false;
    bool AnimateMouseButtons = false;
    bool AnimateMouseClicks = false;
    COLORREF MouseCursorLeftClickAnimationColor = 0;
    COLORREF MouseCursorRightClickAnimationColor = 0;
    int32_t MouseAnimationDuration = 0;
    int32_t MouseSpotRadius = 0;
    bool ShowMouseHotSpot = false;
    COLORREF MouseHotSpotColor = 0;
    bool KeepAspectRatio = false;
    bool CaptureTransparentControls = false;
    std::wstring CaptionText;
    int32_t FrameWindowMode = FrameWindowOff;
    int32_t FrameWindowBorderWidth = 0;
    COLORREF FrameWindowColor = 0;
    MaskRequest MaskRect{};
    COLORREF MaskColor = 0;
    int32_t ScreenshotSavingMode = 0;
    int32_t ScreenshotImageFormat = 0;
    std::wstring ScreenshotOutputFolder;
    int32_t ScreenshotTimerPeriod = 0;
    HDC PreviewDC = nullptr;
    int32_t PreviewInterval = 0;
    RECT PreviewRect{0, 0, 0, 0};
    int32_t PreviewWidth = 0;
    int32_t PreviewHeight = 0;
    OverlayList* Overlays = nullptr;
    // The monitors and the virtual screen when the record was made.
    DisplayLayout Layout;

    ScreenArea CaptureArea() const noexcept { return {CaptureLeft, CaptureTop, CaptureWidth, CaptureHeight}; }
};

struct PreviewSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const PreviewSize&) const = default;
};

// The output picture fitted into the preview rectangle, keeping its aspect.
// An output without area fits as nothing.
PreviewSize FitPreview(const RECT& previewRect, int32_t outputWidth, int32_t outputHeight) noexcept;

// The record for the current settings. virtualScreen is the desktop's
// bounding rectangle; window and windowRect are the window found for the
// window modes (null when none was found or the mode has none).
CaptureGeometry BuildCaptureGeometry(const FilterSettings& settings, const ScreenArea& virtualScreen,
                                     HWND window, const RECT* windowRect,
                                     const PreviewSize& preview);

// The size of the delivered picture that the record asks for.
struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const FrameSize&) const = default;
};
FrameSize RequestedOutputSize(const CaptureGeometry& geometry) noexcept;

// The capture and crop rectangles of a new filter on a virtual screen of
// the given size.
struct DefaultRects {
    ScreenArea capture;
    ScreenArea crop;
};
DefaultRects DefaultCaptureRects(int32_t virtualScreenWidth, int32_t virtualScreenHeight) noexcept;
// The same rectangles centred on the given monitor.
DefaultRects DefaultCaptureRectsOn(const ScreenArea& monitor) noexcept;

// A capture rectangle that is still the default made for the layout before
// (nothing has set it since) moves to the default of the layout now; one
// that was set stays, and no longer follows.
struct DefaultFollow {
    ScreenArea capture;
    std::optional<ScreenArea> defaultCapture;  // the default in force, if any
    bool operator==(const DefaultFollow&) const = default;
};
DefaultFollow FollowDefaultCaptureRect(const ScreenArea& capture,
                                       const std::optional<ScreenArea>& defaultCapture,
                                       const ScreenArea& primary) noexcept;

}  // namespace lumaren
