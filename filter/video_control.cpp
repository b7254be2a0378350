// IVideoProperties: frame rate, output size, mouse decorations, caption,
// screenshots, preview and overlays.
#include "filter/control_pattern.h"

#include <limits>

#include "filter/stored_settings.h"
#include "stream/output_format.h"
#include "stream/virtual_camera_pin.h"

namespace lumaren {

using F = CVirtualCameraFilter;

namespace {

// An opaque ARGB colour from a COLORREF.
uint32_t ArgbOf(COLORREF colour) noexcept {
    // GetRValue reads the lowest byte of a COLORREF, while ARGB wants red in bits 16 to 23, so red
    // and blue trade places: 0x00FF0000, pure blue, becomes 0xFF0000FF. The COLORREF's own top
    // byte is dropped.
    return 0xFF000000u | (static_cast<uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

uint32_t ArgbOf(BYTE red, BYTE green, BYTE blue, BYTE alpha) noexcept {
    // Alpha, red and green are widened to unsigned before the shift, since a BYTE alone promotes
    // to a signed int, which an alpha of 128 or more shifted by 24 would overflow. Red 255, green
    // 128, blue 0, alpha 128 gives 0x80FF8000.
    return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
           (static_cast<uint32_t>(green) << 8) | blue;
}

// An overlay operation's success as its HRESULT.
template <typename Operation>
HRESULT OverlayResult(Operation operation) noexcept {
    // An operation that returns false becomes E_FAIL with no further detail. Callers convert their
    // BSTR arguments inside the lambda, so that an exception from the conversion is raised within
    // ComBoundary and not ahead of it.
    return dshow::ComBoundary([&] { return operation() ? S_OK : E_FAIL; });
}

// Clamps a 64-bit sum to the 32-bit LONG range, where a plain cast would wrap: 2147483000 + 1000 =
// 2147484000 comes back as 2147483647 rather than as a negative number.
LONG Saturated(int64_t value) noexcept {
    if (value > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
    if (value < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(value);
}

}  // namespace

// The flag lines name property and field separately, since these can differ:
// MatchOutputSizeToSourceSize goes with the field MatchOutputSizeToSourceSizeKey.
LUMAREN_STORED_VALUE(MouseCursorLeftClickAnimationColor, COLORREF)
LUMAREN_STORED_VALUE(MouseCursorRightClickAnimationColor, COLORREF)
LUMAREN_STORED_VALUE(MouseHotSpotColor, COLORREF)
LUMAREN_STORED_VALUE(ScreenshotSavingMode, LONG)
LUMAREN_STORED_VALUE(ScreenshotImageFormat, LONG)
LUMAREN_STORED_VALUE(ScreenshotTimerPeriod, LONG)
LUMAREN_STORED_FLAG(MatchOutputSizeToSourceSize, MatchOutputSizeToSourceSizeKey)
LUMAREN_STORED_FLAG(CaptureMouseCursor, CaptureMouseCursor)
LUMAREN_STORED_FLAG(AnimateMouseButtons, AnimateMouseButtons)
LUMAREN_STORED_FLAG(AnimateMouseClicks, AnimateMouseClicks)
LUMAREN_STORED_FLAG(ShowMouseHotSpot, ShowMouseHotSpot)
LUMAREN_STORED_FLAG(KeepAspectRatio, KeepAspectRatio)
LUMAREN_STORED_FLAG(CaptureTransparentControls, CaptureTransparentControls)

HRESULT STDMETHODCALLTYPE F::GetFPS(float* value) { return Get(&FilterSettings::FPS, value); }

HRESULT STDMETHODCALLTYPE F::SetFPS(float value) {
    return Update([&](FilterSettings& s) {
        // The frame period divides by trunc(fps x 1000).
        if (!IsUsableFrameRate(value)) {
            wchar_t message[128];
            // %g prints at most six significant digits, so the message stays far below the 128
            // characters of the buffer, infinities and NaNs included.
            std::swprintf(message, 128, L"Frame rate '%g' is invalid.", static_cast<double>(value));
            s.LastErrorText = message;
            return E_INVALIDARG;
        }
        s.FPS = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetOutputWidth(LONG* value) {
    return Get(&FilterSettings::OutputWidth, value);
}

// The new width is tested against the height held now, so the order matters to a host that changes
// both. From 100x60000 to 60000x100, width first is tested as 60000x60000, height first as
// 100x100. A held height of 0 or less skips the pair test and leaves only the sign test.
HRESULT STDMETHODCALLTYPE F::SetOutputWidth(LONG value) {
    return Update([&](FilterSettings& s) {
        // With the current height, the frame must fit a 32-bit image size.
        if (value <= 0 || (s.OutputHeight > 0 && !IsRepresentableFrame(value, s.OutputHeight)))
            return Reject(L"Output width '%ld' is invalid.", value);
        s.OutputWidth = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetOutputHeight(LONG* value) {
    return Get(&FilterSettings::OutputHeight, value);
}

HRESULT STDMETHODCALLTYPE F::SetOutputHeight(LONG value) {
    return Update([&](FilterSettings& s) {
        if (value <= 0 || (s.OutputWidth > 0 && !IsRepresentableFrame(s.OutputWidth, value)))
            return Reject(L"Output height '%ld' is invalid.", value);
        s.OutputHeight = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetMouseAnimationDuration(LONG* value) {
    return Get(&FilterSettings::MouseAnimationDuration, value);
}

HRESULT STDMETHODCALLTYPE F::SetMouseAnimationDuration(LONG value) {
    return Update([&](FilterSettings& s) {
        if (value <= 0) return Reject(L"Mouse animation duration '%ld' is invalid.", value);
        s.MouseAnimationDuration = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetMouseSpotRadius(LONG* value) {
    return Get(&FilterSettings::MouseSpotRadius, value);
}

HRESULT STDMETHODCALLTYPE F::SetMouseSpotRadius(LONG value) {
    return Update([&](FilterSettings& s) {
        // Both 0 and 1 are refused; 2 is the smallest radius accepted.
        if (value <= 1) return Reject(L"Mouse spot radius '%ld' is invalid.", value);
        s.MouseSpotRadius = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetCaptionText(BSTR* value) {
    return GetText(&FilterSettings::CaptionText, value);
}

HRESULT STDMETHODCALLTYPE F::SetCaptionText(BSTR value) {
    return Update([&](FilterSettings& s) {
        // CaptionText has no entry in kStoredSettings, so the settings table neither saves nor
        // loads it.
        s.CaptionText = TextOf(value);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetSourceSize(LONG* width, LONG* height) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!width || !height) return PointerError();
        return AllOrNothing([&] {
            // The refresh has to precede the reads, since the sizes are returned from settings_ as
            // held. Both outputs are written only after it, so they stay untouched if it throws.
            UpdateCaptureGeometry();
            *width = settings_.SourceWidth;
            *height = settings_.SourceHeight;
            return S_OK;
        });
    });
}

HRESULT STDMETHODCALLTYPE F::GetScreenshotOutputFolder(BSTR* value) {
    return GetText(&FilterSettings::ScreenshotOutputFolder, value);
}

HRESULT STDMETHODCALLTYPE F::SetScreenshotOutputFolder(BSTR value) {
    return Update([&](FilterSettings& s) {
        s.ScreenshotOutputFolder = TextOf(value);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::TakeScreenshot(BSTR fileName) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        // Only places a request with the pin. Without a pin the request is dropped, and S_OK comes
        // back either way, so the result does not tell the host that a picture was taken.
        if (pin_) pin_->RequestScreenshot(TextOf(fileName));
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetPreview(HDC dc, LONG left, LONG top, LONG width, LONG height,
                                        LONG interval) {
    // A null dc is accepted with any interval, and that interval is stored too, so code dividing
    // by PreviewInterval must look at PreviewDC first. The dc is kept as the bare handle given.
    return Update([&](FilterSettings& s) {
        // The stream takes the frame count modulo the interval.
        if (dc && interval < 1) return Reject(L"Preview interval '%ld' is invalid.", interval);
        s.PreviewDC = dc;
        // PreviewRect holds edges, not a size: left 100 and width 640 give right 740. The sum is
        // made in 64 bits because left + width can exceed a LONG, and Saturated then holds the
        // edge at the limit.
        s.PreviewRect = {left, top, Saturated(int64_t{left} + width), Saturated(int64_t{top} + height)};
        s.PreviewInterval = interval;
        return S_OK;
    });
}

// --- Overlays: only the list's own lock, no update, LastErrorText untouched ---

HRESULT STDMETHODCALLTYPE F::AddTextOverlay(LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize,
                                            VARIANT_BOOL bold, VARIANT_BOOL italic,
                                            VARIANT_BOOL underline, COLORREF textColor) {
    return OverlayResult([&] {
        return overlays_.AddText(x, y, TextOf(text), TextOf(fontFamily), fontSize, FromVariantBool(bold),
                                 FromVariantBool(italic), FromVariantBool(underline), ArgbOf(textColor),
                                 NoBackground);
    });
}

HRESULT STDMETHODCALLTYPE F::AddTextOverlayARGB(LONG x, LONG y, BSTR text, BSTR fontFamily,
                                                LONG fontSize, VARIANT_BOOL bold, VARIANT_BOOL italic,
                                                VARIANT_BOOL underline, BYTE red, BYTE green, BYTE blue,
                                                BYTE alpha) {
    // The host's alpha is used as given, where the COLORREF of AddTextOverlay ends up with alpha
    // 255.
    return OverlayResult([&] {
        return overlays_.AddText(x, y, TextOf(text), TextOf(fontFamily), fontSize, FromVariantBool(bold),
                                 FromVariantBool(italic), FromVariantBool(underline),
                                 ArgbOf(red, green, blue, alpha), NoBackground);
    });
}

HRESULT STDMETHODCALLTYPE F::AddTextOverlayWithBackground(LONG x, LONG y, BSTR text, BSTR fontFamily,
                                                          LONG fontSize, VARIANT_BOOL bold,
                                                          VARIANT_BOOL italic, VARIANT_BOOL underline,
                                                          COLORREF textColor,
                                                          COLORREF backgroundColor) {
    return OverlayResult([&] {
        return overlays_.AddText(x, y, TextOf(text), TextOf(fontFamily), fontSize, FromVariantBool(bold),
                                 FromVariantBool(italic), FromVariantBool(underline), ArgbOf(textColor),
                                 ArgbOf(backgroundColor));
    });
}

HRESULT STDMETHODCALLTYPE F::AddTextOverlayWithBackgroundARGB(
    LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize, VARIANT_BOOL bold, VARIANT_BOOL italic,
    VARIANT_BOOL underline, BYTE textRed, BYTE textGreen, BYTE textBlue, BYTE textAlpha,
    BYTE backgroundRed, BYTE backgroundGreen, BYTE backgroundBlue, BYTE backgroundAlpha) {
    return OverlayResult([&] {
        // The eight colour arguments are all BYTEs, so swapped ones would compile without
        // complaint; each group must reach ArgbOf as red, green, blue, alpha.
        return overlays_.AddText(x, y, TextOf(text), TextOf(fontFamily), fontSize, FromVariantBool(bold),
                                 FromVariantBool(italic), FromVariantBool(underline),
                                 ArgbOf(textRed, textGreen, textBlue, textAlpha),
                                 ArgbOf(backgroundRed, backgroundGreen, backgroundBlue, backgroundAlpha));
    });
}

HRESULT STDMETHODCALLTYPE F::AddImageOverlay(LONG x, LONG y, BSTR fileName) {
    return OverlayResult([&] {
        return overlays_.AddImage(x, y, TextOf(fileName));
    });
}

// The count is taken without settingsLock_, so another thread may add or remove overlays before
// the host uses it as a bound for indexes.
HRESULT STDMETHODCALLTYPE F::GetOverlayCount(LONG* count) {
    if (!count) return E_POINTER;
    *count = overlays_.Count();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE F::RemoveOverlay(LONG index) {
    return dshow::ComBoundary([&] {
        // No result of Remove is looked at, so S_OK says nothing about whether the index named an
        // overlay; the setters below answer E_FAIL when the list reports failure.
        overlays_.Remove(index);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetOverlayText(LONG index, BSTR text) {
    return OverlayResult([&] {
        return overlays_.SetText(index, TextOf(text));
    });
}

HRESULT STDMETHODCALLTYPE F::SetOverlayPosition(LONG index, LONG x, LONG y) {
    return OverlayResult([&] {
        return overlays_.SetPosition(index, x, y);
    });
}

HRESULT STDMETHODCALLTYPE F::SetOverlayVisible(LONG index, VARIANT_BOOL visible) {
    return OverlayResult([&] {
        return overlays_.SetVisible(index, FromVariantBool(visible));
    });
}

HRESULT STDMETHODCALLTYPE F::ClearOverlays() {
    return dshow::ComBoundary([&] {
        // As in RemoveOverlay, nothing from the list is checked: S_OK means that Clear returned.
        overlays_.Clear();
        return S_OK;
    });
}

}  // namespace lumaren
