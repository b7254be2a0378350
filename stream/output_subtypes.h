// The subtypes the pin delivers, one row each, in the order it offers them:
// what the media type and the bitmap header say, and how big a frame is.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "pixels/frame_layout.h"

namespace lumaren {

struct OutputSubtype {
    PixelFormat format;          // what the pin writes for it
    GUID subtype;
    WORD bitCount;               // biBitCount
    DWORD compression;           // biCompression
    std::array<DWORD, 3> masks;  // red, green, blue after the header, with BI_BITFIELDS
    DWORD colourTableSize;       // biClrUsed: colour table entries after the header
    // The bytes of one frame, or nothing when a frame of that size cannot be
    // delivered; given the row's bit count.
    std::optional<uint32_t> (*frameBytes)(int64_t width, int64_t height, int bitCount) noexcept;
    // The width is a multiple of widthStep and the height of heightStep:
    // YUV's chroma (YUY2 pairs of pixels, NV12 and I420 2 x 2 blocks), so
    // that hosts never meet half a chroma sample.
    int32_t widthStep;
    int32_t heightStep;
};

// Whether a size is a multiple of the row's steps.
bool FitsSteps(const OutputSubtype& subtype, int64_t width, int64_t height) noexcept;

// Every subtype, in the order offered.
std::span<const OutputSubtype> OutputSubtypes() noexcept;
// The row of a subtype; null for one the pin does not deliver.
const OutputSubtype* FindOutputSubtype(const GUID& subtype) noexcept;
// The row of a format the pin writes; null for None.
const OutputSubtype* OutputSubtypeOf(PixelFormat format) noexcept;
// The row GetMediaType offers at a position for a frame size: the first row
// at 0 and again at 1 (offered twice, as it always was), then every further
// row whose steps the size fits; null past the last.
const OutputSubtype* OfferedSubtype(int position, int64_t width, int64_t height) noexcept;

}  // namespace lumaren
