// The frame rates the Video page offers, and how its list is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumaren {

inline constexpr wchar_t kFrameRateChoices[] = L"10.0;15.0;20.0;23.976;25.0;29.976";

// The pieces of text between separators; empty pieces are skipped.
std::vector<std::wstring> SplitChoices(std::wstring_view text, wchar_t separator);

}  // namespace lumaren
