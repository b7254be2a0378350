#include "display/dpi_scope.h"

#include <atomic>

namespace lumaren {

namespace {

using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Looked up once: the call exists from Windows 10 1607 on.
SetContext SetThreadContext() noexcept {
    static const SetContext set = [] {
        HMODULE user32 = GetModuleHandleW(L"user32.dll");
        return user32 ? reinterpret_cast<SetContext>(GetProcAddress(user32, "SetThreadDpiAwarenessContext"))
                      : nullptr;
    }();
    return set;
}

std::atomic<DpiScopeObserver> g_observer{nullptr};

}  // namespace

PerMonitorDpiScope::PerMonitorDpiScope(const char* place) noexcept {
    if (const SetContext set = SetThreadContext()) {
        // Version 2 exists from Windows 10 1703 on; 1607 has only the first
        // per-monitor awareness, which gives physical coordinates as well.
        previous_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        if (!previous_) previous_ = set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    }
    if (const DpiScopeObserver observer = g_observer.load()) observer(place ? place : "");
}

PerMonitorDpiScope::~PerMonitorDpiScope() {
    if (previous_) SetThreadContext()(previous_);
}

void SetDpiScopeObserverForTesting(DpiScopeObserver observer) noexcept { g_observer.store(observer); }

}  // namespace lumaren
