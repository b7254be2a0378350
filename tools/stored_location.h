// Where the filter keeps a user's saved settings, and the switch that makes
// every new filter load them.
#pragma once

#include <windows.h>

namespace lumaren_tools {

// Under HKEY_CURRENT_USER (an administrator's defaults: the same path under
// HKEY_LOCAL_MACHINE).
inline constexpr wchar_t kSettingsKey[] = L"Software\\Lumaren\\Screen Capturing Filter";
inline constexpr wchar_t kAutoLoadValue[] = L"AutoLoadSettingsFromRegistry";

// Writes the switch as the text "1" or "0".
HRESULT SwitchAutoLoad(bool on);

// Deletes the user's saved settings and the switch; nothing saved is no fault.
HRESULT ForgetSavedSettings();

}  // namespace lumaren_tools
