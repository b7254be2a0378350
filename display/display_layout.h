// The desktop's monitors and the virtual screen that bounds them, in
// physical pixels: plain values, read from the system in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/screen_area.h"

namespace lumaren {

struct MonitorArea {
    ScreenArea area;
    bool primary = false;
    // The system's number of the monitor (n of "\\.\DISPLAYn"); 0 when its
    // name carries none.
    int32_t number = 0;
    bool operator==(const MonitorArea&) const = default;
};

struct DisplayLayout {
    ScreenArea virtualScreen;
    std::vector<MonitorArea> monitors;  // in the system's order
    bool operator==(const DisplayLayout&) const = default;
};

// The smallest area holding every monitor; empty for none.
ScreenArea BoundingArea(const std::vector<MonitorArea>& monitors) noexcept;

// The primary monitor's area; the virtual screen when no monitor is marked
// primary.
ScreenArea PrimaryArea(const DisplayLayout& layout) noexcept;

// The trailing number of a display device name ("\\.\DISPLAY2" gives 2).
int32_t MonitorNumber(const std::wstring& deviceName) noexcept;

// The current layout, read per-monitor aware. Under Wine this costs about
// 0.7 ms (each metric asks the server).
DisplayLayout ReadDisplayLayout();

// The layout as read by any thread at most a quarter of a second ago, for
// callers that run often (every settings change); ReadDisplayLayout
// refreshes it.
DisplayLayout RecentDisplayLayout();

}  // namespace lumaren
