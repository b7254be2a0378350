// Escape as the end of one gesture only: while a filter lives, an Escape key
// press retrieved on its thread calls the filter's handler and then reaches
// no window, so the dialog frame whose loop took it does not cancel itself.
#pragma once

#include <windows.h>

#include "directshow/win32_handles.h"

namespace lumaren {

class EscapeKeyFilter {
public:
    using Handler = void (*)(void* context);

    // Filters the calling thread's messages until destroyed (which the
    // handler may do). One filter per thread at a time; a second one gives way.
    EscapeKeyFilter(Handler handler, void* context) noexcept;
    ~EscapeKeyFilter();
    EscapeKeyFilter(const EscapeKeyFilter&) = delete;
    EscapeKeyFilter& operator=(const EscapeKeyFilter&) = delete;

    bool Active() const noexcept { return static_cast<bool>(hook_); }

private:
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM removal, LPARAM message);

    Handler handler_;
    void* context_;
    dshow::UniqueHook hook_;
};

}  // namespace lumaren
