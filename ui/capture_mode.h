// What the Capture area page shows for a capture mode, and what a click on
// one of its mode buttons does: plain functions, so the rules can be tested
// without a dialog.
#pragma once

#include <windows.h>

#include <optional>

namespace lumaren {

struct CaptureModeDisplay {
    int checkedButton;   // one of the four mode radio buttons
    bool regionOrigin;   // left and top edits
    bool regionSize;     // width and height edits
    bool pickRegion;     // the "Pick region" button
    bool windowChoice;   // the window list and the Finder Tool
    bool operator==(const CaptureModeDisplay&) const = default;
};

// Unknown modes show as a region, as the filter captures them.
CaptureModeDisplay ModeDisplayFor(LONG captureSource) noexcept;

// The capture source after a click on control, or nothing when the click
// changes nothing (and so leaves the page clean). "Contents of a window"
// always answers, so that a stored window-area mode can be turned into a
// plain window mode.
std::optional<LONG> ModeAfterClick(LONG captureSource, int control) noexcept;

}  // namespace lumaren
