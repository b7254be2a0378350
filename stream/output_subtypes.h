// The subtypes the pin delivers, one row each, in the order it offers them:
// what the media type and the bitmap header say, and how big a frame is.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace lumaren {

struct OutputSubtype {
    GUID subtype;
    WORD bitCount;               // biBitCount
    DWORD compression;           // biCompression
    std::array<DWORD, 3> masks;  // red, green, blue after the header, with BI_BITFIELDS
    DWORD colourTableSize;       // biClrUsed: colour table entries after the header
    // The bytes of one frame, or nothing when a frame of that size cannot be
    // delivered; given the row's bit count.
    std::optional<uint32_t> (*frameBytes)(int64_t width, int64_t height, int bitCount) noexcept;
    int32_t widthStep;           // the width is a multiple of it
    int32_t heightStep;          // and the height of this
};

// Every subtype, in the order offered.
std::span<const OutputSubtype> OutputSubtypes() noexcept;
// The row of a subtype; null for one the pin does not deliver.
const OutputSubtype* FindOutputSubtype(const GUID& subtype) noexcept;
// The row GetMediaType offers at a position: the first row at 0 and again
// at 1 (offered twice, as it always was), then every further row; null
// past the last.
const OutputSubtype* OfferedSubtype(int position) noexcept;

}  // namespace lumaren
