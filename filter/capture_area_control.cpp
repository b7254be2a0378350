// ICaptureAreaProperties: mode, region, crop, window, frame window and masks.
#include "filter/control_pattern.h"

namespace lumaren {

using F = CVirtualCameraFilter;

// Each line generates a getter and a setter for one field. The setters store the number without a
// range check, so negative or zero sizes are accepted as they come. Every setter call rebuilds the
// geometry by itself: a host that moves the region with a left and then a top call passes through
// a state with the new left and the old top.
LUMAREN_STORED_VALUE(CaptureAreaSource, LONG)
LUMAREN_STORED_VALUE(CaptureRectLeft, LONG)
LUMAREN_STORED_VALUE(CaptureRectTop, LONG)
LUMAREN_STORED_VALUE(CaptureRectWidth, LONG)
LUMAREN_STORED_VALUE(CaptureRectHeight, LONG)
LUMAREN_STORED_VALUE(CropRectLeft, LONG)
LUMAREN_STORED_VALUE(CropRectTop, LONG)
LUMAREN_STORED_VALUE(CropRectWidth, LONG)
LUMAREN_STORED_VALUE(CropRectHeight, LONG)
LUMAREN_STORED_VALUE(FrameWindowMode, LONG)
LUMAREN_STORED_VALUE(FrameWindowBorderWidth, LONG)
LUMAREN_STORED_VALUE(FrameWindowColor, COLORREF)

HRESULT STDMETHODCALLTYPE F::GetCropRectEnabled(VARIANT_BOOL* value) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        // Even a read resets the error text, so the message of an earlier failed call is gone
        // after this.
        settings_.LastErrorText = kNoErrorText;
        if (!value) return PointerError();
        // This one reads 1, not VARIANT_TRUE: hosts and stored values rely on it.
        *value = settings_.CropRectEnabled ? 1 : 0;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetCropRectEnabled(VARIANT_BOOL value) {
    return Update([&](FilterSettings& s) {
        // Any nonzero value switches cropping on, unlike FromVariantBool, which takes only -1 and
        // 1: a host passing 2 gets true here.
        s.CropRectEnabled = value != 0;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetWindowToCapture(BSTR* value) {
    return GetText(&FilterSettings::WindowToCapture, value);
}

HRESULT STDMETHODCALLTYPE F::SetWindowToCapture(BSTR value) {
    return Update([&](FilterSettings& s) {
        // A null BSTR stores empty text rather than failing.
        s.WindowToCapture = TextOf(value);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::GetWindowClassToCapture(BSTR* value) {
    return GetText(&FilterSettings::WindowClassToCapture, value);
}

HRESULT STDMETHODCALLTYPE F::SetWindowClassToCapture(BSTR value) {
    return Update([&](FilterSettings& s) {
        s.WindowClassToCapture = TextOf(value);
        return S_OK;
    });
}

// Window handles have 32 significant bits even in 64-bit processes, so a DWORD can carry one.
HRESULT STDMETHODCALLTYPE F::GetWindowHandleToCapture(DWORD* value) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!value) return PointerError();
        *value = static_cast<DWORD>(reinterpret_cast<uintptr_t>(settings_.WindowHandleToCapture));
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetWindowHandleToCapture(DWORD value) {
    return Update([&](FilterSettings& s) {
        s.WindowHandleToCapture = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
        return S_OK;
    });
}

// The search runs on each call under the settings lock instead of reading foundWindow_, and this
// method itself triggers no geometry update.
HRESULT STDMETHODCALLTYPE F::IsWindowToCaptureFound(VARIANT_BOOL* found) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!found) return PointerError();
        *found = ToVariantBool(FindCaptureWindow() != nullptr);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::AddMaskRect(LONG left, LONG top, LONG width, LONG height) {
    return Update([&](FilterSettings& s) {
        // The field holds one request, not a list: a second call overwrites the first here, and
        // the geometry update in between is what passes each request on.
        s.MaskRect = {left, top, width, height};
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::ClearMaskRects() {
    return Update([&](FilterSettings& s) {
        // All four at -1 is the pattern MaskRequest::IsClear tests for; it stays stored until the
        // next AddMaskRect.
        s.MaskRect = {-1, -1, -1, -1};
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetMaskColor(COLORREF value) {
    return Update([&](FilterSettings& s) {
        s.MaskColor = value;
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SetMaskColorRGB(BYTE red, BYTE green, BYTE blue) {
    return Update([&](FilterSettings& s) {
        // RGB puts red in the lowest byte, so (255, 0, 0) is stored as 0x000000FF, the same layout
        // SetMaskColor expects.
        s.MaskColor = RGB(red, green, blue);
        return S_OK;
    });
}

}  // namespace lumaren
