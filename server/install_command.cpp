#include "server/install_command.h"

#include <string_view>

namespace lumaren {

namespace {

bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring_view Trimmed(std::wstring_view text) noexcept {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII only: the user's locale must not change what a command means
// (a Turkish "I" is no "i").
bool EqualsIgnoringAsciiCase(std::wstring_view text, std::wstring_view lowerWord) noexcept {
    if (text.size() != lowerWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != lowerWord[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<InstallTarget> ParseInstallCommand(const wchar_t* commandLine) noexcept {
    if (!commandLine) return std::nullopt;
    std::wstring_view text = Trimmed(commandLine);
    // A shell that passes /i:"camera" through unchanged.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
        text = Trimmed(text.substr(1, text.size() - 2));
    if (EqualsIgnoringAsciiCase(text, L"camera")) return InstallTarget::Camera;
    return std::nullopt;
}

}  // namespace lumaren
