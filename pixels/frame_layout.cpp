/*
 * Works out how many bytes a frame takes and where its planes lie, and maps Windows format
 * descriptions to PixelFormat. LayoutOf picks strides and row counts per format, then lays the
 * planes end to end, with DibStride and BitCountOf supplying the RGB figures. PixelFormatOfType
 * settles YUV by subtype and passes the rest to PixelFormatOfHeader. The functions keep no state,
 * so they can be called in any order.
 */
#include "pixels/frame_layout.h"

#include <limits>

namespace lumaren {

int64_t DibStride(int64_t width, int bitCount) noexcept {
    // Rounds the row's bits up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4
    // words, 16 bytes.
    return ((static_cast<int64_t>(bitCount) * width + 31) / 32) * 4;
}

std::optional<uint32_t> FrameBytes(int64_t width, int64_t height, int bitCount) noexcept {
    if (width <= 0 || height == 0 || bitCount <= 0) return std::nullopt;
    // With the width held to 31 bits, the 64-bit product in DibStride cannot overflow.
    if (width > std::numeric_limits<int32_t>::max()) return std::nullopt;
    // A negative height marks a top-down DIB, which takes just as many bytes.
    const int64_t rows = height < 0 ? -height : height;
    const int64_t stride = DibStride(width, bitCount);
    // Dividing the limit avoids a product that could overflow. The stride is at least 4 here,
    // since width and bit count are positive.
    if (rows > std::numeric_limits<uint32_t>::max() / stride) return std::nullopt;
    return static_cast<uint32_t>(stride * rows);
}

bool FrameLayout::BottomUp() const noexcept { return !IsYuv(format); }

bool IsYuv(PixelFormat format) noexcept {
    return format == PixelFormat::Yuy2 || format == PixelFormat::Nv12 || format == PixelFormat::I420;
}

std::optional<FrameLayout> LayoutOf(PixelFormat format, int64_t width, int64_t height) noexcept {
    // None must stop here: the default case below would give it 0 bits and an empty plane.
    if (format == PixelFormat::None || width <= 0 || height <= 0) return std::nullopt;
    if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    // Rounding up gives an odd last column or row its own chroma sample: 5 x 3 pixels have 3 x 2.
    const uint64_t chromaWidth = (w + 1) / 2;
    const uint64_t chromaRows = (h + 1) / 2;

    struct Plane {
        uint64_t stride, rowBytes, rows;
    } planes[3] = {};
    int count = 1;
    switch (format) {
    case PixelFormat::Yuy2:
        // Two pixels in four bytes: an odd width ends with a pair of its own.
        planes[0] = {chromaWidth * 4, chromaWidth * 4, h};
        break;
    case PixelFormat::Nv12:
        planes[0] = {w, w, h};
        planes[1] = {chromaWidth * 2, chromaWidth * 2, chromaRows};
        count = 2;
        break;
    case PixelFormat::I420:
        planes[0] = {w, w, h};
        planes[1] = {chromaWidth, chromaWidth, chromaRows};
        planes[2] = planes[1];
        count = 3;
        break;
    default: {
        // rowBytes leaves out the DIB padding: 5 pixels of Rgb24 have a stride of 16 but 15 bytes
        // of pixels.
        const uint64_t bits = static_cast<uint64_t>(BitCountOf(format));
        planes[0] = {static_cast<uint64_t>(DibStride(width, BitCountOf(format))), (bits * w + 7) / 8, h};
        break;
    }
    }

    // Planes beyond count keep offset 0, so ConvertToFrame and ConvertFromFrame can form all three
    // plane pointers for any format.
    FrameLayout layout;
    layout.format = format;
    layout.width = static_cast<int32_t>(width);
    layout.height = static_cast<int32_t>(height);
    layout.planeCount = count;
    uint64_t offset = 0;
    // For I420 at 5 x 3 the planes are 15, 6 and 6 bytes, at offsets 0, 15 and 21, 27 in all.
    for (int i = 0; i < count; ++i) {
        const uint64_t size = planes[i].stride * planes[i].rows;
        // Compares with the room left; offset never passes the 32-bit limit, so the subtraction
        // cannot wrap.
        if (size > std::numeric_limits<uint32_t>::max() - offset) return std::nullopt;
        layout.planes[i] = {static_cast<size_t>(offset), static_cast<size_t>(planes[i].stride),
                            static_cast<size_t>(planes[i].rowBytes), static_cast<int32_t>(planes[i].rows)};
        offset += size;
    }
    layout.bytes = static_cast<size_t>(offset);
    return layout;
}

int BitCountOf(PixelFormat format) noexcept {
    switch (format) {
    case PixelFormat::Rgb8: return 8;
    case PixelFormat::Rgb555:
    case PixelFormat::Rgb565:
    case PixelFormat::Yuy2: return 16;
    case PixelFormat::Rgb24: return 24;
    case PixelFormat::Rgb32: return 32;
    case PixelFormat::Nv12:
    case PixelFormat::I420: return 12;
    case PixelFormat::None: break;
    }
    // FrameBytes refuses a bit count of 0, so None gets no size there.
    return 0;
}

PixelFormat PixelFormatOfHeader(const BITMAPINFOHEADER& header, const DWORD* masks) noexcept {
    switch (header.biCompression) {
    case kFourCcYuy2: return PixelFormat::Yuy2;
    case kFourCcNv12: return PixelFormat::Nv12;
    case kFourCcI420: return PixelFormat::I420;
    case BI_RGB:
    case BI_BITFIELDS: break;
    default: return PixelFormat::None;
    }
    switch (header.biBitCount) {
    case 8: return PixelFormat::Rgb8;
    case 16:
        // The green mask alone tells the two apart, 0x07E0 being six bits wide. Without masks, or
        // with BI_RGB, 16 bits are read as 555.
        return header.biCompression == BI_BITFIELDS && masks && masks[1] == 0x07E0 ? PixelFormat::Rgb565
                                                                                   : PixelFormat::Rgb555;
    case 24: return PixelFormat::Rgb24;
    case 32: return PixelFormat::Rgb32;
    default: return PixelFormat::None;
    }
}

PixelFormat PixelFormatOfType(const AM_MEDIA_TYPE& type) noexcept {
    if (type.subtype == MEDIASUBTYPE_YUY2) return PixelFormat::Yuy2;
    if (type.subtype == MEDIASUBTYPE_NV12) return PixelFormat::Nv12;
    if (type.subtype == MEDIASUBTYPE_I420) return PixelFormat::I420;
    // The format block must hold a whole VIDEOINFOHEADER before it is read as one.
    if (!type.pbFormat || type.cbFormat < sizeof(VIDEOINFOHEADER)) return PixelFormat::None;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    // A copy, so that changing biCompression below leaves the caller's media type alone.
    BITMAPINFOHEADER header = info->bmiHeader;
    const DWORD* masks = nullptr;
    // The three colour masks follow the header directly, and are pointed to only if the block is
    // long enough to hold them.
    if (type.cbFormat >= sizeof(VIDEOINFOHEADER) + 3 * sizeof(DWORD))
        masks = reinterpret_cast<const DWORD*>(type.pbFormat + sizeof(VIDEOINFOHEADER));
    // An RGB type read as RGB, whatever FOURCC its header might carry.
    if (header.biCompression != BI_BITFIELDS) header.biCompression = BI_RGB;
    return PixelFormatOfHeader(header, masks);
}

}  // namespace lumaren
