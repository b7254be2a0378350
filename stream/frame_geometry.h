// The per-frame placement arithmetic of the frame composer.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "filter/capture_geometry.h"

namespace lumaren {

// Top-left corner of a width x height area centred on the pointer and kept
// inside the virtual screen.
POINT FollowMouseOrigin(POINT cursor, int32_t width, int32_t height,
                        const ScreenArea& virtualScreen) noexcept;

// ((output - picture) / 2) in each direction, truncated toward zero.
POINT CenteredOffset(int32_t outputWidth, int32_t outputHeight, int32_t width,
                     int32_t height) noexcept;

// Where the scaled picture lands when the aspect ratio is kept: scale
// s = min(ow / sw, oh / sh) in single precision.
struct StretchTarget {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const StretchTarget&) const = default;
};
StretchTarget FitKeepingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth,
                               int32_t outputHeight) noexcept;

// The part of a window that is copied: its size, capped by a crop of
// positive size when cropping is on.
struct CopySize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const CopySize&) const = default;
};
CopySize WindowCopySize(int32_t windowWidth, int32_t windowHeight, bool cropOn, int32_t cropWidth,
                        int32_t cropHeight) noexcept;

// The preview picture's top-left corner, centred in the preview rectangle.
POINT PreviewOrigin(const RECT& previewRect, int32_t previewWidth, int32_t previewHeight) noexcept;

// Whether the area can be copied from the screen at once: it lies within one
// monitor, or the monitors are not known. Otherwise only its parts on
// monitors are copied and the rest is black.
bool OnOneMonitor(const ScreenArea& area, const std::vector<ScreenArea>& monitors) noexcept;

// Whether the frame counter selects this frame for the preview; an interval
// below 1 previews every frame.
bool IsPreviewFrame(int32_t deliveredFrames, int32_t interval) noexcept;

}  // namespace lumaren
