// Reading pixels of bottom-up RGB frames as tests receive them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace testing_support {

// The colour at (x, y), counted from the top-left corner, of a bottom-up
// frame of the given size and depth (24 or 32 bits).
inline COLORREF FramePixel(const std::vector<BYTE>& frame, int width, int height, int bits, int x, int y) {
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t at = static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * (bits / 8);
    if (at + 2 >= frame.size()) return 0xFFFFFFFF;
    return RGB(frame[at + 2], frame[at + 1], frame[at]);
}

// Whether two colours differ by at most tolerance in every channel.
inline bool Near(COLORREF a, COLORREF b, int tolerance = 2) {
    auto close = [&](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
           close(GetBValue(a), GetBValue(b));
}

}  // namespace testing_support

namespace testing_support {

// Y, Cb and Cr of a colour by BT.601 in limited range (Y 16..235, chroma
// 16..240), from the defining formulas.
struct Yuv {
    int y = 0;
    int u = 0;
    int v = 0;
};
inline Yuv Bt601(COLORREF c) {
    const double r = GetRValue(c) / 255.0, g = GetGValue(c) / 255.0, b = GetBValue(c) / 255.0;
    const auto round = [](double x) { return static_cast<int>(x + 0.5); };
    return {round(16 + 65.481 * r + 128.553 * g + 24.966 * b), round(128 - 37.797 * r - 74.203 * g + 112.0 * b),
            round(128 + 112.0 * r - 93.786 * g - 18.214 * b)};
}

// Whether each of Y, U and V is within tolerance of the other's.
inline bool Near(const Yuv& a, const Yuv& b, int tolerance = 2) {
    auto close = [&](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
    return close(a.y, b.y) && close(a.u, b.u) && close(a.v, b.v);
}

enum class YuvLayout { Yuy2, Nv12, I420 };

// The samples of the pixel at (x, y) of a top-down YUV frame, read as hosts
// read these layouts: YUY2 packs Y0 U Y1 V for each pair of pixels; NV12 is
// a Y plane followed by one plane of U V pairs; I420 a Y plane, then a U
// and a V plane. Rows are tight, chroma of odd sizes rounded up. Y -1 when
// the point lies outside the frame's bytes.
inline Yuv FrameYuv(const std::vector<BYTE>& frame, YuvLayout layout, int width, int height, int x, int y) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t px = static_cast<size_t>(x), py = static_cast<size_t>(y);
    size_t luma = 0, u = 0, v = 0;
    switch (layout) {
    case YuvLayout::Yuy2: {
        const size_t pair = py * cw * 4 + (px / 2) * 4;
        luma = pair + (px % 2) * 2;
        u = pair + 1;
        v = pair + 3;
        break;
    }
    case YuvLayout::Nv12:
        luma = py * w + px;
        u = w * h + (py / 2) * cw * 2 + (px / 2) * 2;
        v = u + 1;
        break;
    case YuvLayout::I420:
        luma = py * w + px;
        u = w * h + (py / 2) * cw + px / 2;
        v = w * h + cw * ch + (py / 2) * cw + px / 2;
        break;
    }
    if (luma >= frame.size() || u >= frame.size() || v >= frame.size()) return {-1, -1, -1};
    return {frame[luma], frame[u], frame[v]};
}

// Bytes of a whole frame of the layout.
inline size_t YuvFrameBytes(YuvLayout layout, int width, int height) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    return layout == YuvLayout::Yuy2 ? cw * 4 * h : w * h + 2 * cw * ch;
}

}  // namespace testing_support
