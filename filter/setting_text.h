// The text forms of stored settings: reading numbers the way "%d" and "%f"
// read them, and writing them locale-independently.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumaren {

// A decimal integer at the start of the text after optional white space and
// sign; what follows it is ignored. Values beyond 32 bits are clamped.
std::optional<int32_t> ParseLeadingInt(const std::wstring& text) noexcept;

// A floating-point number at the start of the text (decimal point "."), as
// "%f" reads it; what follows it is ignored. Numbers beyond the range of a
// double count as no number.
std::optional<float> ParseLeadingFloat(const std::wstring& text) noexcept;

std::wstring FormatInt(int32_t value);

// How a stored value is read: as text, or as a number that an administrator
// may also have typed as a DWORD.
enum class ReadAs { Text, Number };

// The text a stored value stands for: its bytes taken as text, up to the
// first NUL, whatever its type; but a REG_DWORD read as a number is that
// number in "%d" form (its 32 bits signed).
std::wstring StoredValueText(DWORD type, const BYTE* data, size_t bytes, ReadAs as);
// Three decimals with a decimal point, whatever the locale: 23.976 -> "23.976".
std::wstring FormatFps(float value);

// A registry path split at its last backslash into key and value name, each
// without leading or trailing backslashes; an empty name is the key's
// unnamed default value.
struct RegistryPath {
    std::wstring key;
    std::wstring valueName;
    bool operator==(const RegistryPath&) const = default;
};
RegistryPath SplitRegistryPath(const std::wstring& fullPath);

// A key path as stored: ending with exactly the backslash it was given or one
// appended.
std::wstring WithTrailingBackslash(const std::wstring& keyPath);

}  // namespace lumaren
