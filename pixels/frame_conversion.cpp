#include "pixels/frame_conversion.h"

#include <algorithm>
#include <new>

#include <libyuv.h>

#include "pixels/frame_palette.h"

namespace lumaren {

namespace {

// Rows of 4:2:2 chroma made at a time on the way to YUY2: libyuv's direct
// ARGB to YUY2 conversion is several times slower than these two steps, and
// the strip stays in the cache.
constexpr int32_t kYuy2StripRows = 16;

// Grows a work buffer kept between frames to at least bytes; false when the
// memory cannot be had (the frame is then not made, nothing is thrown).
bool Reserve(std::vector<uint8_t>& buffer, size_t bytes) noexcept {
    if (buffer.size() >= bytes) return true;
    try {
        buffer.resize(bytes);
        return true;
    } catch (...) {
        return false;
    }
}

bool Matches(const ArgbPicture& picture, const FrameLayout& layout) noexcept {
    return picture.pixels && picture.width == layout.width && picture.height == layout.height &&
           layout.format != PixelFormat::None;
}

int Stride(const FrameLayout& layout, int plane) noexcept { return static_cast<int>(layout.planes[plane].stride); }

bool ToYuy2(const ArgbPicture& s, const FrameLayout& layout, uint8_t* frame, std::vector<uint8_t>& scratch) {
    const int32_t chromaWidth = (s.width + 1) / 2;
    const size_t lumaBytes = static_cast<size_t>(s.width) * kYuy2StripRows;
    const size_t chromaBytes = static_cast<size_t>(chromaWidth) * kYuy2StripRows;
    if (!Reserve(scratch, lumaBytes + 2 * chromaBytes)) return false;
    uint8_t* y = scratch.data();
    uint8_t* u = y + lumaBytes;
    uint8_t* v = u + chromaBytes;
    for (int32_t row = 0; row < s.height; row += kYuy2StripRows) {
        const int32_t rows = std::min(kYuy2StripRows, s.height - row);
        libyuv::ARGBToI422(s.pixels + static_cast<ptrdiff_t>(row) * s.stride, s.stride, y, s.width, u, chromaWidth,
                           v, chromaWidth, s.width, rows);
        libyuv::I422ToYUY2(y, s.width, u, chromaWidth, v, chromaWidth,
                           frame + static_cast<size_t>(row) * layout.planes[0].stride, Stride(layout, 0), s.width,
                           rows);
    }
    return true;
}

void ToPaletteIndexes(const ArgbPicture& s, const FrameLayout& layout, uint8_t* frame) {
    // Bottom-up: the picture's top row is the frame's last.
    for (int32_t row = 0; row < s.height; ++row)
        ArgbRowToPaletteIndexes(s.pixels + static_cast<ptrdiff_t>(row) * s.stride,
                                frame + static_cast<size_t>(s.height - 1 - row) * layout.planes[0].stride, s.width);
}

void FromPaletteIndexes(const FrameLayout& layout, const uint8_t* frame, const RGBQUAD* palette,
                        const ArgbPicture& t) {
    for (int32_t row = 0; row < t.height; ++row) {
        const uint8_t* indexes = frame + static_cast<size_t>(t.height - 1 - row) * layout.planes[0].stride;
        uint8_t* out = t.pixels + static_cast<ptrdiff_t>(row) * t.stride;
        for (int32_t x = 0; x < t.width; ++x, out += 4) {
            const RGBQUAD& c = palette[indexes[x]];
            out[0] = c.rgbBlue;
            out[1] = c.rgbGreen;
            out[2] = c.rgbRed;
            out[3] = 255;
        }
    }
}

}  // namespace

ArgbPicture ArgbPicture::Part(int32_t x, int32_t y, int32_t partWidth, int32_t partHeight) const noexcept {
    return {pixels + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4, stride, partWidth,
            partHeight};
}

void ScalePicture(const ArgbPicture& source, const ArgbPicture& target, std::vector<uint8_t>& scratch) {
    if (!source.pixels || !target.pixels || source.width <= 0 || source.height <= 0 || target.width <= 0 ||
        target.height <= 0)
        return;
    // libyuv's 32-bit scaler takes kFilterBox but has no box of its own: it
    // falls back to bilinear, and at odd whole factors (3x) to single
    // samples, which loses most of a picture of text. Its halving is a true
    // 2 x 2 box, so the picture is halved in each direction where it stays
    // at least as large as the target, and the rest (less than 2x) is
    // bilinear.
    const auto halved = [&](const ArgbPicture& p) {
        return ArgbPicture{nullptr, 0, p.width >= 2 * target.width ? p.width / 2 : p.width,
                           p.height >= 2 * target.height ? p.height / 2 : p.height};
    };
    const auto bytes = [](const ArgbPicture& p) { return static_cast<size_t>(p.width) * p.height * 4; };
    // Two buffers in turn, each at least as large as any halving it holds.
    const ArgbPicture once = halved(source);
    const ArgbPicture twice = halved(once);
    const size_t first = bytes(once);
    ArgbPicture from = source;
    if (!Reserve(scratch, first + bytes(twice))) {
        // Without memory for the halvings, one step of libyuv's own filter.
        libyuv::ARGBScale(from.pixels, from.stride, from.width, from.height, target.pixels, target.stride,
                          target.width, target.height, libyuv::kFilterBox);
        return;
    }

    for (int turn = 0;; turn ^= 1) {
        ArgbPicture half = halved(from);
        if (half.width == from.width && half.height == from.height) break;
        half.pixels = scratch.data() + (turn ? first : 0);
        half.stride = half.width * 4;
        libyuv::ARGBScale(from.pixels, from.stride, from.width, from.height, half.pixels, half.stride, half.width,
                          half.height, libyuv::kFilterBox);
        from = half;
    }
    const bool enlarging = target.width > from.width || target.height > from.height;
    libyuv::ARGBScale(from.pixels, from.stride, from.width, from.height, target.pixels, target.stride,
                      target.width, target.height, enlarging ? libyuv::kFilterBilinear : libyuv::kFilterBox);
}

void FillPicture(const ArgbPicture& target, int32_t x, int32_t y, int32_t width, int32_t height,
                 uint32_t colour) {
    if (!target.pixels || width <= 0 || height <= 0) return;
    libyuv::ARGBRect(target.pixels, target.stride, x, y, width, height, colour);
}

bool ConvertToFrame(const ArgbPicture& s, const FrameLayout& layout, uint8_t* frame, size_t frameBytes,
                    std::vector<uint8_t>& scratch) {
    if (!Matches(s, layout) || !frame || frameBytes < layout.bytes) return false;
    const int32_t w = s.width;
    const int32_t h = s.height;
    uint8_t* p0 = frame + layout.planes[0].offset;
    uint8_t* p1 = frame + layout.planes[1].offset;
    uint8_t* p2 = frame + layout.planes[2].offset;
    // A negative height has libyuv read the picture from its last row, so
    // the bottom-up RGB frames start with the picture's bottom row.
    switch (layout.format) {
    case PixelFormat::Rgb32: libyuv::ARGBCopy(s.pixels, s.stride, p0, Stride(layout, 0), w, -h); break;
    case PixelFormat::Rgb24: libyuv::ARGBToRGB24(s.pixels, s.stride, p0, Stride(layout, 0), w, -h); break;
    case PixelFormat::Rgb565: libyuv::ARGBToRGB565(s.pixels, s.stride, p0, Stride(layout, 0), w, -h); break;
    case PixelFormat::Rgb555: libyuv::ARGBToARGB1555(s.pixels, s.stride, p0, Stride(layout, 0), w, -h); break;
    case PixelFormat::Rgb8: ToPaletteIndexes(s, layout, frame); break;
    case PixelFormat::Yuy2: return ToYuy2(s, layout, frame, scratch);
    case PixelFormat::Nv12:
        libyuv::ARGBToNV12(s.pixels, s.stride, p0, Stride(layout, 0), p1, Stride(layout, 1), w, h);
        break;
    case PixelFormat::I420:
        libyuv::ARGBToI420(s.pixels, s.stride, p0, Stride(layout, 0), p1, Stride(layout, 1), p2, Stride(layout, 2),
                           w, h);
        break;
    case PixelFormat::None: return false;
    }
    return true;
}

bool ConvertFromFrame(const FrameLayout& layout, const uint8_t* frame, size_t frameBytes, const RGBQUAD* palette,
                      const ArgbPicture& t) {
    if (!Matches(t, layout) || !frame || frameBytes < layout.bytes) return false;
    const int32_t w = t.width;
    const int32_t h = t.height;
    const uint8_t* p0 = frame + layout.planes[0].offset;
    const uint8_t* p1 = frame + layout.planes[1].offset;
    const uint8_t* p2 = frame + layout.planes[2].offset;
    switch (layout.format) {
    case PixelFormat::Rgb32: libyuv::ARGBCopy(p0, Stride(layout, 0), t.pixels, t.stride, w, -h); break;
    case PixelFormat::Rgb24: libyuv::RGB24ToARGB(p0, Stride(layout, 0), t.pixels, t.stride, w, -h); break;
    case PixelFormat::Rgb565: libyuv::RGB565ToARGB(p0, Stride(layout, 0), t.pixels, t.stride, w, -h); break;
    case PixelFormat::Rgb555: libyuv::ARGB1555ToARGB(p0, Stride(layout, 0), t.pixels, t.stride, w, -h); break;
    case PixelFormat::Rgb8:
        if (!palette) return false;
        FromPaletteIndexes(layout, frame, palette, t);
        break;
    case PixelFormat::Yuy2: libyuv::YUY2ToARGB(p0, Stride(layout, 0), t.pixels, t.stride, w, h); break;
    case PixelFormat::Nv12:
        libyuv::NV12ToARGB(p0, Stride(layout, 0), p1, Stride(layout, 1), t.pixels, t.stride, w, h);
        break;
    case PixelFormat::I420:
        libyuv::I420ToARGB(p0, Stride(layout, 0), p1, Stride(layout, 1), p2, Stride(layout, 2), t.pixels, t.stride,
                           w, h);
        break;
    case PixelFormat::None: return false;
    }
    return true;
}

}  // namespace lumaren
