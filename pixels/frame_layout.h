// The pixel formats the pin delivers and where each one's planes lie in a
// sample: plain arithmetic over sizes, shared by the converter, the media
// types and the screenshot writers.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace lumaren {

// Not among mingw-w64's subtype GUIDs: FOURCC 'I420' on the media subtype base.
inline constexpr GUID MEDIASUBTYPE_I420 = {0x30323449, 0x0000, 0x0010,
                                           {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The YUV formats' biCompression.
inline constexpr DWORD kFourCcYuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
inline constexpr DWORD kFourCcNv12 = MAKEFOURCC('N', 'V', '1', '2');
inline constexpr DWORD kFourCcI420 = MAKEFOURCC('I', '4', '2', '0');

enum class PixelFormat { None, Rgb8, Rgb555, Rgb565, Rgb24, Rgb32, Yuy2, Nv12, I420 };

// One plane of a frame: where it starts in the sample, the bytes from one
// row to the next, the bytes of a row that hold pixels, and its rows.
struct PlaneLayout {
    size_t offset = 0;
    size_t stride = 0;
    size_t rowBytes = 0;
    int32_t rows = 0;
    bool operator==(const PlaneLayout&) const = default;
};

// A frame of one format and size. RGB frames are bottom-up DIBs (rows padded
// to 4 bytes); YUV frames are top-down with tightly packed rows, chroma of
// odd sizes rounded up (the last column or row has chroma of its own).
struct FrameLayout {
    PixelFormat format = PixelFormat::None;
    int32_t width = 0;
    int32_t height = 0;
    int planeCount = 0;
    PlaneLayout planes[3] = {};
    size_t bytes = 0;

    bool BottomUp() const noexcept;
    bool operator==(const FrameLayout&) const = default;
};

// Bytes per row of a bottom-up DIB of width pixels, padded to a multiple of 4.
int64_t DibStride(int64_t width, int bitCount) noexcept;
// stride x |height|, or nothing when the size has no area or does not fit
// the 32 bits of biSizeImage.
std::optional<uint32_t> FrameBytes(int64_t width, int64_t height, int bitCount) noexcept;

// The layout of a width x height frame, or nothing when the size has no
// area or the frame would not fit the 32 bits of biSizeImage.
std::optional<FrameLayout> LayoutOf(PixelFormat format, int64_t width, int64_t height) noexcept;

bool IsYuv(PixelFormat format) noexcept;

// The bits per pixel a format has in a bitmap header (12 for NV12 and I420).
int BitCountOf(PixelFormat format) noexcept;

// The format a bitmap header describes: a YUV FOURCC, or RGB by bit count,
// 16 bits being 565 only with BI_BITFIELDS and 565's green mask.
PixelFormat PixelFormatOfHeader(const BITMAPINFOHEADER& header, const DWORD* masks) noexcept;
// The format of a video type: YUV by its subtype, RGB by its header (as GDI
// would read the header, so a type's bit count decides its depth).
PixelFormat PixelFormatOfType(const AM_MEDIA_TYPE& type) noexcept;

}  // namespace lumaren
