#include "directshow/activation_context.h"

#include <mutex>

#include "directshow/module_instance.h"

namespace dshow {

namespace {

// Made once from the module's manifest resource (id 2) and kept.
HANDLE ModuleContext() {
    static HANDLE context = INVALID_HANDLE_VALUE;
    static std::once_flag once;
    std::call_once(once, [] {
        ACTCTXW description{};
        description.cbSize = sizeof(description);
        description.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        description.hModule = ModuleInstance();
        description.lpResourceName = MAKEINTRESOURCEW(2);
        context = CreateActCtxW(&description);
    });
    return context;
}

}  // namespace

ModuleActivationScope::ModuleActivationScope() noexcept {
    HANDLE context = ModuleContext();
    if (context != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(context, &cookie_) != FALSE;
}

ModuleActivationScope::~ModuleActivationScope() {
    if (active_) DeactivateActCtx(0, cookie_);
}

}  // namespace dshow
