// The table of settings kept in the registry: value names in load and save
// order, how each is written as text, and how stored text is read back.
#pragma once

#include <span>
#include <string>

#include "filter/filter_settings.h"

namespace lumaren {

struct StoredSetting {
    enum class Kind {
        Text,            // stored as it is
        Integer,         // "%d"; a fixed default
        CurrentInteger,  // "%d"; the value held when loading starts is the default
        Colour,          // "%d" of the COLORREF
        BoolOnlyOne,     // "1"/"0"; true only for the integer 1
        BoolOneOrNone,   // "1"/"0"; true for the integer 1 or no number
        FrameRate,       // "%.3f"
    };
    const wchar_t* name;  // empty: the key's unnamed default value
    Kind kind;
    // Exactly one of these names the setting.
    std::wstring FilterSettings::*text = nullptr;
    int32_t FilterSettings::*integer = nullptr;
    COLORREF FilterSettings::*colour = nullptr;
    bool FilterSettings::*flag = nullptr;
    float FilterSettings::*rate = nullptr;
    int32_t defaultValue = 0;  // Integer, Colour and the two booleans (0 or 1)
};

// All 31 stored values, in the order in which they are loaded and saved.
std::span<const StoredSetting> StoredSettings() noexcept;

// The text written when the value is missing, from the current settings.
std::wstring DefaultText(const StoredSetting& entry, const FilterSettings& settings);
// The setting as it is saved.
std::wstring SettingText(const StoredSetting& entry, const FilterSettings& settings);
// Stores what text says, or the entry's fallback when it does not convert.
void ApplyText(const StoredSetting& entry, const std::wstring& text, FilterSettings& settings);

}  // namespace lumaren
