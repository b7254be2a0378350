// The module's own manifest (version 6 of the common controls) made active
// for the windows the module creates while a scope lives, as a DLL must do:
// the host's process may have no such manifest of its own.
#pragma once

#include <windows.h>

namespace dshow {

class ModuleActivationScope {
public:
    ModuleActivationScope() noexcept;
    ~ModuleActivationScope();
    ModuleActivationScope(const ModuleActivationScope&) = delete;
    ModuleActivationScope& operator=(const ModuleActivationScope&) = delete;

private:
    // Made from the module's manifest for this scope alone, so that nothing
    // outlives the module when the host unloads it.
    HANDLE context_ = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

}  // namespace dshow
