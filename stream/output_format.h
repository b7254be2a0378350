// The arithmetic of the pin's video formats: the frame sizes it delivers,
// the media types offered, held and reported, and the format screenshots
// of its frames have.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <optional>

#include "decorations/screenshot_files.h"
#include "directshow/media_type.h"
#include "pixels/frame_layout.h"
#include "stream/frame_rate.h"

namespace lumaren {

struct OutputSubtype;

// Whether a frame of this size can be delivered at every depth the pin offers.
bool IsRepresentableFrame(int64_t width, int64_t height) noexcept;

// trunc(float(w x h x 24) x fps), saturated to 32 bits.
DWORD CurrentBitRate(int32_t width, int32_t height, float fps) noexcept;

// The current media type: RGB at the screen's depth and the output size.
HRESULT BuildCurrentMediaType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount,
                              float fps) noexcept;

// A type of the subtype at this size and frame period, in a VIDEOINFO block
// (room for the colour masks or a 256-entry colour table).
HRESULT BuildVideoType(const OutputSubtype& subtype, int32_t width, int32_t height,
                       REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept;

// The type offered at a position for the size (OfferedSubtype): positions 0
// and 1 RGB24, 2 RGB565, 3 RGB555, 4 RGB8 with the pin's colour table, 5
// RGB32, then YUY2, NV12 and I420 where the size fits their steps.
// VFW_S_NO_MORE_ITEMS past the last, E_INVALIDARG below 0.
HRESULT BuildOfferedMediaType(int position, int32_t width, int32_t height,
                              REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept;

// S_OK for a fixed-size, bottom-up type of a delivered subtype at exactly
// the output size, a size that fits the subtype's steps; with `only`, of
// that subtype and its bit count alone.
HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& type, int32_t width, int32_t height,
                             const OutputSubtype* only = nullptr) noexcept;

// The format of frames of this layout, for their screenshots (an 8-bit one
// with the pin's palette).
FrameFormat FrameFormatOf(const FrameLayout& layout);

// The buffer size a type asks for: biSizeImage, or the frame's size when the
// header leaves it 0 (allowed for BI_RGB).
uint32_t SampleBytes(const BITMAPINFOHEADER& header) noexcept;
// The buffer a sample of the type needs: what the type asks for, and never
// less than a whole frame of the format the pin writes for it.
uint32_t SampleBufferBytes(const AM_MEDIA_TYPE& type) noexcept;

}  // namespace lumaren
