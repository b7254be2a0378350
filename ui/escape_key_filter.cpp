#include "ui/escape_key_filter.h"

namespace lumaren {

namespace {
thread_local EscapeKeyFilter* t_filter = nullptr;
}  // namespace

EscapeKeyFilter::EscapeKeyFilter(Handler handler, void* context) noexcept
    : handler_(handler), context_(context) {
    if (t_filter) return;
    // A thread hook: it sees what the frame's own loop retrieves, before
    // IsDialogMessage turns Escape into the frame's Cancel.
    hook_.reset(SetWindowsHookExW(WH_GETMESSAGE, &GetMessageHook, nullptr, GetCurrentThreadId()));
    if (hook_) t_filter = this;
}

EscapeKeyFilter::~EscapeKeyFilter() {
    if (!hook_) return;
    hook_.reset();
    t_filter = nullptr;
}

LRESULT CALLBACK EscapeKeyFilter::GetMessageHook(int code, WPARAM removal, LPARAM message) {
    const LRESULT next = CallNextHookEx(nullptr, code, removal, message);
    auto* msg = reinterpret_cast<MSG*>(message);
    if (code != HC_ACTION || !msg || !t_filter) return next;
    const bool escape = msg->wParam == VK_ESCAPE &&
                        (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR);
    if (!escape) return next;
    const bool pressed = msg->message == WM_KEYDOWN;
    msg->message = WM_NULL;
    if (pressed && removal == PM_REMOVE) {
        // The handler may destroy the filter.
        const Handler handler = t_filter->handler_;
        void* const context = t_filter->context_;
        if (handler) handler(context);
    }
    return next;
}

}  // namespace lumaren
