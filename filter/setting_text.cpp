/*
 * Converts settings between their stored text and numbers, and splits registry paths. The parsers
 * skip leading white space, take one sign, read as far as the number goes and return nothing when
 * there is none. Nothing here touches the registry or depends on the locale.
 */
#include "filter/setting_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <limits>

namespace lumaren {

namespace {

bool IsSpace(wchar_t c) noexcept {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

size_t SkipSpace(const std::wstring& text) noexcept {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    return i;
}

}  // namespace

std::optional<int32_t> ParseLeadingInt(const std::wstring& text) noexcept {
    size_t i = SkipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    if (i >= text.size() || text[i] < L'0' || text[i] > L'9') return std::nullopt;
    int64_t value = 0;
    // One above the largest int32_t, so that -2147483648 survives; the positive side is cut back
    // after the loop.
    constexpr int64_t limit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamping at every digit keeps a very long run of digits from overflowing the 64-bit
        // value.
        if (value > limit) value = limit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

std::optional<float> ParseLeadingFloat(const std::wstring& text) noexcept {
    size_t i = SkipSpace(text);
    // from_chars wants narrow characters and no plus sign.
    std::string narrow;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    // from_chars accepts a minus sign itself, so without this check "+-5" would be read as -5.
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) return std::nullopt;
    for (; i < text.size() && narrow.size() < 64; ++i) {
        const wchar_t c = text[i];
        // Stopping at the first non-ASCII character keeps the narrowing cast below from turning it
        // into some other character.
        if (c > 0x7F || IsSpace(c)) break;
        narrow.push_back(static_cast<char>(c));
    }
    double value = 0;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value,
                                              std::chars_format::general);
    // Beyond the range of a double counts as no number at all.
    if (end == narrow.data() || error != std::errc()) return std::nullopt;
    if (negative) value = -value;
    // Converting a finite double beyond the float range is undefined, so "1e39" becomes infinity
    // explicitly.
    if (std::fabs(value) > std::numeric_limits<float>::max() && std::isfinite(value))
        return value < 0 ? -std::numeric_limits<float>::infinity()
                         : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::wstring FormatInt(int32_t value) { return std::to_wstring(value); }

std::wstring StoredValueText(DWORD type, const BYTE* data, size_t bytes, ReadAs as) {
    if (as == ReadAs::Number && type == REG_DWORD && bytes == sizeof(DWORD)) {
        DWORD value = 0;
        // Copied bytewise because data carries no alignment guarantee for a DWORD.
        std::memcpy(&value, data, sizeof(value));
        return FormatInt(static_cast<int32_t>(value));
    }
    // Built from the byte count because registry text may lack a terminating NUL; an odd last byte
    // is dropped.
    std::wstring text(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos) text.resize(nul);
    return text;
}

std::wstring FormatFps(float value) {
    // The largest float has 39 digits before the point, so with sign, point and three decimals it
    // fits.
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 3);
    if (error != std::errc()) return L"0.000";
    return std::wstring(buffer, end);
}

// "\A\B\FPS" gives key "A\B" and name "FPS"; "A\B\" gives key "A\B" and an empty name; "FPS" alone
// gives an empty key.
RegistryPath SplitRegistryPath(const std::wstring& fullPath) {
    auto trim = [](std::wstring part) {
        const size_t first = part.find_first_not_of(L'\\');
        if (first == std::wstring::npos) return std::wstring();
        const size_t last = part.find_last_not_of(L'\\');
        return part.substr(first, last - first + 1);
    };
    const size_t split = fullPath.rfind(L'\\');
    if (split == std::wstring::npos) return {std::wstring(), trim(fullPath)};
    return {trim(fullPath.substr(0, split)), trim(fullPath.substr(split + 1))};
}

// An empty path becomes a single backslash, and a path already ending in one is returned
// unchanged.
std::wstring WithTrailingBackslash(const std::wstring& keyPath) {
    if (!keyPath.empty() && keyPath.back() == L'\\') return keyPath;
    return keyPath + L'\\';
}

}  // namespace lumaren
