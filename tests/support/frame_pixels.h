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
