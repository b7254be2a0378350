// Marking a rectangle on a frozen picture of the screen with two clicks.
#pragma once

#include <windows.h>

namespace lumaren {

inline constexpr wchar_t kRegionSelectorClass[] = L"RegionSelectorWindow";

// Runs modally on the calling thread, with owner disabled meanwhile. The
// rectangle from the first to the second click, normalised, in screen
// coordinates; (0, 0, 0, 0) when the user cancelled with Escape or a right
// click.
RECT SelectRegion(HWND owner);

// The rectangle between two points, left <= right and top <= bottom.
RECT NormalisedRect(POINT a, POINT b) noexcept;

}  // namespace lumaren
