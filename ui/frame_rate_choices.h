// The frame rates the Video page offers, and how its list is made.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaren {

inline constexpr wchar_t kFrameRateChoices[] = L"10.0;15.0;20.0;23.976;25.0;29.976;30.0;50.0;60.0";

// The pieces of text between separators; empty pieces are skipped.
std::vector<std::wstring> SplitChoices(std::wstring_view text, wchar_t separator);

// The list as the page shows it: the choices, and the rate's own three-decimal
// item when no choice is that rate, in the order of their numbers; selected
// is the index of the rate's item. A choice is the rate when both are the
// same to three decimals, which is all the filter keeps of a rate.
struct FrameRateList {
    std::vector<std::wstring> items;
    size_t selected = 0;
};
FrameRateList FrameRateListFor(std::wstring_view choices, float rate);

}  // namespace lumaren
