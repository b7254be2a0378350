// The mouse pointer drawn into each frame, with the optional button picture,
// click rings that grow while a button is held, and a translucent hot-spot disc.
#pragma once

#include <windows.h>

#include <cstdint>

#include "directshow/gdiplus_handles.h"
#include "directshow/win32_handles.h"

namespace lumaren {

struct CursorSettings {
    bool animateMouseButtons = false;
    bool animateMouseClicks = false;
    bool showMouseHotSpot = false;
    COLORREF leftClickColor = 0;
    COLORREF rightClickColor = 0;
    COLORREF hotSpotColor = 0;
    int32_t animationDuration = 0;  // milliseconds
    int32_t spotRadius = 0;
    float fps = 0;
};

// Ring timing, counted in frames: N frames per cycle, thresholds T1 and T2.
struct ClickAnimation {
    int32_t frames = 0;
    int32_t firstThreshold = 0;
    int32_t secondThreshold = 0;

    // N = trunc(duration x fps / 1000) in single precision; T1 = N / 3; T2 = 2 T1.
    static ClickAnimation For(int32_t durationMs, float fps) noexcept;
    // The ring radius for this frame of a held button (0: no ring this
    // frame), advancing the button's counter.
    int32_t NextRing(int32_t& counter) const noexcept;
};

// ARGB of the hot-spot disc: half opacity of the COLORREF's colour.
uint32_t HotSpotArgb(COLORREF colour) noexcept;

class MouseCursorDrawer {
public:
    MouseCursorDrawer() noexcept;
    MouseCursorDrawer(const MouseCursorDrawer&) = delete;
    MouseCursorDrawer& operator=(const MouseCursorDrawer&) = delete;

    // Rebuilds pens and brushes; restarts the ring cycle when clicks are animated.
    void ApplyCursorSettings(const CursorSettings& settings);
    // origin: the screen point of the surface's top-left pixel.
    void DrawMouseCursor(HDC surface, POINT origin, const CURSORINFO& cursor);

    const ClickAnimation& Animation() const noexcept { return animation_; }
    int32_t LeftCounter() const noexcept { return leftCounter_; }
    int32_t RightCounter() const noexcept { return rightCounter_; }

private:
    void DrawRing(HDC surface, POINT p, HPEN pen, int32_t& counter);
    void DrawButtons(HDC surface, POINT p, bool leftDown, bool rightDown);
    void FillButton(HDC surface, POINT seed, HBRUSH brush);
    void FillHotSpot(Gdiplus::GpGraphics* graphics, POINT p);

    CursorSettings settings_{};
    dshow::UniqueIcon buttonsIcon_;
    // A 24-bit surface of the picture's size, on which it is filled.
    dshow::UniqueBitmap buttonsBitmap_;
    dshow::UniqueDc buttonsDc_;
    bool buttonsSwapped_ = false;
    dshow::UniqueBrush leftFill_;
    dshow::UniqueBrush rightFill_;
    dshow::UniquePen leftRing_;
    dshow::UniquePen rightRing_;
    dshow::UniqueGpSolidFill hotSpotBrush_;
    ClickAnimation animation_{};
    int32_t leftCounter_ = 0;
    int32_t rightCounter_ = 0;
};

}  // namespace lumaren
