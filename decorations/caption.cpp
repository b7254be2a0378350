/*
 * Places a text near the bottom-right corner of a frame and draws it there, filling in its
 * placeholders for each frame's stream time. Apply must run first: it stores the text, the
 * placeholder flag and the rectangle that Draw relies on.
 */
#include "decorations/caption.h"

#include <algorithm>

namespace lumaren {

RECT PlaceCaptionRect(SIZE extent, int32_t width, int32_t height) noexcept {
    // A text of 200 x 16 on a 640 x 480 frame gets a margin of 8 and lies from (432, 456) to (632,
    // 472).
    const LONG margin = std::min<LONG>(extent.cy / 2, 10);
    RECT r;
    r.left = std::max<LONG>(0, width - extent.cx - margin);
    r.top = std::max<LONG>(0, height - extent.cy - margin);
    r.right = std::min<LONG>(r.left + extent.cx, width);
    r.bottom = std::min<LONG>(r.top + extent.cy, height);
    return r;
}

void Caption::Apply(const std::wstring& text, int32_t width, int32_t height, HDC surface) {
    text_ = text;
    hasPlaceholders_ = text_.size() >= kShortestPlaceholder && template_.Parse(text_);
    // An empty text is measured as one space, so the rectangle still has a line's height.
    std::wstring measured = text_.empty() ? std::wstring(L" ") : text_;
    // Stream time 0 forces a rebuild and leaves the next frame to rebuild again.
    if (hasPlaceholders_) template_.Expand(measured, 0);
    SIZE extent{0, 0};
    GetTextExtentPoint32W(surface, measured.c_str(), static_cast<int>(measured.size()), &extent);
    rect_ = PlaceCaptionRect(extent, width, height);
}

void Caption::Draw(HDC surface, REFERENCE_TIME streamTime) {
    if (hasPlaceholders_) {
        // Expanding a copy keeps the placeholders in text_ for the next frame.
        std::wstring copy = text_;
        template_.Expand(copy, streamTime);
    }
    if (text_.empty()) return;
    std::wstring shown = hasPlaceholders_ ? template_.LastText() : text_;
    const COLORREF previous = SetTextColor(surface, RGB(255, 0, 0));
    RECT rect = rect_;
    DrawTextW(surface, shown.data(), static_cast<int>(shown.size()), &rect, DT_VCENTER);
    SetTextColor(surface, previous);
}

}  // namespace lumaren
