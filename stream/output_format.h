// The arithmetic of the pin's video formats: strides and frame sizes, the
// frame period, and the media types offered, held and reported.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <iterator>
#include <optional>

#include "directshow/media_type.h"
#include "stream/frame_layout.h"

namespace lumaren {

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

// trunc(float(w x h x 24) x fps), saturated to 32 bits.
DWORD CurrentBitRate(int32_t width, int32_t height, float fps) noexcept;

// The current media type: RGB at the screen's depth and the output size.
HRESULT BuildCurrentMediaType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount,
                              float fps) noexcept;

// The formats the pin offers while connecting, by position: RGB24 twice,
// RGB565, RGB555, RGB8, then YUY2, NV12 and I420.
inline constexpr PixelFormat kOfferedFormats[] = {
    PixelFormat::Rgb24, PixelFormat::Rgb24, PixelFormat::Rgb565, PixelFormat::Rgb555,
    PixelFormat::Rgb8,  PixelFormat::Yuy2,  PixelFormat::Nv12,   PixelFormat::I420,
};
inline constexpr int kOfferedFormatCount = static_cast<int>(std::size(kOfferedFormats));

// A fixed-size video type of one format and size in a VIDEOINFO block (the
// colour masks of 16-bit RGB, the palette of RGB8), no bit rate.
HRESULT BuildVideoType(PixelFormat format, int32_t width, int32_t height, REFERENCE_TIME frameDuration,
                       dshow::CMediaType* type) noexcept;

// The format offered at a position for a frame size: kOfferedFormats
// without the formats whose steps the size does not fit; nothing past them.
std::optional<PixelFormat> OfferedFormatAt(int position, int32_t width, int32_t height) noexcept;

// The type of OfferedFormatAt(position); VFW_S_NO_MORE_ITEMS past the
// offers, E_INVALIDARG below 0.
HRESULT BuildOfferedMediaType(int position, int32_t width, int32_t height,
                              REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept;

// S_OK for a fixed-size video type of a format the pin delivers (RGB
// bottom-up) at exactly the output size, a size that fits the format's steps.
HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& type, int32_t width, int32_t height) noexcept;

// The buffer size a type asks for: biSizeImage, or the frame's size when the
// header leaves it 0 (allowed for BI_RGB).
uint32_t SampleBytes(const BITMAPINFOHEADER& header) noexcept;
// The buffer a sample of the type needs: what the type asks for, and never
// less than a whole frame of the format the pin writes for it.
uint32_t SampleBufferBytes(const AM_MEDIA_TYPE& type) noexcept;

// IAMStreamConfig's capability record for the output size.
VIDEO_STREAM_CONFIG_CAPS StreamCaps(int32_t width, int32_t height) noexcept;

// Turns a copy of the current type into the type GetStreamCaps reports.
void ToStreamCapsType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount) noexcept;

}  // namespace lumaren
