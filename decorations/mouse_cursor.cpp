/*
 * Draws the mouse pointer on a GDI surface, then over it the button picture, the click rings and
 * the hot-spot disc, in that order. DrawMouseCursor turns the screen position into a surface
 * position and passes it to the helper of each enabled decoration. ApplyCursorSettings has to run
 * first, since it makes the pens and brushes that the helpers only use. Each button has its own
 * ring counter, kept between calls, so rings grow with the number of frames drawn while the button
 * is held and not with a clock.
 */
#include "decorations/mouse_cursor.h"

#include <gdiplus.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "directshow/module_instance.h"
#include "resources/resource.h"

namespace lumaren {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// 500 ms at 25 fps gives 12.5, cut to 12 frames, with thresholds 4 and 8.
ClickAnimation ClickAnimation::For(int32_t durationMs, float fps) noexcept {
    const float frames = static_cast<float>(durationMs) * fps / 1000.0f;
    ClickAnimation a;
    // The range is tested before the cast, because converting a NaN or an out-of-range float to
    // int32_t is undefined.
    if (!std::isfinite(frames) || frames <= 0.0f)
        a.frames = 0;
    else if (frames >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        a.frames = std::numeric_limits<int32_t>::max();
    else
        a.frames = static_cast<int32_t>(frames);
    // Dividing before doubling keeps the second threshold within int32_t for the largest frame
    // count. The remainder lengthens the last stage: 20 frames give 6 and 12, so stages of 6, 6
    // and 8 frames.
    a.firstThreshold = a.frames / 3;
    a.secondThreshold = 2 * a.firstThreshold;
    return a;
}

// With 12 frames and a counter at 0, the calls return 5 four times, 10 four times, 15 four times,
// then one 0 that restarts the cycle. With 0 frames the result stays 0.
int32_t ClickAnimation::NextRing(int32_t& counter) const noexcept {
    if (counter >= frames) {
        counter = 0;
        return 0;
    }
    int32_t radius = 5;
    if (counter >= firstThreshold) {
        radius = 10;
        if (counter >= secondThreshold) radius += 5;
    }
    ++counter;
    return radius;
}

// A COLORREF has red in its lowest byte and ARGB has blue there, so the two change places:
// 0x000080FF becomes 0x80FF8000.
uint32_t HotSpotArgb(COLORREF colour) noexcept {
    return 0x80000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

MouseCursorDrawer::MouseCursorDrawer() noexcept
    : buttonsIcon_(static_cast<HICON>(LoadImageW(dshow::ModuleInstance(),
                                                 MAKEINTRESOURCEW(IDI_MOUSE_BUTTONS), IMAGE_ICON,
                                                 32, 32, LR_DEFAULTCOLOR))),
      buttonsSwapped_(GetSystemMetrics(SM_SWAPBUTTON) != 0) {}

void MouseCursorDrawer::ApplyCursorSettings(const CursorSettings& settings) {
    settings_ = settings;
    leftFill_.reset(CreateSolidBrush(settings.leftClickColor));
    rightFill_.reset(CreateSolidBrush(settings.rightClickColor));
    leftRing_.reset(CreatePen(PS_SOLID, 2, settings.leftClickColor));
    rightRing_.reset(CreatePen(PS_SOLID, 2, settings.rightClickColor));
    // An empty brush makes DrawMouseCursor leave out the disc.
    if (GdipCreateSolidFill(HotSpotArgb(settings.hotSpotColor), hotSpotBrush_.put()) != Ok)
        hotSpotBrush_.reset();
    if (settings.animateMouseClicks) {
        animation_ = ClickAnimation::For(settings.animationDuration, settings.fps);
        // Starting at the end of the cycle makes the first held frame return radius 0 and reset
        // the counter; the first ring follows one frame later.
        leftCounter_ = animation_.frames;
        rightCounter_ = animation_.frames;
    }
}

// FloodFill stops at pixels equal to its border colour, and on a 32-bit
// surface it compares the fourth byte too, which DrawIcon sets where an
// icon has alpha: the fill would pass the black lines. So the picture is
// drawn and filled over a copy of the spot on a 24-bit surface and copied back.
void MouseCursorDrawer::DrawButtons(HDC surface, POINT p, bool leftDown, bool rightDown) {
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    // Made on first use and then kept. If either step fails, buttonsDc_ stays empty and the next
    // call tries again.
    if (!buttonsDc_) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        buttonsBitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!buttonsBitmap_) return;
        buttonsDc_.reset(CreateCompatibleDC(nullptr));
        if (!buttonsDc_) return;
        // buttonsDc_ is declared after buttonsBitmap_ and so destroyed before it; a bitmap still
        // selected into a DC can't be deleted.
        SelectObject(buttonsDc_.get(), buttonsBitmap_.get());
        SelectObject(buttonsDc_.get(), GetStockObject(NULL_BRUSH));
    }
    HDC buttons = buttonsDc_.get();
    BitBlt(buttons, 0, 0, width, height, surface, p.x, p.y, SRCCOPY);
    if (buttonsIcon_) DrawIcon(buttons, 0, 0, buttonsIcon_.get());
    if (leftDown) FillButton(buttons, {10, 10}, leftFill_.get());
    if (rightDown) FillButton(buttons, {20, 10}, rightFill_.get());
    BitBlt(surface, p.x, p.y, width, height, buttons, 0, 0, SRCCOPY);
}

void MouseCursorDrawer::FillButton(HDC surface, POINT seed, HBRUSH brush) {
    SelectObject(surface, brush);
    FloodFill(surface, seed.x, seed.y, RGB(0, 0, 0));
    // The surface keeps its hollow brush between decorations.
    SelectObject(surface, GetStockObject(NULL_BRUSH));
}

// Ellipse also fills its inside with the surface's current brush, so the ring is a bare outline
// only if the caller's surface holds a hollow one.
void MouseCursorDrawer::DrawRing(HDC surface, POINT p, HPEN pen, int32_t& counter) {
    const int32_t r = animation_.NextRing(counter);
    if (r == 0) return;
    {
        const dshow::SelectedObject ring(surface, pen);
        Ellipse(surface, p.x - r, p.y - r, p.x + r, p.y + r);
    }
    SelectObject(surface, GetStockObject(NULL_BRUSH));
}

void MouseCursorDrawer::FillHotSpot(GpGraphics* graphics, POINT p) {
    // A disc that reaches past the surface's farthest corner looks the same
    // as one that just reaches it; the smaller one keeps its box in int.
    int64_t r = settings_.spotRadius;
    // For a 1920 x 1080 surface with p at its top-left corner the farthest corner is about 2202.9
    // away, so a radius of 100000 is cut to 2204.
    GpRect bounds{};
    if (r > 0 && GdipGetVisibleClipBoundsI(graphics, &bounds) == Ok) {
        const double dx = std::max(std::fabs(double(p.x) - bounds.X),
                                   std::fabs(double(bounds.X) + bounds.Width - p.x));
        const double dy = std::max(std::fabs(double(p.y) - bounds.Y),
                                   std::fabs(double(bounds.Y) + bounds.Height - p.y));
        r = std::min<int64_t>(r, static_cast<int64_t>(std::ceil(std::hypot(dx, dy))) + 1);
    }
    // Worked out in 64 bits, so a box that does not fit INT is skipped and can't wrap round to a
    // wrong place.
    const int64_t box[4] = {int64_t{p.x} - r, int64_t{p.y} - r, 2 * r, 2 * r};
    for (const int64_t v : box)
        if (v < std::numeric_limits<INT>::min() || v > std::numeric_limits<INT>::max()) return;
    GdipFillEllipseI(graphics, hotSpotBrush_.get(), static_cast<INT>(box[0]), static_cast<INT>(box[1]),
                     static_cast<INT>(box[2]), static_cast<INT>(box[3]));
}

void MouseCursorDrawer::DrawMouseCursor(HDC surface, POINT origin, const CURSORINFO& cursor) {
    const POINT p{cursor.ptScreenPos.x - origin.x, cursor.ptScreenPos.y - origin.y};

    if (cursor.hCursor) {
        ICONINFO info{};
        POINT hotSpot{0, 0};
        // Without a readable hot spot the image is drawn from its corner.
        if (GetIconInfo(cursor.hCursor, &info)) {
            // The call hands over copies of the cursor's bitmaps.
            const dshow::UniqueBitmap mask(info.hbmMask);
            const dshow::UniqueBitmap colour(info.hbmColor);
            hotSpot = {static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
        }
        // Puts the hot spot, not the image corner, on p: with p at (100, 50) and a hot spot of (5,
        // 3) the image starts at (95, 47).
        DrawIcon(surface, p.x - hotSpot.x, p.y - hotSpot.y, cursor.hCursor);
    }

    bool leftDown = false;
    bool rightDown = false;
    if (settings_.animateMouseButtons || settings_.animateMouseClicks) {
        leftDown = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
        rightDown = (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
        // GetAsyncKeyState reports the physical buttons, so a swapped mouse needs them exchanged
        // to match the left and right colours.
        if (buttonsSwapped_) std::swap(leftDown, rightDown);
    }

    if (settings_.animateMouseButtons && (leftDown || rightDown)) DrawButtons(surface, p, leftDown, rightDown);

    if (settings_.animateMouseClicks) {
        // A released button's counter stays where it stopped, and the next press goes on from
        // there.
        if (leftDown) DrawRing(surface, p, leftRing_.get(), leftCounter_);
        if (rightDown) DrawRing(surface, p, rightRing_.get(), rightCounter_);
    }

    if (settings_.showMouseHotSpot && hotSpotBrush_) {
        dshow::UniqueGpGraphics graphics;
        if (GdipCreateFromHDC(surface, graphics.put()) == Ok && graphics) FillHotSpot(graphics.get(), p);
    }
}

}  // namespace lumaren
