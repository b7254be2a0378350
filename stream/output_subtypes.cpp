#include "stream/output_subtypes.h"

#include "stream/output_format.h"

namespace lumaren {

namespace {

constexpr std::array<DWORD, 3> kNoMasks{0, 0, 0};

// The bytes of a frame of a layout that the bit count does not describe.
template <PixelFormat F>
std::optional<uint32_t> LayoutBytes(int64_t width, int64_t height, int) noexcept {
    const std::optional<FrameLayout> layout = LayoutOf(F, width, height);
    if (!layout) return std::nullopt;
    return static_cast<uint32_t>(layout->bytes);
}

const OutputSubtype kOutputSubtypes[] = {
    {PixelFormat::Rgb24, MEDIASUBTYPE_RGB24, 24, BI_RGB, kNoMasks, 0, FrameBytes, 1, 1},
    {PixelFormat::Rgb565, MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0, FrameBytes, 1, 1},
    {PixelFormat::Rgb555, MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, 0, FrameBytes, 1, 1},
    {PixelFormat::Rgb8, MEDIASUBTYPE_RGB8, 8, BI_RGB, kNoMasks, 256, FrameBytes, 1, 1},
    // For renderers that take only 32-bit frames.
    {PixelFormat::Rgb32, MEDIASUBTYPE_RGB32, 32, BI_RGB, kNoMasks, 0, FrameBytes, 1, 1},
    // What video chat programs, browsers and encoders prefer.
    {PixelFormat::Yuy2, MEDIASUBTYPE_YUY2, 16, kFourCcYuy2, kNoMasks, 0,
     LayoutBytes<PixelFormat::Yuy2>, 2, 1},
    {PixelFormat::Nv12, MEDIASUBTYPE_NV12, 12, kFourCcNv12, kNoMasks, 0,
     LayoutBytes<PixelFormat::Nv12>, 2, 2},
    {PixelFormat::I420, MEDIASUBTYPE_I420, 12, kFourCcI420, kNoMasks, 0,
     LayoutBytes<PixelFormat::I420>, 2, 2},
};

}  // namespace

std::span<const OutputSubtype> OutputSubtypes() noexcept { return kOutputSubtypes; }

const OutputSubtype* FindOutputSubtype(const GUID& subtype) noexcept {
    for (const OutputSubtype& row : kOutputSubtypes)
        if (row.subtype == subtype) return &row;
    return nullptr;
}

const OutputSubtype* OutputSubtypeOf(PixelFormat format) noexcept {
    for (const OutputSubtype& row : kOutputSubtypes)
        if (row.format == format) return &row;
    return nullptr;
}

bool FitsSteps(const OutputSubtype& subtype, int64_t width, int64_t height) noexcept {
    return width % subtype.widthStep == 0 && height % subtype.heightStep == 0;
}

const OutputSubtype* OfferedSubtype(int position, int64_t width, int64_t height) noexcept {
    if (position < 0) return nullptr;
    if (position == 0) return &kOutputSubtypes[0];
    int left = position - 1;
    for (const OutputSubtype& row : kOutputSubtypes)
        if (FitsSteps(row, width, height) && left-- == 0) return &row;
    return nullptr;
}

}  // namespace lumaren
