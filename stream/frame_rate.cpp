/*
 * Converts between frames per second and frame periods in 100-ns units, working in whole
 * thousandths of a frame.
 */
#include "stream/frame_rate.h"

#include <cmath>
#include <cstdint>

namespace lumaren {

bool IsUsableFrameRate(float fps) noexcept {
    const double thousandfold = static_cast<double>(fps) * 1000.0;
    if (!std::isfinite(thousandfold)) return false;
    return std::trunc(thousandfold) >= 1.0 && fps <= kMaxFrameRate;
}

REFERENCE_TIME FrameDuration(float fps) noexcept {
    if (!IsUsableFrameRate(fps)) fps = kDefaultFps;
    // The float 23.976f lies just under 23.976, so the default truncates to 23975 and its period
    // is 417101.
    const auto thousandfold = static_cast<int64_t>(std::trunc(static_cast<double>(fps) * 1000.0));
    return 10000000000LL / thousandfold;
}

float FrameRateOfPeriod(REFERENCE_TIME period) noexcept {
    if (period <= 0) return 0.0f;
    return static_cast<float>(std::round(1e10 / static_cast<double>(period)) / 1000.0);
}

}  // namespace lumaren
