// Per-monitor DPI awareness for the calling thread while a scope lasts.
//
// The filter runs inside hosts that are often not DPI-aware. On a scaled
// display such a host's threads see logical coordinates and a virtualised
// screen, so a screen copy by those coordinates shows only part of it. Every
// place that reads or uses desktop coordinates enters this scope, so that
// coordinates are physical pixels wherever the filter stores or shows them.
// Windows created inside the scope keep its awareness for their lifetime.
#pragma once

#include <windows.h>

namespace lumaren {

class PerMonitorDpiScope {
public:
    // place names the caller for the observer below.
    explicit PerMonitorDpiScope(const char* place = "") noexcept;
    ~PerMonitorDpiScope();
    PerMonitorDpiScope(const PerMonitorDpiScope&) = delete;
    PerMonitorDpiScope& operator=(const PerMonitorDpiScope&) = delete;

    // Whether the thread's context was changed (false where the system has
    // no per-thread awareness, before Windows 10 1607).
    bool Entered() const noexcept { return previous_ != nullptr; }

private:
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

// For tests only: called on the thread of every scope just entered, with its
// place; null (the default) calls nothing.
using DpiScopeObserver = void (*)(const char* place);
void SetDpiScopeObserverForTesting(DpiScopeObserver observer) noexcept;

}  // namespace lumaren
