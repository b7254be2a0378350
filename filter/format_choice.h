// The output size and rate a host chooses through the pin's stream
// configuration, and the filter's own choice that it replaces for a while.
#pragma once

#include <cstdint>

#include "filter/filter_settings.h"

namespace lumaren {

struct FormatChoice {
    int32_t width = 0;
    int32_t height = 0;
    bool matchSourceSize = false;
    float fps = 0.0f;
    bool operator==(const FormatChoice&) const = default;
};

// While a host's format is held: what the filter had chosen before the
// host's first format, and what the host set last.
struct HostChoice {
    FormatChoice own;
    FormatChoice set;
};

FormatChoice ChoiceOf(const FilterSettings& settings) noexcept;
void ApplyChoice(FilterSettings& settings, const FormatChoice& choice) noexcept;

// What the settings become when the host lets go: each value the host set
// and nobody changed since goes back to the filter's own; a value changed
// since stays.
FormatChoice ReleasedChoice(const FormatChoice& now, const HostChoice& host) noexcept;

}  // namespace lumaren
