/*
 * Wraps user32's DPI-awareness functions, found by name at run time, so that a system without one
 * yields null or false. UnawareThread switches the calling thread through these wrappers and
 * switches it back at its end. DpiScopeLog registers Record as the product's scope observer;
 * Record appends to one mutex-guarded list, which Of filters by place.
 */
#include "tests/support/dpi_context.h"

#include <thread>

#include "display/dpi_scope.h"

namespace testing_support {

namespace {

template <typename F>
F User32(const char* name) {
    // An export that is missing gives a null pointer, which each wrapper below tests before its
    // call.
    return reinterpret_cast<F>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name));
}

std::mutex g_logLock;
std::vector<DpiScopeLog::Entry> g_log;

}  // namespace

DPI_AWARENESS_CONTEXT ThreadDpiContext() {
    static const auto get = User32<DPI_AWARENESS_CONTEXT(WINAPI*)()>("GetThreadDpiAwarenessContext");
    return get ? get() : nullptr;
}

DPI_AWARENESS_CONTEXT SetThreadDpiContext(DPI_AWARENESS_CONTEXT context) {
    static const auto set =
        User32<DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT)>("SetThreadDpiAwarenessContext");
    return set ? set(context) : nullptr;
}

bool SameDpiContext(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b) {
    // Contexts are opaque handles: two different values can mean the same awareness, so comparing
    // them with == would not do.
    static const auto equal =
        User32<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT)>("AreDpiAwarenessContextsEqual");
    return equal && equal(a, b);
}

DPI_AWARENESS_CONTEXT WindowDpiContext(HWND window) {
    static const auto get = User32<DPI_AWARENESS_CONTEXT(WINAPI*)(HWND)>("GetWindowDpiAwarenessContext");
    return get ? get(window) : nullptr;
}

bool HasPerMonitorV2() {
    static const auto valid = User32<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT)>("IsValidDpiAwarenessContext");
    return valid && valid(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

bool IsPerMonitorContext(DPI_AWARENESS_CONTEXT context) {
    return SameDpiContext(context, HasPerMonitorV2() ? DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
                                                     : DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

DPI_AWARENESS_CONTEXT NewThreadDpiContext() {
    DPI_AWARENESS_CONTEXT context = nullptr;
    // The join ends the thread's write to the captured local before it is read and returned.
    std::thread([&] { context = ThreadDpiContext(); }).join();
    return context;
}

UnawareThread::UnawareThread() : previous_(SetThreadDpiContext(DPI_AWARENESS_CONTEXT_UNAWARE)) {}

UnawareThread::~UnawareThread() {
    // Null means the switch did not happen, so there is nothing to restore.
    if (previous_) SetThreadDpiContext(previous_);
}

DpiScopeLog::DpiScopeLog() {
    // The list outlives each log, so entries of an earlier one are dropped before recording
    // starts.
    Clear();
    lumaren::SetDpiScopeObserverForTesting(&DpiScopeLog::Record);
}

DpiScopeLog::~DpiScopeLog() { lumaren::SetDpiScopeObserverForTesting(nullptr); }

void DpiScopeLog::Record(const char* place) {
    std::lock_guard<std::mutex> lock(g_logLock);
    // Thread id and context are read here because they belong to the thread calling Record.
    g_log.push_back({place, GetCurrentThreadId(), ThreadDpiContext()});
}

std::vector<DpiScopeLog::Entry> DpiScopeLog::Of(const std::string& place) const {
    std::lock_guard<std::mutex> lock(g_logLock);
    std::vector<Entry> found;
    for (const Entry& e : g_log)
        if (e.place == place) found.push_back(e);
    return found;
}

void DpiScopeLog::Clear() {
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log.clear();
}

}  // namespace testing_support
