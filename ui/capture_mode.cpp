/*
 * Turns a capture source into the states of the page's controls, and a clicked mode button back
 * into a capture source. Neither function keeps any state.
 */
#include "ui/capture_mode.h"

#include "filter/filter_settings.h"
#include "resources/resource.h"

namespace lumaren {

CaptureModeDisplay ModeDisplayFor(LONG captureSource) noexcept {
    switch (captureSource) {
    case Window:
    case WindowScreenArea:
        // Both window sources share this button, as WindowScreenArea has none of its own.
        return {IDC_MODE_WINDOW, false, false, false, true};
    case AroundMouse:
        return {IDC_MODE_AROUND_MOUSE, false, true, false, false};
    case EntireScreen:
        return {IDC_MODE_ENTIRE_SCREEN, false, false, false, false};
    default:
        return {IDC_MODE_REGION, true, true, true, false};
    }
}

std::optional<LONG> ModeAfterClick(LONG captureSource, int control) noexcept {
    LONG wanted = 0;
    switch (control) {
    case IDC_MODE_REGION: wanted = Region; break;
    case IDC_MODE_WINDOW: return Window;
    case IDC_MODE_AROUND_MOUSE: wanted = AroundMouse; break;
    case IDC_MODE_ENTIRE_SCREEN: wanted = EntireScreen; break;
    default: return std::nullopt;
    }
    // Clicking the region button gives Region while EntireScreen is set, but nothing while Region
    // is.
    if (captureSource == wanted) return std::nullopt;
    return wanted;
}

}  // namespace lumaren
