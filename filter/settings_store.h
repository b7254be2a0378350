// Settings as text values under one registry key: the location, single
// values, and loading and saving the whole table.
#pragma once

#include <windows.h>

#include <string>

#include "filter/filter_settings.h"
#include "filter/setting_text.h"

namespace lumaren {

struct RegistryLocation {
    HKEY root = HKEY_CURRENT_USER;
    std::wstring keyPath = kDefaultRegistryKeyPath;  // always ends with a backslash
};

// One string value addressed by a root key and a full path (key path and
// value name split at the last backslash).
class RegistryValue {
public:
    RegistryValue(HKEY root, const std::wstring& fullPath, std::wstring defaultText);

    // Whether the key opens for reading and the value can be queried.
    bool Exists() const;
    // The text the stored value stands for (StoredValueText), or the
    // default text.
    std::wstring Read(ReadAs as = ReadAs::Text) const;
    // Writes REG_SZ text, creating the key; failures are ignored.
    void Write(const std::wstring& text) const;

private:
    HKEY root_;
    std::wstring key_;
    std::wstring name_;
    std::wstring defaultText_;
};

bool ValueExistsForCurrentUser(const std::wstring& keyPath, const std::wstring& valueName, HKEY root);

// The stored text of a value; a missing value is copied from the same key
// under HKEY_LOCAL_MACHINE when it is there, else created with the default.
// Numbers may be stored as DWORDs; what is written is always text.
std::wstring ReadSettingText(const RegistryLocation& location, const std::wstring& name,
                             const std::wstring& defaultText, ReadAs as = ReadAs::Text);
void WriteSettingText(const RegistryLocation& location, const std::wstring& name,
                      const std::wstring& text);
void WriteSettingInt(const RegistryLocation& location, const std::wstring& name, int32_t value);
void WriteSettingFloat(const RegistryLocation& location, float fps);

void LoadSettingsFromRegistry(const RegistryLocation& location, FilterSettings& settings);
void SaveSettingsToRegistry(const RegistryLocation& location, const FilterSettings& settings);

// AutoLoadSettingsFromRegistry from the default location ("0" when missing).
bool ReadAutoLoadSwitch();

// Whether a root key given by a host is one of the predefined roots.
bool IsPredefinedRootKey(int32_t value) noexcept;
// The key handle a host's 32-bit value stands for (widened with its sign, as
// handles are), when it is a predefined root or a registry key the process
// holds open; null for any other value.
HKEY RootKeyOf(int32_t value) noexcept;

}  // namespace lumaren
