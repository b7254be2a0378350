/*
 * Derives the labelled monitor list and the selector's area from a given layout, without querying
 * the system.
 */
#include "ui/monitor_choice.h"

#include <algorithm>

namespace lumaren {

std::vector<MonitorChoice> MonitorChoices(const DisplayLayout& layout) {
    struct Numbered {
        int64_t number;
        const MonitorArea* monitor;
    };
    std::vector<Numbered> numbered;
    for (size_t i = 0; i < layout.monitors.size(); ++i) {
        const MonitorArea& m = layout.monitors[i];
        // A monitor without a positive number at index 1 becomes number 2. The pointer refers into
        // layout, so it serves only within this call.
        numbered.push_back({m.number > 0 ? m.number : static_cast<int64_t>(i) + 1, &m});
    }
    // Monitors that end up with equal numbers stay in layout order.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    std::vector<MonitorChoice> choices;
    for (const Numbered& n : numbered) {
        const ScreenArea& a = n.monitor->area;
        std::wstring label = L"Monitor " + std::to_wstring(n.number) + L": " + std::to_wstring(a.width) +
                             L" \u00D7 " + std::to_wstring(a.height);
        if (n.monitor->primary) label += L" (primary)";
        choices.push_back({std::move(label), a});
    }
    return choices;
}

ScreenArea SelectorBounds(const DisplayLayout& layout) noexcept {
    // Without a usable size for the virtual screen, the area comes from the monitor list instead.
    if (layout.virtualScreen.width > 0 && layout.virtualScreen.height > 0) return layout.virtualScreen;
    return BoundingArea(layout.monitors);
}

}  // namespace lumaren
