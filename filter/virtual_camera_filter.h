// The screen-capturing source filter: owner of every setting, of the
// overlays and of the one output pin; answers the four control interfaces
// and names the three property pages.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <ocidl.h>

#include <memory>
#include <optional>

#include "LumarenScreenCapture.h"
#include "decorations/gdiplus_session.h"
#include "decorations/overlay_list.h"
#include "directshow/dynamic_source.h"
#include "filter/capture_geometry.h"
#include "filter/filter_settings.h"
#include "filter/format_choice.h"
#include "filter/settings_store.h"
#include "stream/pin_owner.h"

namespace lumaren {

class CVirtualCameraPin;

class CVirtualCameraFilter final : public dshow::CDynamicSource,
                                   public PinOwner,
                                   public ISpecifyPropertyPages,
                                   public ICaptureAreaProperties,
                                   public IVideoProperties,
                                   public IVersionProperties,
                                   public IStorageProperties {
public:
    // The class table's creation function.
    static dshow::CUnknown* CreateInstance(IUnknown* outer, HRESULT* result);

    CVirtualCameraFilter(IUnknown* outer, HRESULT* result);
    ~CVirtualCameraFilter() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // ISpecifyPropertyPages
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

    // ICaptureAreaProperties
    HRESULT STDMETHODCALLTYPE GetCaptureAreaSource(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureAreaSource(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureRectLeft(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureRectLeft(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureRectTop(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureRectTop(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureRectWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureRectWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureRectHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureRectHeight(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCropRectLeft(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCropRectLeft(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCropRectTop(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCropRectTop(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCropRectWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCropRectWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCropRectHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetCropRectHeight(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCropRectEnabled(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetCropRectEnabled(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetWindowToCapture(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetWindowToCapture(BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetWindowHandleToCapture(DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetWindowHandleToCapture(DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetWindowClassToCapture(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetWindowClassToCapture(BSTR value) override;
    HRESULT STDMETHODCALLTYPE IsWindowToCaptureFound(VARIANT_BOOL* found) override;
    HRESULT STDMETHODCALLTYPE GetFrameWindowMode(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetFrameWindowMode(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetFrameWindowBorderWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetFrameWindowBorderWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetFrameWindowColor(COLORREF* value) override;
    HRESULT STDMETHODCALLTYPE SetFrameWindowColor(COLORREF value) override;
    HRESULT STDMETHODCALLTYPE AddMaskRect(LONG left, LONG top, LONG width, LONG height) override;
    HRESULT STDMETHODCALLTYPE ClearMaskRects() override;
    HRESULT STDMETHODCALLTYPE SetMaskColor(COLORREF value) override;
    HRESULT STDMETHODCALLTYPE SetMaskColorRGB(BYTE red, BYTE green, BYTE blue) override;

    // IVideoProperties
    HRESULT STDMETHODCALLTYPE GetFPS(float* value) override;
    HRESULT STDMETHODCALLTYPE SetFPS(float value) override;
    HRESULT STDMETHODCALLTYPE GetMatchOutputSizeToSourceSize(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetMatchOutputSizeToSourceSize(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetOutputWidth(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetOutputWidth(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetOutputHeight(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetOutputHeight(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureMouseCursor(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureMouseCursor(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetAnimateMouseButtons(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetAnimateMouseButtons(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetAnimateMouseClicks(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetAnimateMouseClicks(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetMouseCursorLeftClickAnimationColor(COLORREF* value) override;
    HRESULT STDMETHODCALLTYPE SetMouseCursorLeftClickAnimationColor(COLORREF value) override;
    HRESULT STDMETHODCALLTYPE GetMouseCursorRightClickAnimationColor(COLORREF* value) override;
    HRESULT STDMETHODCALLTYPE SetMouseCursorRightClickAnimationColor(COLORREF value) override;
    HRESULT STDMETHODCALLTYPE GetMouseAnimationDuration(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetMouseAnimationDuration(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetMouseSpotRadius(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetMouseSpotRadius(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetShowMouseHotSpot(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetShowMouseHotSpot(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetMouseHotSpotColor(COLORREF* value) override;
    HRESULT STDMETHODCALLTYPE SetMouseHotSpotColor(COLORREF value) override;
    HRESULT STDMETHODCALLTYPE GetKeepAspectRatio(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetKeepAspectRatio(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetCaptionText(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptionText(BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetCaptureTransparentControls(VARIANT_BOOL* value) override;
    HRESULT STDMETHODCALLTYPE SetCaptureTransparentControls(VARIANT_BOOL value) override;
    HRESULT STDMETHODCALLTYPE GetSourceSize(LONG* width, LONG* height) override;
    HRESULT STDMETHODCALLTYPE GetScreenshotSavingMode(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetScreenshotSavingMode(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetScreenshotImageFormat(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetScreenshotImageFormat(LONG value) override;
    HRESULT STDMETHODCALLTYPE GetScreenshotOutputFolder(BSTR* value) override;
    HRESULT STDMETHODCALLTYPE SetScreenshotOutputFolder(BSTR value) override;
    HRESULT STDMETHODCALLTYPE GetScreenshotTimerPeriod(LONG* value) override;
    HRESULT STDMETHODCALLTYPE SetScreenshotTimerPeriod(LONG value) override;
    HRESULT STDMETHODCALLTYPE TakeScreenshot(BSTR fileName) override;
    HRESULT STDMETHODCALLTYPE SetPreview(HDC dc, LONG left, LONG top, LONG width, LONG height,
                                         LONG interval) override;
    HRESULT STDMETHODCALLTYPE AddTextOverlay(LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize,
                                             VARIANT_BOOL bold, VARIANT_BOOL italic,
                                             VARIANT_BOOL underline, COLORREF textColor) override;
    HRESULT STDMETHODCALLTYPE AddTextOverlayARGB(LONG x, LONG y, BSTR text, BSTR fontFamily,
                                                 LONG fontSize, VARIANT_BOOL bold, VARIANT_BOOL italic,
                                                 VARIANT_BOOL underline, BYTE red, BYTE green,
                                                 BYTE blue, BYTE alpha) override;
    HRESULT STDMETHODCALLTYPE AddImageOverlay(LONG x, LONG y, BSTR fileName) override;
    HRESULT STDMETHODCALLTYPE GetOverlayCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE RemoveOverlay(LONG index) override;
    HRESULT STDMETHODCALLTYPE SetOverlayText(LONG index, BSTR text) override;
    HRESULT STDMETHODCALLTYPE SetOverlayPosition(LONG index, LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE SetOverlayVisible(LONG index, VARIANT_BOOL visible) override;
    HRESULT STDMETHODCALLTYPE ClearOverlays() override;
    HRESULT STDMETHODCALLTYPE AddTextOverlayWithBackground(LONG x, LONG y, BSTR text, BSTR fontFamily,
                                                           LONG fontSize, VARIANT_BOOL bold,
                                                           VARIANT_BOOL italic, VARIANT_BOOL underline,
                                                           COLORREF textColor,
                                                           COLORREF backgroundColor) override;
    HRESULT STDMETHODCALLTYPE AddTextOverlayWithBackgroundARGB(
        LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize, VARIANT_BOOL bold,
        VARIANT_BOOL italic, VARIANT_BOOL underline, BYTE textRed, BYTE textGreen, BYTE textBlue,
        BYTE textAlpha, BYTE backgroundRed, BYTE backgroundGreen, BYTE backgroundBlue,
        BYTE backgroundAlpha) override;

    // IVersionProperties
    HRESULT STDMETHODCALLTYPE GetVersion(BSTR* version) override;
    HRESULT STDMETHODCALLTYPE GetLastErrorText(BSTR* text) override;

    // IStorageProperties
    HRESULT STDMETHODCALLTYPE SetRegistryKeyPath(BSTR keyPath) override;
    HRESULT STDMETHODCALLTYPE SetRegistryRootKey(LONG rootKey) override;
    HRESULT STDMETHODCALLTYPE ResetRegistryLocation() override;
    HRESULT STDMETHODCALLTYPE LoadSettingsFromRegistry() override;
    HRESULT STDMETHODCALLTYPE SaveSettingsToRegistry() override;

    // The pin's SetFormat, once the format is checked: while stopped, a
    // host's format (null: back to the filter's own) becomes the output size
    // and rate as the setters would set them, stored nowhere else, and a
    // connected pin is connected again in it; VFW_E_INVALIDMEDIATYPE, with
    // everything as it was, when the connected filter refuses it.
    HRESULT ChooseStreamFormat(const HostFormat* format) override;

    // For tests and benchmarks only: the pin, and copies of the settings
    // and of the registry location.
    CVirtualCameraPin* PinForTesting() const noexcept { return pin_.get(); }
    FilterSettings SettingsForTesting();
    RegistryLocation LocationForTesting();

    // The settings applied again for a new display layout (see PinOwner).
    void FollowDisplayLayout() override;

private:
    void UpdateCaptureGeometry();
    // searchWindow false keeps the window the last update found.
    void UpdateCaptureGeometry(const DisplayLayout& layout, bool searchWindow);
    HWND FindCaptureWindow() const;
    void DefaultCaptureRect();

    template <typename T, typename Out>
    HRESULT Get(T FilterSettings::*field, Out* out);
    HRESULT GetBool(bool FilterSettings::*field, VARIANT_BOOL* out);
    HRESULT GetText(std::wstring FilterSettings::*field, BSTR* out);
    template <typename Change>
    HRESULT Update(Change change);
    // Runs body; when it throws, the settings, the registry location and
    // what the last update kept are restored to what they were before, and
    // the exception goes on.
    template <typename Body>
    HRESULT AllOrNothing(Body body);
    // Hands the pin the geometry it had before one that failed half-way.
    void RestorePinGeometry() noexcept;
    HRESULT Reject(const wchar_t* format, long value);
    HRESULT PointerError();

    // Deleted by the destructor first; owned here so that a construction
    // that throws does not leak it.
    std::unique_ptr<CVirtualCameraPin> pin_;
    // The locks, always taken in this order and never the reverse:
    //   1. settingsLock_: held by every control method for its whole run;
    //   2. the filter's state lock (pStateLock(), the pins' lock_): held by
    //      the geometry update, by the pin's format and allocator calls and
    //      for the whole of each frame;
    //   3. the pin's pinLock_: held for each frame;
    //   4. the overlay list's own lock: held while overlays change or draw
    //      (inside it only the shared font family's lock is taken).
    // The overlay methods take only the last; the stream thread takes the
    // first only by trying (FollowDisplayLayout), never by waiting for it.
    // During construction the state lock alone is held: no other thread
    // can reach the filter yet.
    dshow::CCritSec settingsLock_;
    RegistryLocation location_;  // guarded by settingsLock_
    FilterSettings settings_;    // guarded by settingsLock_
    // The default screenshot folder made for this filter; set by the
    // construction and read by the destruction only.
    std::wstring madeFolder_;
    // The layout the settings were last applied with; the default capture
    // rectangle while nothing has set another; the window last found.
    // Guarded by settingsLock_.
    DisplayLayout layout_;
    std::optional<ScreenArea> defaultCapture_;
    HWND foundWindow_ = nullptr;
    // What the pin was handed last, without its mask request; guarded by
    // settingsLock_.
    CaptureGeometry pinGeometry_;
    GdiplusSession gdiplus_;
    OverlayList overlays_;  // guarded by its own lock
    std::optional<HostChoice> hostChoice_;  // while a host's format is held; guarded by settingsLock_
};

}  // namespace lumaren
