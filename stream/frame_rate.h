// The frame rate: its default, the rates the pin can pace, and the frame
// period of a rate.
#pragma once

#include <windows.h>
#include <strmif.h>

namespace lumaren {

// 23.976 in single precision (bit pattern 0x41BFCED9).
inline constexpr float kDefaultFps = 23.976f;

// The highest frame rate the pin paces, reports and accepts.
inline constexpr float kMaxFrameRate = 120.0f;

// A frame rate the pin can pace: at most kMaxFrameRate and at least one
// frame in 1000 s (trunc(fps * 1000) >= 1).
bool IsUsableFrameRate(float fps) noexcept;

// 10,000,000,000 / trunc(fps x 1000) in 100-ns units; for a rate that
// cannot pace a stream, the period of the default rate.
REFERENCE_TIME FrameDuration(float fps) noexcept;

// The rate of a frame period, to a thousandth of a frame per second; 0 for
// a period that is not positive.
float FrameRateOfPeriod(REFERENCE_TIME period) noexcept;

}  // namespace lumaren
