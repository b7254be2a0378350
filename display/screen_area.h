// A rectangle of the desktop by its top-left corner and size, in physical
// pixels of the virtual screen.
#pragma once

#include <cstdint>
#include <optional>

namespace lumaren {

struct ScreenArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenArea&) const = default;
};

// The common part of two areas; nothing when they do not overlap.
std::optional<ScreenArea> Intersection(const ScreenArea& a, const ScreenArea& b) noexcept;

// Whether inner lies wholly within outer.
bool Contains(const ScreenArea& outer, const ScreenArea& inner) noexcept;

}  // namespace lumaren
