/*
 * Overlap and containment of rectangles held as a corner and a size, both worked out on far edges
 * that lie just outside the area: left 10 with width 5 ends at 15.
 */
#include "display/screen_area.h"

#include <algorithm>

namespace lumaren {

namespace {

// Far edges in 64 bits: an area near the end of the 32-bit range does not wrap.
int64_t Right(const ScreenArea& a) noexcept { return int64_t{a.left} + a.width; }
int64_t Bottom(const ScreenArea& a) noexcept { return int64_t{a.top} + a.height; }

}  // namespace

std::optional<ScreenArea> Intersection(const ScreenArea& a, const ScreenArea& b) noexcept {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0) return std::nullopt;
    const int64_t left = std::max(a.left, b.left);
    const int64_t top = std::max(a.top, b.top);
    const int64_t right = std::min(Right(a), Right(b));
    const int64_t bottom = std::min(Bottom(a), Bottom(b));
    // Areas that only touch share nothing: when one ends at 10 and the other starts there, right
    // equals left.
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenArea{static_cast<int32_t>(left), static_cast<int32_t>(top),
                      static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top)};
}

bool Contains(const ScreenArea& outer, const ScreenArea& inner) noexcept {
    // Edges may coincide, so an area contains itself.
    return inner.left >= outer.left && inner.top >= outer.top && Right(inner) <= Right(outer) &&
           Bottom(inner) <= Bottom(outer);
}

}  // namespace lumaren
