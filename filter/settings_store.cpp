#include "filter/settings_store.h"

#include <vector>

#include "directshow/win32_handles.h"
#include "filter/setting_text.h"
#include "filter/stored_settings.h"

namespace lumaren {

namespace {

// No setting's text comes near this; a value beyond it is garbage, read as
// unreadable rather than held in memory. Below it, running out of memory is
// an error of the call that reads.
constexpr DWORD kLargestReadableValue = DWORD{1} << 24;

// The text a value stands for, or nothing when it cannot be read.
bool QueryText(HKEY root, const std::wstring& key, const std::wstring& name, std::wstring* text,
               ReadAs as = ReadAs::Text) {
    dshow::UniqueHKey opened;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return false;
    const wchar_t* valueName = name.empty() ? nullptr : name.c_str();
    // The value may grow between the size query and the read.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        if (RegQueryValueExW(opened.get(), valueName, nullptr, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS)
            return false;
        if (!text) return true;
        if (bytes > kLargestReadableValue) return false;
        std::vector<BYTE> data(static_cast<size_t>(bytes) + sizeof(wchar_t));
        DWORD got = bytes;
        DWORD type = REG_NONE;
        const LONG error = RegQueryValueExW(opened.get(), valueName, nullptr, &type, data.data(), &got);
        if (error == ERROR_MORE_DATA) continue;
        if (error != ERROR_SUCCESS) return false;
        *text = StoredValueText(type, data.data(), got, as);
        return true;
    }
    return false;
}

void WriteText(HKEY root, const std::wstring& key, const std::wstring& name,
               const std::wstring& text) {
    dshow::UniqueHKey opened;
    if (RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, opened.put(),
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(opened.get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

RegistryValue::RegistryValue(HKEY root, const std::wstring& fullPath, std::wstring defaultText)
    : root_(root), defaultText_(std::move(defaultText)) {
    RegistryPath path = SplitRegistryPath(fullPath);
    key_ = std::move(path.key);
    name_ = std::move(path.valueName);
}

bool RegistryValue::Exists() const { return QueryText(root_, key_, name_, nullptr); }

std::wstring RegistryValue::Read(ReadAs as) const {
    std::wstring text;
    return QueryText(root_, key_, name_, &text, as) ? text : defaultText_;
}

void RegistryValue::Write(const std::wstring& text) const { WriteText(root_, key_, name_, text); }

bool ValueExistsForCurrentUser(const std::wstring& keyPath, const std::wstring& valueName, HKEY root) {
    // The predefined HKEY_CURRENT_USER handle is the calling user's hive.
    return RegistryValue(root, keyPath + valueName, std::wstring()).Exists();
}

std::wstring ReadSettingText(const RegistryLocation& location, const std::wstring& name,
                             const std::wstring& defaultText, ReadAs as) {
    const std::wstring path = location.keyPath + name;
    const RegistryValue machine(HKEY_LOCAL_MACHINE, path, std::wstring());
    const RegistryValue own(location.root, path, std::wstring());
    const bool inMachine = machine.Exists();
    if (ValueExistsForCurrentUser(location.keyPath, name, location.root)) return own.Read(as);
    if (inMachine) {
        // Copied as the text it stands for.
        const std::wstring text = machine.Read(as);
        own.Write(text);
        return text;
    }
    own.Write(defaultText);
    return defaultText;
}

void WriteSettingText(const RegistryLocation& location, const std::wstring& name,
                      const std::wstring& text) {
    RegistryValue(location.root, location.keyPath + name, std::wstring()).Write(text);
}

void WriteSettingInt(const RegistryLocation& location, const std::wstring& name, int32_t value) {
    WriteSettingText(location, name, FormatInt(value));
}

void WriteSettingFloat(const RegistryLocation& location, float fps) {
    WriteSettingText(location, L"FPS", FormatFps(fps));
}

void LoadSettingsFromRegistry(const RegistryLocation& location, FilterSettings& settings) {
    for (const StoredSetting& entry : StoredSettings()) {
        const ReadAs as = entry.kind == StoredSetting::Kind::Text ? ReadAs::Text : ReadAs::Number;
        const std::wstring text = ReadSettingText(location, entry.name, DefaultText(entry, settings), as);
        ApplyText(entry, text, settings);
    }
}

void SaveSettingsToRegistry(const RegistryLocation& location, const FilterSettings& settings) {
    // The text forms are those of WriteSettingInt and WriteSettingFloat.
    for (const StoredSetting& entry : StoredSettings())
        WriteSettingText(location, entry.name, SettingText(entry, settings));
}

bool ReadAutoLoadSwitch() {
    const RegistryLocation defaults;
    const std::optional<int32_t> value =
        ParseLeadingInt(ReadSettingText(defaults, L"AutoLoadSettingsFromRegistry", L"0", ReadAs::Number));
    return value && *value == 1;
}

bool IsPredefinedRootKey(int32_t value) noexcept {
    const auto key = static_cast<uint32_t>(value);
    return key >= 0x80000000u && key <= 0x80000007u;
}

HKEY RootKeyOf(int32_t value) noexcept {
    const auto key = reinterpret_cast<HKEY>(static_cast<intptr_t>(value));
    if (IsPredefinedRootKey(value)) return key;
    // Only a registry key answers this; another handle, a closed one or no
    // handle at all is refused by the system.
    if (value != 0 && RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
        return key;
    return nullptr;
}

}  // namespace lumaren
