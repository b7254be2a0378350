// Which part of the desktop the user can mark or pick: the whole virtual
// screen for the region selector, one monitor from the Capture area page's
// list. Plain functions over a layout, so any arrangement can be tested.
#pragma once

#include <string>
#include <vector>

#include "display/display_layout.h"

namespace lumaren {

struct MonitorChoice {
    std::wstring label;  // "Monitor 2: 1280 × 1024", the primary one marked
    ScreenArea area;
    bool operator==(const MonitorChoice&) const = default;
};

// The monitors by the system's numbers (a monitor without one takes its
// place in the system's order), each named by number and size.
std::vector<MonitorChoice> MonitorChoices(const DisplayLayout& layout);

// The area the region selector covers: every monitor, so that one left of or
// above the primary (negative coordinates) can be marked too.
ScreenArea SelectorBounds(const DisplayLayout& layout) noexcept;

}  // namespace lumaren
