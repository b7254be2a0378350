#include "stream/output_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "filter/stored_settings.h"
#include "stream/frame_palette.h"

namespace lumaren {

namespace {

constexpr ULONG kVideoInfoSize = sizeof(VIDEOINFO);  // header plus masks or 256 colours

int32_t Saturated32(int64_t value) noexcept {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void FillHeader(BITMAPINFOHEADER& h, int32_t width, int32_t height, int bitCount,
                DWORD compression) noexcept {
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bitCount);
    h.biCompression = compression;
    h.biSizeImage = FrameBytes(width, height, bitCount).value_or(0);
    h.biClrImportant = 0;
}

}  // namespace

int64_t DibStride(int64_t width, int bitCount) noexcept {
    return ((static_cast<int64_t>(bitCount) * width + 31) / 32) * 4;
}

std::optional<uint32_t> FrameBytes(int64_t width, int64_t height, int bitCount) noexcept {
    if (width <= 0 || height == 0 || bitCount <= 0) return std::nullopt;
    if (width > std::numeric_limits<int32_t>::max()) return std::nullopt;
    const int64_t rows = height < 0 ? -height : height;
    const int64_t stride = DibStride(width, bitCount);
    if (rows > std::numeric_limits<uint32_t>::max() / stride) return std::nullopt;
    return static_cast<uint32_t>(stride * rows);
}

bool IsRepresentableFrame(int64_t width, int64_t height) noexcept {
    return width > 0 && height > 0 && FrameBytes(width, height, 32).has_value();
}

REFERENCE_TIME FrameDuration(float fps) noexcept {
    if (!IsUsableFrameRate(fps)) fps = kDefaultFps;
    const auto thousandfold = static_cast<int64_t>(std::trunc(static_cast<double>(fps) * 1000.0));
    return 10000000000LL / thousandfold;
}

DWORD CurrentBitRate(int32_t width, int32_t height, float fps) noexcept {
    const float bits = static_cast<float>(static_cast<int64_t>(width) * height * 24) * fps;
    if (!(bits > 0.0f)) return 0;
    if (bits >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<DWORD>(bits);
}

HRESULT BuildCurrentMediaType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount,
                              float fps) noexcept {
    // The block is reused when it already has the size of a VIDEOINFOHEADER.
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) return E_OUTOFMEMORY;
    FillHeader(info->bmiHeader, width, height, bitCount, BI_RGB);
    info->dwBitRate = CurrentBitRate(width, height, fps);
    info->dwBitErrorRate = 0;
    info->AvgTimePerFrame = FrameDuration(fps);
    type.majortype = MEDIATYPE_Video;
    type.subtype = dshow::GetBitmapSubtype(info->bmiHeader);
    type.formattype = FORMAT_VideoInfo;
    type.bTemporalCompression = FALSE;
    type.lSampleSize = info->bmiHeader.biSizeImage;
    type.bFixedSizeSamples = info->bmiHeader.biSizeImage != 0;
    return S_OK;
}

HRESULT BuildVideoType(PixelFormat format, int32_t width, int32_t height, REFERENCE_TIME frameDuration,
                       dshow::CMediaType* type) noexcept {
    if (!type) return E_POINTER;
    const std::optional<FrameLayout> layout = LayoutOf(format, width, height);
    auto* info = reinterpret_cast<VIDEOINFO*>(type->AllocFormatBuffer(kVideoInfoSize));
    if (!info) return E_OUTOFMEMORY;
    FillHeader(info->bmiHeader, width, height, BitCountOf(format), CompressionOf(format));
    info->bmiHeader.biSizeImage = layout ? static_cast<DWORD>(layout->bytes) : 0;
    if (format == PixelFormat::Rgb565) {
        info->dwBitMasks[0] = 0xF800;
        info->dwBitMasks[1] = 0x07E0;
        info->dwBitMasks[2] = 0x001F;
    } else if (format == PixelFormat::Rgb555) {
        info->dwBitMasks[0] = 0x7C00;
        info->dwBitMasks[1] = 0x03E0;
        info->dwBitMasks[2] = 0x001F;
    } else if (format == PixelFormat::Rgb8) {
        // The pin's own colours, so that an 8-bit connection shows the picture.
        info->bmiHeader.biClrUsed = kPaletteColours;
        std::memcpy(info->bmiColors, FramePalette(), sizeof(RGBQUAD) * kPaletteColours);
    }
    info->AvgTimePerFrame = frameDuration;
    info->dwBitRate = 0;
    type->majortype = MEDIATYPE_Video;
    type->formattype = FORMAT_VideoInfo;
    type->bTemporalCompression = FALSE;
    type->subtype = SubtypeOf(format);
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = info->bmiHeader.biSizeImage;
    return S_OK;
}

std::optional<PixelFormat> OfferedFormatAt(int position, int32_t width, int32_t height) noexcept {
    if (position < 0) return std::nullopt;
    for (const PixelFormat format : kOfferedFormats)
        if (FitsSteps(format, width, height) && position-- == 0) return format;
    return std::nullopt;
}

HRESULT BuildOfferedMediaType(int position, int32_t width, int32_t height,
                              REFERENCE_TIME frameDuration, dshow::CMediaType* type) noexcept {
    if (!type) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    const std::optional<PixelFormat> format = OfferedFormatAt(position, width, height);
    if (!format) return VFW_S_NO_MORE_ITEMS;
    return BuildVideoType(*format, width, height, frameDuration, type);
}

HRESULT CheckOutputMediaType(const AM_MEDIA_TYPE& type, int32_t width, int32_t height) noexcept {
    if (type.majortype != MEDIATYPE_Video) return E_INVALIDARG;
    if (!type.bFixedSizeSamples) return E_INVALIDARG;
    const GUID& s = type.subtype;
    if (s != MEDIASUBTYPE_RGB8 && s != MEDIASUBTYPE_RGB565 && s != MEDIASUBTYPE_RGB555 &&
        s != MEDIASUBTYPE_RGB24 && s != MEDIASUBTYPE_RGB32 && s != MEDIASUBTYPE_YUY2 && s != MEDIASUBTYPE_NV12 &&
        s != MEDIASUBTYPE_I420)
        return E_INVALIDARG;
    // The header is read at the start of the block, so the block must hold it.
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return E_INVALIDARG;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biWidth != width || h.biHeight != height || h.biHeight <= 0) return E_INVALIDARG;
    if (IsYuv(PixelFormatOfType(type)) && !FitsSteps(PixelFormatOfType(type), width, height)) return E_INVALIDARG;
    return S_OK;
}

uint32_t SampleBytes(const BITMAPINFOHEADER& header) noexcept {
    if (header.biSizeImage != 0) return header.biSizeImage;
    return FrameBytes(header.biWidth, header.biHeight, header.biBitCount).value_or(0);
}

uint32_t SampleBufferBytes(const AM_MEDIA_TYPE& type) noexcept {
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return 0;
    const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    const int64_t rows = header.biHeight < 0 ? -int64_t{header.biHeight} : header.biHeight;
    const std::optional<FrameLayout> layout = LayoutOf(PixelFormatOfType(type), header.biWidth, rows);
    const uint32_t whole = layout ? static_cast<uint32_t>(layout->bytes) : 0;
    return std::max(SampleBytes(header), whole);
}

VIDEO_STREAM_CONFIG_CAPS StreamCaps(int32_t width, int32_t height) noexcept {
    VIDEO_STREAM_CONFIG_CAPS caps{};
    caps.guid = FORMAT_VideoInfo;
    caps.VideoStandard = 0;
    caps.InputSize = {width, height};
    caps.MinCroppingSize = {width, height};
    caps.MaxCroppingSize = {width, height};
    caps.CropGranularityX = width;
    caps.CropGranularityY = height;
    caps.CropAlignX = 0;
    caps.CropAlignY = 0;
    caps.MinOutputSize = {width, height};
    caps.MaxOutputSize = {width, height};
    caps.OutputGranularityX = 0;
    caps.OutputGranularityY = 0;
    caps.MinFrameInterval = 200000;
    caps.MaxFrameInterval = 50000000;
    const int64_t pixels = static_cast<int64_t>(width) * height;
    caps.MinBitsPerSecond = Saturated32(pixels * 24 / 5);
    caps.MaxBitsPerSecond = Saturated32(pixels * 1200);
    return caps;
}

void ToStreamCapsType(dshow::CMediaType& type, int32_t width, int32_t height, int bitCount) noexcept {
    // Exactly a VIDEOINFOHEADER, keeping the current AvgTimePerFrame and dwBitRate.
    VIDEOINFOHEADER kept{};
    if (const VIDEOINFOHEADER* info = type.VideoInfo()) kept = *info;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) return;
    info->AvgTimePerFrame = kept.AvgTimePerFrame;
    info->dwBitRate = kept.dwBitRate;
    info->dwBitErrorRate = kept.dwBitErrorRate;
    FillHeader(info->bmiHeader, width, height, bitCount, BI_RGB);
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB32;
    type.formattype = FORMAT_VideoInfo;
    type.bTemporalCompression = FALSE;
    type.bFixedSizeSamples = TRUE;
    type.lSampleSize = info->bmiHeader.biSizeImage;
}

}  // namespace lumaren
