// Every configurable value of the filter, with its initial value.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "decorations/decoration_modes.h"
#include "resources/version.h"
#include "stream/frame_rate.h"

namespace lumaren {

// The numbers are fixed because hosts pass them as plain LONGs through an unchecked setter.
// BuildCaptureGeometry treats a number outside this list like Region.
enum CaptureAreaSource : int32_t {
    Region = 0,
    Window = 1,
    AroundMouse = 2,
    EntireScreen = 3,
    WindowScreenArea = 4,
};

// A mask request: all four -1 clears every mask rectangle; a width and a
// height above 0 add the rectangle; anything else changes nothing.
struct MaskRequest {
    // The initial values form neither a clear nor an add request, so fresh settings leave the
    // masks alone.
    int32_t left = -1;
    int32_t top = -1;
    int32_t width = 0;
    int32_t height = 0;

    bool IsClear() const noexcept { return left == -1 && top == -1 && width == -1 && height == -1; }
    // Only the size is checked; a negative left or top is valid, as on a monitor left of the
    // primary one.
    bool IsAdd() const noexcept { return width > 0 && height > 0; }
    bool operator==(const MaskRequest&) const = default;
};

// The getters and Update store this before doing their work, so it also serves as the initial
// LastErrorText.
inline constexpr wchar_t kNoErrorText[] = L"No error.";
inline constexpr wchar_t kPointerErrorText[] =
    L"Pointer provided as parameter to a function is invalid.";
inline constexpr wchar_t kVersionText[] = LUMAREN_VERSION_WIDE_TEXT;
inline constexpr wchar_t kFilterName[] = L"Lumaren Screen Capturing Filter";
// The trailing backslash matters: the registry code builds a value's path by appending the name
// directly to the key path.
inline constexpr wchar_t kDefaultRegistryKeyPath[] = L"Software\\Lumaren\\Screen Capturing Filter\\";

// Blanked areas are black until a host picks another colour.
inline constexpr COLORREF kDefaultMaskColor = RGB(0, 0, 0);

// The control methods read and change this under the settings lock. AllOrNothing copies the whole
// struct before a change and moves it back if the change throws, so a new field must be copyable
// and is then rolled back without further code. The window and device context handles are plain
// values that the struct does not release.
struct FilterSettings {
    std::wstring CaptionText;
    std::wstring LastErrorText = kNoErrorText;
    HWND WindowHandleToCapture = nullptr;
    std::wstring WindowToCapture;
    std::wstring WindowClassToCapture;
    // An int32_t rather than the enum, so it can hold whatever number a host sends. Inside this
    // struct the field name hides the enum of the same name.
    int32_t CaptureAreaSource = EntireScreen;
    int32_t CaptureRectLeft = 0;
    int32_t CaptureRectTop = 0;
    int32_t CaptureRectWidth = 640;
    int32_t CaptureRectHeight = 480;
    int32_t CropRectLeft = 0;
    int32_t CropRectTop = 0;
    int32_t CropRectWidth = 640;
    int32_t CropRectHeight = 480;
    bool CropRectEnabled = false;
    float FPS = kDefaultFps;
    bool MatchOutputSizeToSourceSizeKey = false;
    bool AutoLoadSettingsFromRegistry = false;
    bool CaptureMouseCursor = true;
    bool AnimateMouseButtons = false;
    bool AnimateMouseClicks = true;
    bool ShowMouseHotSpot = true;
    bool KeepAspectRatio = true;
    bool CaptureTransparentControls = false;
    int32_t OutputWidth = 640;
    int32_t OutputHeight = 480;
    // A COLORREF is laid out as 0x00BBGGRR, so this is blue, the right-click default green, the
    // hot spot yellow and the frame red.
    COLORREF MouseCursorLeftClickAnimationColor = 0x00FF0000;
    COLORREF MouseCursorRightClickAnimationColor = 0x0000FF00;
    COLORREF MouseHotSpotColor = 0x0000FFFF;
    int32_t MouseAnimationDuration = 1000;
    int32_t MouseSpotRadius = 60;
    int32_t FrameWindowMode = FrameWindowOff;
    int32_t FrameWindowBorderWidth = 3;
    COLORREF FrameWindowColor = 0x000000FF;
    MaskRequest MaskRect{};
    COLORREF MaskColor = kDefaultMaskColor;
    int32_t SourceWidth = 0;
    int32_t SourceHeight = 0;
    int32_t ScreenshotSavingMode = ScreenshotsOff;
    int32_t ScreenshotImageFormat = ScreenshotFormatPng;
    std::wstring ScreenshotOutputFolder;
    int32_t ScreenshotTimerPeriod = 5000;
    HDC PreviewDC = nullptr;
    int32_t PreviewInterval = 30;
    RECT PreviewRect{0, 0, 0, 0};
    int32_t PreviewWidth = 0;
    int32_t PreviewHeight = 0;
};

}  // namespace lumaren
