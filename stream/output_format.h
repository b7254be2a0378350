// The arithmetic of the pin's video formats: strides and frame sizes, the
// frame period, and the media types offered, held and reported.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <optional>

#include "directshow/media_type.h"

namespace lumaren {

struct OutputSubtype;

// Bytes per row of a bottom-up DIB, padded to a multiple of 4.
int64_t DibStride(int64_t width, int bitCount) noexcept;
// stride x |height|, or nothing when the size has no area or does not fit
// the 32 bits of biSizeImage.
std::optional<uint32_t> FrameBytes(int64_t width, int64_t height, int bitCount) noexcept;
// Whether a frame of this size can be delivered at every depth the pin offers.
bool IsRepresentableFrame(int64_t width, int64_t height) noexcept;

// 10,000,000,000 / trunc(fps x 1000) in 100-ns units; for a rate that
// cannot pace a stream, the period of the default rate.
REFERENCE_TIME FrameDuration(float fps) noexcept;

// The rate of a frame period, to a thousandth of a frame per second; 0 for
// a period that is not positive.
float FrameRateOfPeriod(REFERENCE_TIME period) noexcept;

// trunc(float(w x h x 24) x fps), saturated to 32 bits.
DWORD CurrentBitRate(int32_t width, int32_t height, float fps) noexcept;

// The current media type: RGB at the screen's depth and the output size.
HRESULT BuildCurrentMediaType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount,
                              float fps) noexcept;

// A type of the subtype at this size and frame period, in a VIDEOINFO block
// (room for the colour masks or a 256-entry colour table).
HRESULT BuildVideoType(const OutputSubtype& subtype, int32_t width, int32_t height,
                       REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept;

// The type offered at a position (OfferedSubtype): positions 0 and 1 RGB24,
// 2 RGB565, 3 RGB555, 4 RGB8 with an empty colour table, 5 RGB32.
// VFW_S_NO_MORE_ITEMS past the last, E_INVALIDARG below 0.
HRESULT BuildOfferedMediaType(int position, int32_t width, int32_t height,
                              REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept;

// S_OK for a fixed-size, bottom-up type of a delivered subtype at exactly
// the output size; with `only`, of that subtype and its bit count alone.
HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& type, int32_t width, int32_t height,
                             const OutputSubtype* only = nullptr) noexcept;

// The buffer size a type asks for: biSizeImage, or the frame's size when the
// header leaves it 0 (allowed for BI_RGB).
uint32_t SampleBytes(const BITMAPINFOHEADER& header) noexcept;

}  // namespace lumaren
