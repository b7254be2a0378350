/*
 * Cuts a separated text into pieces and builds from the rate choices a list in numeric order, with
 * the current rate always in it.
 */
#include "ui/frame_rate_choices.h"

#include <algorithm>

#include "filter/setting_text.h"

namespace lumaren {

std::vector<std::wstring> SplitChoices(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::wstring_view::npos) end = text.size();
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        // After the last piece this is size() + 1, which ends the loop.
        start = end + 1;
    }
    return pieces;
}

FrameRateList FrameRateListFor(std::wstring_view choices, float rate) {
    struct Item {
        double value;
        std::wstring text;
    };
    std::vector<Item> items;
    for (std::wstring& choice : SplitChoices(choices, L';')) {
        const auto value = ParseLeadingFloat(choice);
        // The number is parsed before the text is moved out; a choice without one sorts as 0.
        items.push_back({value ? *value : 0.0, std::move(choice)});
    }
    const std::wstring rateText = FormatFps(rate);
    // Comparing the formatted texts hides float and double differences. Rate 24 matches no choice,
    // so its own text goes between "23.976" and "25.0".
    auto isRate = [&](const Item& item) { return FormatFps(static_cast<float>(item.value)) == rateText; };
    if (std::none_of(items.begin(), items.end(), isRate)) items.push_back({rate, rateText});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.value < b.value; });

    FrameRateList list;
    // Searched after the sort, which moves the items.
    list.selected = static_cast<size_t>(std::find_if(items.begin(), items.end(), isRate) - items.begin());
    for (Item& item : items) list.items.push_back(std::move(item.text));
    return list;
}

}  // namespace lumaren
