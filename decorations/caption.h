// The red caption in the bottom-right corner of every output frame.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <string>

#include "decorations/text_template.h"

namespace lumaren {

// Where a text of the given extent sits: m = min(cy / 2, 10) pixels from the
// right and bottom edges, never past the frame.
RECT PlaceCaptionRect(SIZE extent, int32_t width, int32_t height) noexcept;

class Caption {
public:
    // Takes the text, analyses its placeholders and places it on a frame of
    // width x height, measured in the surface's current font.
    void Apply(const std::wstring& text, int32_t width, int32_t height, HDC surface);
    void Draw(HDC surface, REFERENCE_TIME streamTime);

    const RECT& Rect() const noexcept { return rect_; }
    const std::wstring& Text() const noexcept { return text_; }
    bool HasPlaceholders() const noexcept { return hasPlaceholders_; }

private:
    std::wstring text_;
    TextTemplate template_;
    bool hasPlaceholders_ = false;
    RECT rect_{0, 0, 0, 0};
};

}  // namespace lumaren
