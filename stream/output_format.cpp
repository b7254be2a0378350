/*
 * Builds the media types the pin holds and offers, checks those proposed to it, and derives
 * screenshot formats and buffer sizes. Building starts by allocating the format block; FillHeader
 * then writes the common header fields, and the sample size is copied from that header, so the two
 * agree. Offered types take their bit count, compression, masks and colour table from a subtype
 * row, and the check finds the row by the type's GUID.
 */
#include "stream/output_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "pixels/frame_palette.h"
#include "stream/output_subtypes.h"

namespace lumaren {

namespace {

constexpr ULONG kVideoInfoSize = sizeof(VIDEOINFO);  // header plus masks or 256 colours

void FillHeader(BITMAPINFOHEADER& h, int32_t width, int32_t height, int bitCount, DWORD compression,
                std::optional<uint32_t> frameBytes) noexcept {
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = compression;
    // A size that FrameBytes rejects is stored as 0, which SampleBytes later treats as not filled
    // in.
    h.biSizeImage = frameBytes.value_or(0);
    h.biClrImportant = 0;
}

}  // namespace

bool IsRepresentableFrame(int64_t width, int64_t height) noexcept {
    // One test at 32 bits, the largest bit count in the subtype table, stands for the smaller
    // depths; zero and negative sizes fail first.
    return width > 0 && height > 0 && FrameBytes(width, height, 32).has_value();
}

DWORD CurrentBitRate(int32_t width, int32_t height, float fps) noexcept {
    // The product is widened to 64 bits first: 16384 x 16384 x 24 is 6442450944, more than 32 bits
    // hold.
    const float bits = static_cast<float>(static_cast<int64_t>(width) * height * 24) * fps;
    // Written as a negation so that NaN also gives 0.
    if (!(bits > 0.0f)) return 0;
    // The constant rounds to 2^32 as a float, so whatever passes converts within range. 1920 x
    // 1080 gives 1492992000 at 30 fps, while 120 fps would be 5971968000 and saturates.
    if (bits >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<DWORD>(bits);
}

HRESULT BuildCurrentMediaType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount,
                              float fps) noexcept {
    // The block is reused when it already has the size of a VIDEOINFOHEADER.
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) return E_OUTOFMEMORY;
    FillHeader(info->bmiHeader, width, height, bitCount, BI_RGB, FrameBytes(width, height, bitCount));
    info->dwBitRate = CurrentBitRate(width, height, fps);
    info->dwBitErrorRate = 0;
    info->AvgTimePerFrame = FrameDuration(fps);
    type.majortype = MEDIATYPE_Video;
    // GetBitmapSubtype works from the header, so this must follow FillHeader.
    type.subtype = dshow::GetBitmapSubtype(info->bmiHeader);
    type.formattype = FORMAT_VideoInfo;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = info->bmiHeader.biSizeImage;
    // With no computable frame size the samples are declared as not of fixed size.
    type.bFixedSizeSamples = info->bmiHeader.biSizeImage != 0;
    return S_OK;
}

HRESULT BuildVideoType(const OutputSubtype& subtype, int32_t width, int32_t height,
                       REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept {
    if (!type) return E_POINTER;
    auto* info = reinterpret_cast<VIDEOINFO*>(type->AllocFormatBuffer(kVideoInfoSize));
    if (!info) return E_OUTOFMEMORY;
    BITMAPINFOHEADER& h = info->bmiHeader;
    FillHeader(h, width, height, subtype.bitCount, subtype.compression,
               subtype.frameBytes(width, height, subtype.bitCount));
    h.biClrUsed = subtype.colourTableSize;
    // Masks and colour table share one union in VIDEOINFO; a row has one or the other, so neither
    // overwrites the other.
    if (subtype.compression == BI_BITFIELDS)
        for (size_t i = 0; i < subtype.masks.size(); ++i) info->dwBitMasks[i] = subtype.masks[i];
    // The pin's own colours, so that an 8-bit connection shows the picture.
    if (subtype.colourTableSize == kPaletteColours)
        std::memcpy(info->bmiColors, FramePalette(), sizeof(RGBQUAD) * kPaletteColours);
    info->AvgTimePerFrame = frameDuration;
    info->dwBitRate = 0;
    type->majortype = MEDIATYPE_Video;
    type->subtype = subtype.subtype;
    type->formattype = FORMAT_VideoInfo;
    type->bTemporalCompression = FALSE;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = h.biSizeImage;
    return S_OK;
}

HRESULT BuildOfferedMediaType(int position, int32_t width, int32_t height,
                              REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept {
    if (!type) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    const OutputSubtype* subtype = OfferedSubtype(position, width, height);
    // This is a success code, so a caller testing only SUCCEEDED would take the untouched type for
    // a filled one.
    if (!subtype) return VFW_S_NO_MORE_ITEMS;
    return BuildVideoType(*subtype, width, height, frameDuration, type);
}

HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& type, int32_t width, int32_t height,
                             const OutputSubtype* only) noexcept {
    if (type.majortype != MEDIATYPE_Video) return E_INVALIDARG;
    if (!type.bFixedSizeSamples) return E_INVALIDARG;
    const OutputSubtype* subtype = FindOutputSubtype(type.subtype);
    // Rows are compared by address, so `only` must point into the table that FindOutputSubtype
    // searches.
    if (!subtype || (only && subtype != only)) return E_INVALIDARG;
    // The header is read at the start of the block, so the block must hold it.
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth != width || h.biHeight != height || h.biHeight <= 0) return E_INVALIDARG;
    if (only && h.biBitCount != only->bitCount) return E_INVALIDARG;
    if (!FitsSteps(*subtype, width, height)) return E_INVALIDARG;
    return S_OK;
}

FrameFormat FrameFormatOf(const FrameLayout& layout) {
    FrameFormat format;
    const OutputSubtype* row = OutputSubtypeOf(layout.format);
    if (!row) return format;
    BITMAPINFOHEADER& h = format.header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = layout.width;
    h.biHeight = layout.height;
    h.biPlanes = 1;
    h.biBitCount = row->bitCount;
    h.biCompression = row->compression;
    h.biSizeImage = static_cast<DWORD>(layout.bytes);
    if (row->compression == BI_BITFIELDS)
        for (size_t i = 0; i < row->masks.size(); ++i) format.masks[i] = row->masks[i];
    if (row->colourTableSize == kPaletteColours)
        std::memcpy(format.palette, FramePalette(), sizeof(RGBQUAD) * kPaletteColours);
    return format;
}

uint32_t SampleBytes(const BITMAPINFOHEADER& header) noexcept {
    if (header.biSizeImage != 0) return header.biSizeImage;
    return FrameBytes(header.biWidth, header.biHeight, header.biBitCount).value_or(0);
}

uint32_t SampleBufferBytes(const AM_MEDIA_TYPE& type) noexcept {
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return 0;
    const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    // Widening before the negation keeps the lowest 32-bit height, which has no positive
    // counterpart, from overflowing.
    const int64_t rows = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    const std::optional<FrameLayout> layout = LayoutOf(PixelFormatOfType(type), header.biWidth, rows);
    const uint32_t whole = layout ? static_cast<uint32_t>(layout->bytes) : 0;
    // A type may state a biSizeImage smaller than its frame; the larger value wins. Without a
    // layout, the header's own size stands alone.
    return std::max(SampleBytes(header), whole);
}

}  // namespace lumaren
