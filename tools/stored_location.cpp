/*
 * Writes and deletes the current user's settings in the registry, giving Win32 status codes back
 * as HRESULTs.
 */
#include "tools/stored_location.h"

namespace lumaren_tools {

HRESULT SwitchAutoLoad(bool on) {
    const wchar_t* text = on ? L"1" : L"0";
    // Four bytes: one digit and the terminating null, which REG_SZ data counts in its size.
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kAutoLoadValue, REG_SZ, text,
                                           static_cast<DWORD>(2 * sizeof(wchar_t)));
    return HRESULT_FROM_WIN32(status);
}

HRESULT ForgetSavedSettings() {
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace lumaren_tools
