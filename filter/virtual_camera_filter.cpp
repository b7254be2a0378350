#include "filter/virtual_camera_filter.h"

#include <new>

#include "LumarenScreenCapture.h"
#include "decorations/temp_folder.h"
#include "directshow/com_boundary.h"
#include "display/dpi_scope.h"
#include "filter/control_pattern.h"
#include "stream/virtual_camera_pin.h"
#include "display/window_finder.h"

namespace lumaren {

dshow::CUnknown* CVirtualCameraFilter::CreateInstance(IUnknown* outer, HRESULT* result) {
    // An allocation that fails in the construction fails the creation.
    CVirtualCameraFilter* filter = nullptr;
    const HRESULT created = dshow::ComBoundary([&] {
        filter = new CVirtualCameraFilter(outer, result);
        return S_OK;
    });
    if (FAILED(created) && result) *result = created;
    return filter;
}

CVirtualCameraFilter::CVirtualCameraFilter(IUnknown* outer, HRESULT* result)
    : CDynamicSource(outer, CLSID_LumarenScreenCapture, result) {
    dshow::CAutoLock lock(pStateLock());
    settings_.LastErrorText = kNoErrorText;
    HRESULT hr = ReservePins(1);
    if (FAILED(hr)) {
        if (result) *result = hr;
        return;
    }
    pin_.reset(new (std::nothrow) CVirtualCameraPin(result, this, this));
    if (!pin_ && result) *result = E_OUTOFMEMORY;

    location_ = RegistryLocation{};
    settings_.WindowToCapture.clear();
    settings_.WindowClassToCapture.clear();
    settings_.WindowHandleToCapture = nullptr;
    settings_.CaptureAreaSource = EntireScreen;
    DefaultCaptureRect();
    madeFolder_ = MakeTempFolder(std::wstring());
    settings_.ScreenshotOutputFolder = madeFolder_;

    settings_.AutoLoadSettingsFromRegistry = ReadAutoLoadSwitch();
    if (settings_.AutoLoadSettingsFromRegistry) lumaren::LoadSettingsFromRegistry(location_, settings_);
    settings_.MaskRect = MaskRequest{};
    UpdateCaptureGeometry();
}

CVirtualCameraFilter::~CVirtualCameraFilter() {
    pin_.reset();
    // The folder made for this filter goes with it while nothing was saved
    // there (removing a folder fails unless it is empty).
    if (!madeFolder_.empty()) RemoveDirectoryW(madeFolder_.c_str());
    // Overlays go before GDI+ shuts down (member order).
}

HRESULT STDMETHODCALLTYPE CVirtualCameraFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    return dshow::ComBoundary([&] {
        if (!ppv) return PointerError();
        if (riid == IID_ICaptureAreaProperties)
            return GetInterface(static_cast<ICaptureAreaProperties*>(this), ppv);
        if (riid == IID_IVideoProperties) return GetInterface(static_cast<IVideoProperties*>(this), ppv);
        if (riid == IID_IVersionProperties)
            return GetInterface(static_cast<IVersionProperties*>(this), ppv);
        if (riid == IID_IStorageProperties)
            return GetInterface(static_cast<IStorageProperties*>(this), ppv);
        if (riid == IID_ISpecifyPropertyPages)
            return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
        return CDynamicSource::NonDelegatingQueryInterface(riid, ppv);
    });
}

HRESULT CVirtualCameraFilter::PointerError() {
    dshow::CAutoLock lock(&settingsLock_);
    settings_.LastErrorText = kPointerErrorText;
    return E_POINTER;
}

HRESULT STDMETHODCALLTYPE CVirtualCameraFilter::GetPages(CAUUID* pages) {
    // Nothing in here can throw.
    if (!pages) return E_POINTER;
    pages->cElems = 3;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(3 * sizeof(GUID)));
    if (!pages->pElems) {
        pages->cElems = 0;
        return E_OUTOFMEMORY;
    }
    pages->pElems[0] = CLSID_LumarenCaptureAreaPage;
    pages->pElems[1] = CLSID_LumarenVideoPage;
    pages->pElems[2] = CLSID_LumarenAboutPage;
    return S_OK;
}

FilterSettings CVirtualCameraFilter::SettingsForTesting() {
    dshow::CAutoLock lock(&settingsLock_);
    return settings_;
}

RegistryLocation CVirtualCameraFilter::LocationForTesting() {
    dshow::CAutoLock lock(&settingsLock_);
    return location_;
}

HWND CVirtualCameraFilter::FindCaptureWindow() const {
    if (settings_.WindowHandleToCapture && IsWindow(settings_.WindowHandleToCapture))
        return settings_.WindowHandleToCapture;
    if (!settings_.WindowToCapture.empty()) {
        if (HWND found = WindowFinder::FindWindowByTitle(settings_.WindowToCapture)) return found;
    }
    if (!settings_.WindowClassToCapture.empty())
        return WindowFinder::FindWindowByClass(settings_.WindowClassToCapture);
    return nullptr;
}

void CVirtualCameraFilter::DefaultCaptureRect() {
    // Centred on the primary monitor: centred on the virtual screen it could
    // straddle two monitors, or lie partly outside every one.
    layout_ = RecentDisplayLayout();
    const DefaultRects rects = DefaultCaptureRectsOn(PrimaryArea(layout_));
    defaultCapture_ = rects.capture;
    settings_.CaptureRectLeft = rects.capture.left;
    settings_.CaptureRectTop = rects.capture.top;
    settings_.CaptureRectWidth = rects.capture.width;
    settings_.CaptureRectHeight = rects.capture.height;
    settings_.CropRectLeft = rects.crop.left;
    settings_.CropRectTop = rects.crop.top;
    settings_.CropRectWidth = rects.crop.width;
    settings_.CropRectHeight = rects.crop.height;
}

void CVirtualCameraFilter::UpdateCaptureGeometry() { UpdateCaptureGeometry(RecentDisplayLayout(), true); }

void CVirtualCameraFilter::FollowDisplayLayout() {
    // On the stream thread, where nothing may be thrown: a layout that
    // cannot be applied for want of memory is applied at a later pass.
    try {
        const DisplayLayout layout = ReadDisplayLayout();
        // A control method that holds the lock applies the layout itself.
        if (!settingsLock_.TryLock()) return;
        const struct Unlock {
            dshow::CCritSec& lock;
            ~Unlock() { lock.Unlock(); }
        } unlock{settingsLock_};
        if (layout != layout_) AllOrNothing([&] {
                UpdateCaptureGeometry(layout, false);
                return S_OK;
            });
    } catch (...) {
    }
}

void CVirtualCameraFilter::UpdateCaptureGeometry(const DisplayLayout& layout, bool searchWindow) {
    PerMonitorDpiScope dpi("geometry update");
    dshow::CAutoLock lock(pStateLock());
    layout_ = layout;
    const ScreenArea capture{settings_.CaptureRectLeft, settings_.CaptureRectTop, settings_.CaptureRectWidth,
                             settings_.CaptureRectHeight};
    const DefaultFollow follow = FollowDefaultCaptureRect(capture, defaultCapture_, PrimaryArea(layout_));
    defaultCapture_ = follow.defaultCapture;
    settings_.CaptureRectLeft = follow.capture.left;
    settings_.CaptureRectTop = follow.capture.top;

    const int32_t source = settings_.CaptureAreaSource;
    HWND window = nullptr;
    RECT windowRect{};
    const RECT* rect = nullptr;
    if (source == Window || source == WindowScreenArea) {
        window = searchWindow ? FindCaptureWindow() : foundWindow_;
        WINDOWINFO info{};
        info.cbSize = sizeof(info);
        if (window && GetWindowInfo(window, &info)) {
            // The window mode shows what the window paints, its client area;
            // the screen area of a window is all of it.
            windowRect = source == Window ? info.rcClient : info.rcWindow;
            rect = &windowRect;
        } else {
            window = nullptr;
        }
    }
    foundWindow_ = window;
    const ScreenArea screen = source == EntireScreen ? layout_.virtualScreen : ScreenArea{};

    if (settings_.PreviewDC) {
        const PreviewSize fitted =
            FitPreview(settings_.PreviewRect, settings_.OutputWidth, settings_.OutputHeight);
        settings_.PreviewWidth = fitted.width;
        settings_.PreviewHeight = fitted.height;
        SetStretchBltMode(settings_.PreviewDC, COLORONCOLOR);
    }
    CaptureGeometry geometry = BuildCaptureGeometry(
        settings_, screen, window, rect, {settings_.PreviewWidth, settings_.PreviewHeight});
    geometry.Overlays = &overlays_;
    geometry.Layout = layout_;

    if (pin_) {
        // Running out of memory half-way leaves the pin with its old geometry.
        try {
            pin_->ApplyCaptureGeometry(geometry);
        } catch (...) {
            RestorePinGeometry();
            throw;
        }
    }

    // A rectangle is handed over once; a clear request stays.
    if (geometry.MaskRect.IsAdd()) {
        settings_.MaskRect.width = 0;
        settings_.MaskRect.height = 0;
    }
    settings_.SourceWidth = geometry.CaptureWidth;
    settings_.SourceHeight = geometry.CaptureHeight;
    pinGeometry_ = std::move(geometry);
    pinGeometry_.MaskRect = MaskRequest{};

    if (pin_ && pin_->IsConnected()) pin_->SetReconnectNeeded();
}

void CVirtualCameraFilter::RestorePinGeometry() noexcept {
    try {
        pin_->ApplyCaptureGeometry(pinGeometry_);
    } catch (...) {
        // Still out of memory: the pin keeps a mix of both; the next update
        // that succeeds hands it a whole geometry again.
    }
}

}  // namespace lumaren
