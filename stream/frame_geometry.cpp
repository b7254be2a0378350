/*
 * Placement arithmetic for composing frames: where a capture starts, how large it is and where it
 * lands on the output. The functions keep no state and make no system calls, so the results depend
 * on the arguments alone.
 */
#include "stream/frame_geometry.h"

#include <algorithm>
#include <cmath>

namespace lumaren {

POINT FollowMouseOrigin(POINT cursor, int32_t width, int32_t height,
                        const ScreenArea& vs) noexcept {
    // With a virtual screen from -1920 to 1920 and a width of 640, a cursor at 1900 gives 1580,
    // which the right edge pulls back to 1280.
    POINT origin{cursor.x - width / 2, cursor.y - height / 2};
    if (origin.x < vs.left)
        origin.x = vs.left;
    else if (origin.x + width > vs.left + vs.width)
        origin.x = vs.left + vs.width - width;
    if (origin.y < vs.top)
        origin.y = vs.top;
    else if (origin.y + height > vs.top + vs.height)
        origin.y = vs.top + vs.height - height;
    return origin;
}

POINT CenteredOffset(int32_t outputWidth, int32_t outputHeight, int32_t width,
                     int32_t height) noexcept {
    // Negative when the picture is larger than the output: 800 into 640 gives -80, cutting 80
    // pixels from each side.
    return {(outputWidth - width) / 2, (outputHeight - height) / 2};
}

StretchTarget FitKeepingAspect(int32_t sw, int32_t sh, int32_t ow, int32_t oh) noexcept {
    if (sw <= 0 || sh <= 0) return {0, 0, 0, 0};
    // The smaller ratio makes both sides fit: 1920x1080 into 640x480 gives 640x360 at y 60.
    const float s = std::min(static_cast<float>(ow) / static_cast<float>(sw),
                             static_cast<float>(oh) / static_cast<float>(sh));
    StretchTarget t;
    // Truncation can reach zero for very thin sources, which ScaleCapture answers with a black
    // frame.
    t.width = static_cast<int32_t>(static_cast<float>(sw) * s);
    t.height = static_cast<int32_t>(static_cast<float>(sh) * s);
    t.x = (ow - t.width) / 2;
    t.y = (oh - t.height) / 2;
    return t;
}

CopySize WindowCopySize(int32_t windowWidth, int32_t windowHeight, bool cropOn, int32_t cropWidth,
                        int32_t cropHeight) noexcept {
    CopySize size{windowWidth, windowHeight};
    if (cropOn && cropWidth > 0 && cropHeight > 0) {
        size.width = std::min(cropWidth, windowWidth);
        size.height = std::min(cropHeight, windowHeight);
    }
    return size;
}

POINT PreviewOrigin(const RECT& r, int32_t previewWidth, int32_t previewHeight) noexcept {
    return {r.left + (r.right - r.left - previewWidth) / 2,
            r.top + (r.bottom - r.top - previewHeight) / 2};
}

bool OnOneMonitor(const ScreenArea& area, const std::vector<ScreenArea>& monitors) noexcept {
    // With no monitors listed, CopyFromScreen thus copies in one piece instead of leaving black.
    if (monitors.empty()) return true;
    for (const ScreenArea& monitor : monitors)
        if (Contains(monitor, area)) return true;
    return false;
}

bool IsPreviewFrame(int32_t deliveredFrames, int32_t interval) noexcept {
    // Also keeps the remainder below from dividing by zero. An interval of 3 picks counts 0, 3, 6.
    if (interval < 1) return true;
    return deliveredFrames % interval == 0;
}

}  // namespace lumaren
