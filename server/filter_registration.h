// The module's own registration pass for the filter: its server key and its
// entry with the filter mapper in the legacy filter category; and, on
// request only, its entry among the video input devices.
#pragma once

#include <windows.h>

namespace lumaren {

HRESULT RegisterFilterWithMapper();
// Removes the mapper's entry and, only when that worked, the server key.
HRESULT UnregisterFilterFromMapper();

// The filter's entry in the video input device category, under its name,
// so that programs that list only cameras offer it. Unregistering an entry
// that is not there succeeds.
HRESULT RegisterCameraEntry();
HRESULT UnregisterCameraEntry();

}  // namespace lumaren
