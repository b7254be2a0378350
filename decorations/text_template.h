// Time placeholders in texts drawn into the video: finding them, deciding
// how often the text must be rebuilt, and rebuilding it for a stream time.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <array>
#include <string>

namespace lumaren {

enum class Placeholder {
    RunningMin,
    RunningSec,
    RunningMsec,
    CurrentYear,
    CurrentMonth,
    CurrentDay,
    CurrentHour,
    CurrentMin,
    CurrentSec,
    CurrentMsec,
};
inline constexpr size_t kPlaceholderCount = 10;

// The placeholder's text, braces included, e.g. "{RUNNINGMIN}".
const wchar_t* PlaceholderText(Placeholder placeholder) noexcept;

// Owners analyse only texts longer than this; the shortest placeholder has 12.
inline constexpr size_t kShortestPlaceholder = 12;

class TextTemplate {
public:
    // Notes the placeholders of text and chooses the refresh interval; true
    // when at least one is present. The next Expand always rebuilds.
    bool Parse(const std::wstring& text);
    // Rebuilds text in place for stream time t and returns true, or returns
    // false when the last rebuild is recent enough.
    bool Expand(std::wstring& text, REFERENCE_TIME t);
    // As Expand, with the local time given (read only when needed).
    bool Expand(std::wstring& text, REFERENCE_TIME t, const SYSTEMTIME& localTime);
    std::wstring LastText() const { return lastText_; }

    REFERENCE_TIME RefreshInterval() const noexcept { return refreshInterval_; }
    REFERENCE_TIME LastExpansionTime() const noexcept { return lastExpansionTime_; }
    bool Has(Placeholder placeholder) const noexcept {
        return present_[static_cast<size_t>(placeholder)];
    }

private:
    bool DueAt(REFERENCE_TIME t) const noexcept;
    bool UsesLocalTime() const noexcept;
    void Rebuild(std::wstring& text, REFERENCE_TIME t, const SYSTEMTIME* localTime);

    std::wstring lastText_;
    std::array<bool, kPlaceholderCount> present_{};
    REFERENCE_TIME refreshInterval_ = 9999;
    REFERENCE_TIME lastExpansionTime_ = 0;
};

// Replaces every non-overlapping occurrence of what, left to right.
void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with);
// printf's "%.Nd": at least digits digits, with leading zeros.
std::wstring ZeroPadded(long long value, int digits);

}  // namespace lumaren
