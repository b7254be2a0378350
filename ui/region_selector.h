// Marking a rectangle on a frozen picture of the screen with two clicks, or
// with one press, drag and release.
#pragma once

#include <windows.h>

namespace lumaren {

inline constexpr wchar_t kRegionSelectorClass[] = L"RegionSelectorWindow";

// Runs modally on the calling thread, with owner disabled meanwhile. The
// rectangle from the first press to the second click (or to the release of
// a drag), normalised, in screen coordinates; (0, 0, 0, 0) when the user
// cancelled with Escape or a right click.
RECT SelectRegion(HWND owner);

// A release this far from its press is the end of a drag, not a click.
bool IsDrag(POINT press, POINT release, SIZE threshold) noexcept;

// The rectangle between two points, left <= right and top <= bottom.
RECT NormalisedRect(POINT a, POINT b) noexcept;

}  // namespace lumaren
