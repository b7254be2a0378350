// The control interfaces' type library, which the module holds as its
// resource TYPELIB 1: registered with the module, so that the universal
// marshaler carries the interfaces across apartments and processes, and
// so that hosts find the library by its id.
#pragma once

#include <windows.h>

namespace lumaren {

// Registers the library with its interfaces, naming this module as its file.
HRESULT RegisterTypeLibrary();
// Removes the library's and its interfaces' keys; a library that is not
// registered is no error.
HRESULT UnregisterTypeLibrary();

}  // namespace lumaren
