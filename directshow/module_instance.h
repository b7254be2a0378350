// The instance handle of the module this code is linked into (the DLL, or a
// test program), for resources and window classes.
#pragma once

#include <windows.h>

namespace dshow {

HINSTANCE ModuleInstance() noexcept;

}  // namespace dshow
