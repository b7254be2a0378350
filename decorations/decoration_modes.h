// The values of the settings that choose what a decoration does.
#pragma once

#include <cstdint>

namespace lumaren {

enum ScreenshotSavingMode : int32_t {
    ScreenshotsOff = 0,
    ScreenshotOnMouseClick = 1,
    ScreenshotOnTimer = 2,
};

enum ScreenshotImageFormat : int32_t {
    ScreenshotFormatPng = 0,
    ScreenshotFormatBmp = 1,
};

// No frame window; a solid frame; dashes three times as long as the frame
// is thick; and, for this and every value above, dashes as long as it is
// thick.
enum FrameWindowMode : int32_t {
    FrameWindowOff = 0,
    FrameWindowSolid = 1,
    FrameWindowLongDashes = 2,
    FrameWindowShortDashes = 3,
};

}  // namespace lumaren
