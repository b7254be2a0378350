/*
 * Moves the output size, match flag and rate between the settings and a FormatChoice, and works
 * out which of them return to the filter's own values when a host lets go. Size and rate are
 * decided separately.
 */
#include "filter/format_choice.h"

namespace lumaren {

FormatChoice ChoiceOf(const FilterSettings& s) noexcept {
    return {s.OutputWidth, s.OutputHeight, s.MatchOutputSizeToSourceSizeKey, s.FPS};
}

void ApplyChoice(FilterSettings& s, const FormatChoice& choice) noexcept {
    s.OutputWidth = choice.width;
    s.OutputHeight = choice.height;
    s.MatchOutputSizeToSourceSizeKey = choice.matchSourceSize;
    s.FPS = choice.fps;
}

FormatChoice ReleasedChoice(const FormatChoice& now, const HostChoice& host) noexcept {
    // The size is one value: a width changed alone still changed the size.
    const bool sizeUntouched = now.width == host.set.width && now.height == host.set.height &&
                               now.matchSourceSize == host.set.matchSourceSize;
    FormatChoice released = now;
    if (sizeUntouched) {
        released.width = host.own.width;
        released.height = host.own.height;
        released.matchSourceSize = host.own.matchSourceSize;
    }
    // With own 30 and set 60, a current 60 returns to 30, while a current 25 stays.
    if (now.fps == host.set.fps) released.fps = host.own.fps;
    return released;
}

}  // namespace lumaren
