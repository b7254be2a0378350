/*
 * Keeps text and image overlays in a list and paints them onto a surface in index order, so later
 * ones cover earlier ones. The Add methods build a complete overlay, with its font, brushes or
 * bitmap, before Append puts it in the list, so a failure leaves the list as it was. The other
 * edits find their overlay through At. Edits and drawing hold the same lock, so an edit made from
 * another thread waits until the current drawing pass ends.
 */
#include "decorations/overlay_list.h"

#include <gdiplus.h>

#include <new>

#include "decorations/overlay_font.h"
#include "decorations/text_template.h"
#include "directshow/gdiplus_handles.h"

namespace lumaren {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace OverlayDrawer {

// Text at a point, with an optional box behind it. The text is parsed when it is set, and each
// draw only expands the parsed template for the given stream time.
class TextOverlay final : public Overlay {
public:
    // Takes the GDI+ objects only when it is made: parsing the text may run
    // out of memory, and they then stay with the caller.
    TextOverlay(float x, float y, dshow::UniqueGpFont&& font, std::wstring text,
                dshow::UniqueGpSolidFill&& textBrush, dshow::UniqueGpSolidFill&& backgroundBrush)
        : Overlay(x, y) {
        SetText(std::move(text));
        font_ = std::move(font);
        textBrush_ = std::move(textBrush);
        backgroundBrush_ = std::move(backgroundBrush);
    }

    void SetText(std::wstring text) {
        text_ = std::move(text);
        // Text shorter than the shortest placeholder is not parsed at all. When the flag is false,
        // Draw shows text_ as it stands and does not consult template_, which may still hold an
        // earlier text.
        hasPlaceholders_ = text_.size() >= kShortestPlaceholder && template_.Parse(text_);
    }

    void Draw(GpGraphics* graphics, REFERENCE_TIME streamTime) override {
        if (!Visible) return;
        std::wstring shown = text_;
        // Expand writes its result into shown; when it fails, the template's last text is drawn in
        // its place.
        if (hasPlaceholders_ && !template_.Expand(shown, streamTime)) shown = template_.LastText();
        // A layout rectangle of zero width and height sets no limit, so GDI+ neither wraps nor
        // clips the text; only the corner matters.
        const RectF layout(X, Y, 0.0f, 0.0f);
        const INT length = static_cast<INT>(shown.size());
        // The box takes its size from the expanded text, so it can change from frame to frame. It
        // is painted first to lie beneath the letters, and a failed or empty measurement drops
        // only the box.
        if (backgroundBrush_) {
            RectF box;
            if (GdipMeasureString(graphics, shown.c_str(), length, font_.get(), &layout, nullptr, &box,
                                  nullptr, nullptr) == Ok &&
                box.Width > 1.1920929e-7f && box.Height > 1.1920929e-7f)
                GdipFillRectangle(graphics, backgroundBrush_.get(), box.X, box.Y, box.Width, box.Height);
        }
        GdipDrawString(graphics, shown.c_str(), length, font_.get(), &layout, nullptr, textBrush_.get());
    }

private:
    dshow::UniqueGpFont font_;
    dshow::UniqueGpSolidFill textBrush_;
    dshow::UniqueGpSolidFill backgroundBrush_;
    std::wstring text_;
    TextTemplate template_;
    bool hasPlaceholders_ = false;
};

class ImageOverlay final : public Overlay {
public:
    ImageOverlay(float x, float y, dshow::UniqueGpBitmap&& bitmap) noexcept
        : Overlay(x, y), bitmap_(std::move(bitmap)) {}

    void Draw(GpGraphics* graphics, REFERENCE_TIME) override {
        if (Visible) GdipDrawImage(graphics, bitmap_.get(), X, Y);
    }

private:
    dshow::UniqueGpBitmap bitmap_;
};

}  // namespace OverlayDrawer

OverlayList::~OverlayList() { Clear(); }

// The caller holds lock_. If the vector can't grow, the overlay is still owned by the parameter
// and is destroyed on return. count_ changes only after the insertion has succeeded.
bool OverlayList::Append(std::unique_ptr<OverlayDrawer::Overlay> overlay) {
    try {
        overlays_.push_back(std::move(overlay));
    } catch (const std::bad_alloc&) {
        return false;
    }
    count_ = static_cast<int>(overlays_.size());
    return true;
}

// The caller holds lock_ and must go on holding it while using the pointer, since Remove or Clear
// would destroy the overlay. Null for a negative index or one past the end.
OverlayDrawer::Overlay* OverlayList::At(int index) const noexcept {
    if (index < 0 || index >= static_cast<int>(overlays_.size())) return nullptr;
    return overlays_[static_cast<size_t>(index)].get();
}

bool OverlayList::AddText(int x, int y, const std::wstring& text, const std::wstring& fontFamily,
                          int fontSize, bool bold, bool italic, bool underline, uint32_t textColor,
                          uint32_t backgroundColor) {
    dshow::CAutoLock lock(&lock_);
    // The styles are separate bits: bold and underline together give 1 | 4 = 5.
    const int style = (bold ? FontStyleBold : 0) | (italic ? FontStyleItalic : 0) |
                      (underline ? FontStyleUnderline : 0);
    dshow::UniqueGpFont font;
    if (CreateOverlayFont(fontFamily, static_cast<float>(fontSize), style, font.put()) != Ok || !font)
        return false;
    dshow::UniqueGpSolidFill textBrush;
    dshow::UniqueGpSolidFill backgroundBrush;
    // Only the exact NoBackground value leaves the background brush empty, which is how Draw knows
    // to paint no box.
    if (GdipCreateSolidFill(textColor, textBrush.put()) != Ok ||
        (backgroundColor != NoBackground && GdipCreateSolidFill(backgroundColor, backgroundBrush.put()) != Ok))
        return false;
    std::unique_ptr<OverlayDrawer::Overlay> overlay;
    try {
        overlay = std::make_unique<OverlayDrawer::TextOverlay>(static_cast<float>(x), static_cast<float>(y),
                                                               std::move(font), text, std::move(textBrush),
                                                               std::move(backgroundBrush));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return Append(std::move(overlay));
}

bool OverlayList::AddImage(int x, int y, const std::wstring& fileName) {
    dshow::CAutoLock lock(&lock_);
    dshow::UniqueGpBitmap bitmap;
    if (GdipCreateBitmapFromFile(fileName.c_str(), bitmap.put()) != Ok || !bitmap) return false;
    // If the allocation returns null the constructor does not run, so the bitmap has not been
    // moved and is still released by its local owner.
    std::unique_ptr<OverlayDrawer::Overlay> overlay(new (std::nothrow) OverlayDrawer::ImageOverlay(
        static_cast<float>(x), static_cast<float>(y), std::move(bitmap)));
    if (!overlay) return false;
    return Append(std::move(overlay));
}

// The overlays behind it move down by one: after removing index 1 of three, the former index 2 is
// index 1. Indexes held by callers have to follow. A bad index changes nothing.
void OverlayList::Remove(int index) {
    dshow::CAutoLock lock(&lock_);
    if (!At(index)) return;
    overlays_.erase(overlays_.begin() + index);
    count_ = static_cast<int>(overlays_.size());
}

// True means that the index exists; an image overlay at that index is left unchanged.
bool OverlayList::SetText(int index, const std::wstring& text) {
    dshow::CAutoLock lock(&lock_);
    OverlayDrawer::Overlay* overlay = At(index);
    if (!overlay) return false;
    if (auto* textOverlay = dynamic_cast<OverlayDrawer::TextOverlay*>(overlay))
        textOverlay->SetText(text);
    return true;
}

bool OverlayList::SetPosition(int index, int x, int y) {
    dshow::CAutoLock lock(&lock_);
    OverlayDrawer::Overlay* overlay = At(index);
    if (!overlay) return false;
    overlay->X = static_cast<float>(x);
    overlay->Y = static_cast<float>(y);
    return true;
}

// A hidden overlay keeps its index and is passed over when drawn.
bool OverlayList::SetVisible(int index, bool visible) {
    dshow::CAutoLock lock(&lock_);
    OverlayDrawer::Overlay* overlay = At(index);
    if (!overlay) return false;
    overlay->Visible = visible;
    return true;
}

void OverlayList::Clear() {
    dshow::CAutoLock lock(&lock_);
    overlays_.clear();
    overlays_.shrink_to_fit();
    count_ = 0;
}

// The lock is held for the whole pass, so the overlay pointers stay valid while they draw.
void OverlayList::DrawAll(HDC outputSurface, REFERENCE_TIME streamTime) {
    dshow::UniqueGpGraphics graphics;
    if (GdipCreateFromHDC(outputSurface, graphics.put()) != Ok || !graphics) return;
    dshow::CAutoLock lock(&lock_);
    for (const auto& overlay : overlays_) overlay->Draw(graphics.get(), streamTime);
}

}  // namespace lumaren
