// The module's own registration pass for the filter: its server key and its
// entry with the filter mapper in the legacy filter category.
#pragma once

#include <windows.h>

namespace lumaren {

HRESULT RegisterFilterWithMapper();
// Removes the mapper's entry and, only when that worked, the server key.
HRESULT UnregisterFilterFromMapper();

}  // namespace lumaren
