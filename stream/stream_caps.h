// What a host chooses from with IAMStreamConfig: the capability entries it
// reads, and the check of the format it sets.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <array>
#include <cstdint>
#include <optional>

#include "filter/capture_geometry.h"
#include "stream/output_subtypes.h"

namespace lumaren {

// The largest width and height a host can set.
inline constexpr int32_t kMaxOutputDimension = 16384;
// One frame in 5 s: the longest frame period a host can set.
inline constexpr REFERENCE_TIME kLongestFrameInterval = 50000000;
// The period of the highest rate (kMaxFrameRate), the shortest one a host can set.
REFERENCE_TIME ShortestFrameInterval() noexcept;

// Whether a host can set a frame of this size in this subtype: within
// one step .. kMaxOutputDimension, a multiple of the subtype's steps, and
// deliverable.
bool AcceptsFrameSize(const OutputSubtype& subtype, int64_t width, int64_t height) noexcept;

// One entry of GetStreamCaps: a subtype at a frame size.
struct StreamCapability {
    const OutputSubtype* subtype = nullptr;
    FrameSize size;
    bool operator==(const StreamCapability&) const = default;
};

// The sizes listed for a subtype: the current output size first, then the
// common sizes and the virtual screen's, smallest first; each once and each
// one the subtype accepts.
struct CapabilitySizes {
    std::array<FrameSize, 13> sizes{};
    size_t count = 0;
};
CapabilitySizes CapabilitySizesFor(const OutputSubtype& subtype, FrameSize current,
                                   FrameSize virtualScreen) noexcept;

// The entries subtype by subtype, in the order offered.
size_t CapabilityCount(FrameSize current, FrameSize virtualScreen) noexcept;
std::optional<StreamCapability> CapabilityAt(size_t index, FrameSize current,
                                             FrameSize virtualScreen) noexcept;

// The record of an entry: its size as the input, any size the subtype
// accepts as the output, frame periods from the highest rate to one in 5 s.
VIDEO_STREAM_CONFIG_CAPS CapabilityRecord(const StreamCapability& entry) noexcept;

// A format a host set: a frame period of 0 keeps the current rate.
struct HostFormat {
    const OutputSubtype* subtype = nullptr;
    FrameSize size;
    REFERENCE_TIME frameDuration = 0;
};
struct HostFormatCheck {
    HRESULT result = S_OK;
    HostFormat format;
};
// S_OK with the format for a type inside the capabilities (its sample and
// image sizes need not be filled in); E_POINTER without a format block,
// E_INVALIDARG for a short one; VFW_E_INVALIDMEDIATYPE for any other type.
HostFormatCheck CheckHostFormat(const AM_MEDIA_TYPE& type) noexcept;

// The format the pin holds for a host: its subtype, and its exact frame
// period while the filter's rate is still the one it set.
struct HeldFormat {
    const OutputSubtype* subtype = nullptr;
    float fps = 0.0f;
    REFERENCE_TIME frameDuration = 0;
};
// The pin's frame period at a rate.
REFERENCE_TIME PinFrameDuration(float fps, const std::optional<HeldFormat>& held) noexcept;

}  // namespace lumaren
