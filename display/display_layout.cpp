/*
 * Reads the desktop's monitors and virtual screen, and keeps the last reading for callers that
 * accept a slightly old one. ReadDisplayLayout always asks the system and then replaces the kept
 * copy; RecentDisplayLayout returns that copy while it is fresh and otherwise reads anew. A mutex
 * guards the kept layout and its time together.
 */
#include "display/display_layout.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include "directshow/win32_handles.h"
#include "display/dpi_scope.h"

namespace lumaren {

ScreenArea BoundingArea(const std::vector<MonitorArea>& monitors) noexcept {
    if (monitors.empty()) return {};
    // Edges are summed in 64 bits so that left + width cannot overflow. Monitors of 1920x1080 at
    // (0, 0) and 1280x1024 at (-1280, 0) give left -1280, width 3200 and height 1080.
    int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const MonitorArea& m : monitors) {
        left = std::min<int64_t>(left, m.area.left);
        top = std::min<int64_t>(top, m.area.top);
        right = std::max<int64_t>(right, int64_t{m.area.left} + m.area.width);
        bottom = std::max<int64_t>(bottom, int64_t{m.area.top} + m.area.height);
    }
    return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
            static_cast<int32_t>(bottom - top)};
}

ScreenArea PrimaryArea(const DisplayLayout& layout) noexcept {
    for (const MonitorArea& m : layout.monitors)
        if (m.primary) return m.area;
    return layout.virtualScreen;
}

int32_t MonitorNumber(const std::wstring& deviceName) noexcept {
    size_t start = deviceName.size();
    while (start > 0 && deviceName[start - 1] >= L'0' && deviceName[start - 1] <= L'9') --start;
    // Only the digits at the end count: a name ending in DISPLAY12 gives 12, one without final
    // digits 0. The loop stops once the value passes INT32_MAX, so the 64-bit number cannot
    // overflow, and the result is then 0.
    int64_t number = 0;
    for (size_t i = start; i < deviceName.size() && number <= INT32_MAX; ++i)
        number = number * 10 + (deviceName[i] - L'0');
    return number <= INT32_MAX ? static_cast<int32_t>(number) : 0;
}

namespace {

std::mutex g_recentLock;
DisplayLayout g_recent;
ULONGLONG g_recentAt = 0;  // GetTickCount64 of the reading; 0 before the first
constexpr ULONGLONG kRecentFor = 250;

struct MonitorReading {
    std::vector<MonitorArea> monitors;
    // Out of memory: carried past the system's code that calls back, so
    // that no layout with monitors missing is used.
    std::exception_ptr failure;
};

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* reading = reinterpret_cast<MonitorReading*>(data);
    MONITORINFOEXW info{};
    info.cbSize = sizeof(info);
    // A monitor whose details cannot be read is left out, and the enumeration goes on.
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    try {
        reading->monitors.push_back({{r.left, r.top, r.right - r.left, r.bottom - r.top},
                                     (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
                                     MonitorNumber(info.szDevice)});
    } catch (...) {
        reading->failure = std::current_exception();
        return FALSE;
    }
    return TRUE;
}

}  // namespace

DisplayLayout ReadDisplayLayout() {
    PerMonitorDpiScope dpi("display layout");
    DisplayLayout layout;
    // A display context is opened around the reading, as for every query of
    // the desktop's layout.
    const dshow::UniqueDc display(CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr));
    layout.virtualScreen = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    MonitorReading reading;
    EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&reading));
    // Thrown before the kept layout is touched, so a failed reading leaves the previous one in
    // place.
    if (reading.failure) std::rethrow_exception(reading.failure);
    layout.monitors = std::move(reading.monitors);
    // Without a usable size from the system, the virtual screen is worked out from the monitors.
    if (layout.virtualScreen.width <= 0 || layout.virtualScreen.height <= 0)
        layout.virtualScreen = BoundingArea(layout.monitors);
    const ULONGLONG now = GetTickCount64();
    // Copied before the lock, so that the kept reading is never half replaced.
    DisplayLayout kept = layout;
    std::lock_guard<std::mutex> lock(g_recentLock);
    g_recent = std::move(kept);
    g_recentAt = now;
    return layout;
}

DisplayLayout RecentDisplayLayout() {
    {
        std::lock_guard<std::mutex> lock(g_recentLock);
        // A reading 249 ms old is still returned, one of 250 ms is not. The copy is made under the
        // lock.
        if (g_recentAt != 0 && GetTickCount64() - g_recentAt < kRecentFor) return g_recent;
    }
    // The lock is released by now; ReadDisplayLayout takes the same mutex, which a thread must not
    // lock twice.
    return ReadDisplayLayout();
}

}  // namespace lumaren
