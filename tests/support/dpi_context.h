// The system's DPI-awareness calls for tests (looked up at run time, like
// the product does), an unaware host thread, and a log of the product's
// per-monitor scopes.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

DPI_AWARENESS_CONTEXT ThreadDpiContext();
// The previous context; null when the system refused the new one.
DPI_AWARENESS_CONTEXT SetThreadDpiContext(DPI_AWARENESS_CONTEXT context);
bool SameDpiContext(DPI_AWARENESS_CONTEXT a, DPI_AWARENESS_CONTEXT b);
DPI_AWARENESS_CONTEXT WindowDpiContext(HWND window);
bool HasPerMonitorV2();
// Per-monitor version 2, or version 1 where the system has no version 2.
bool IsPerMonitorContext(DPI_AWARENESS_CONTEXT context);
// The context a new thread of this process starts with.
DPI_AWARENESS_CONTEXT NewThreadDpiContext();

// The calling thread as a host that is not DPI-aware, while this lives.
class UnawareThread {
public:
    UnawareThread();
    ~UnawareThread();
    UnawareThread(const UnawareThread&) = delete;
    UnawareThread& operator=(const UnawareThread&) = delete;

private:
    DPI_AWARENESS_CONTEXT previous_ = nullptr;
};

// Every per-monitor scope the product enters while this lives.
class DpiScopeLog {
public:
    struct Entry {
        std::string place;
        DWORD thread = 0;
        DPI_AWARENESS_CONTEXT context = nullptr;
    };
    DpiScopeLog();
    ~DpiScopeLog();
    DpiScopeLog(const DpiScopeLog&) = delete;
    DpiScopeLog& operator=(const DpiScopeLog&) = delete;

    std::vector<Entry> Of(const std::string& place) const;
    void Clear();

private:
    static void Record(const char* place);
};

}  // namespace testing_support
