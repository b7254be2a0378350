/*
 * Uses the address of the linker's __ImageBase, the module's load address, as its HINSTANCE.
 */
#include "directshow/module_instance.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace dshow {

HINSTANCE ModuleInstance() noexcept { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

}  // namespace dshow
