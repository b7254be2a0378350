// The pattern every control method follows: the settings lock for the whole
// call, "No error." first, E_POINTER for a null out-pointer, and a geometry
// update after every accepted change. Each method is a COM entry point: an
// exception becomes its HRESULT, and a change that throws is undone.
#pragma once

#include <cstdio>
#include <cwchar>

#include "directshow/com_boundary.h"
#include "filter/virtual_camera_filter.h"

namespace lumaren {

inline VARIANT_BOOL ToVariantBool(bool value) noexcept { return value ? VARIANT_TRUE : VARIANT_FALSE; }
// -1 and 1 are true; every other value is false.
inline bool FromVariantBool(VARIANT_BOOL value) noexcept { return value == -1 || value == 1; }
// The text of a BSTR up to its first NUL; null counts as empty.
inline std::wstring TextOf(BSTR value) { return value ? std::wstring(value) : std::wstring(); }

template <typename T, typename Out>
HRESULT CVirtualCameraFilter::Get(T FilterSettings::*field, Out* out) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!out) return PointerError();
        *out = static_cast<Out>(settings_.*field);
        return S_OK;
    });
}

inline HRESULT CVirtualCameraFilter::GetBool(bool FilterSettings::*field, VARIANT_BOOL* out) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!out) return PointerError();
        *out = ToVariantBool(settings_.*field);
        return S_OK;
    });
}

inline HRESULT CVirtualCameraFilter::GetText(std::wstring FilterSettings::*field, BSTR* out) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!out) return PointerError();
        const std::wstring& text = settings_.*field;
        *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

// change(settings) stores the new value and returns S_OK, or returns the
// result of a rejected value (its message already stored).
template <typename Change>
HRESULT CVirtualCameraFilter::Update(Change change) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        return AllOrNothing([&] {
            const HRESULT hr = change(settings_);
            if (FAILED(hr)) return hr;
            UpdateCaptureGeometry();
            return S_OK;
        });
    });
}

// The two methods of a stored setting, unchecked: the getter through
// getter, and a setter that stores fromHost(value) and updates.
#define LUMAREN_STORED_SETTING(Method, Field, Type, getter, fromHost)           \
    HRESULT STDMETHODCALLTYPE CVirtualCameraFilter::Get##Method(Type* value) {  \
        return getter(&FilterSettings::Field, value);                           \
    }                                                                           \
    HRESULT STDMETHODCALLTYPE CVirtualCameraFilter::Set##Method(Type value) {   \
        return Update([&](FilterSettings& s) {                                  \
            s.Field = fromHost(value);                                          \
            return S_OK;                                                        \
        });                                                                     \
    }
// A plain value, kept as the host gives it.
#define LUMAREN_STORED_VALUE(Name, Type) LUMAREN_STORED_SETTING(Name, Name, Type, Get, )
// A flag, which travels as a VARIANT_BOOL.
#define LUMAREN_STORED_FLAG(Method, Field) \
    LUMAREN_STORED_SETTING(Method, Field, VARIANT_BOOL, GetBool, FromVariantBool)

// Under the settings lock. The copy is made before anything changes, and
// moving it back cannot fail; the pin is restored by the update itself.
template <typename Body>
HRESULT CVirtualCameraFilter::AllOrNothing(Body body) {
    FilterSettings settings = settings_;
    RegistryLocation location = location_;
    DisplayLayout layout = layout_;
    const std::optional<ScreenArea> defaultCapture = defaultCapture_;
    const HWND foundWindow = foundWindow_;
    const std::optional<HostChoice> hostChoice = hostChoice_;
    try {
        return body();
    } catch (...) {
        settings_ = std::move(settings);
        location_ = std::move(location);
        layout_ = std::move(layout);
        defaultCapture_ = defaultCapture;
        foundWindow_ = foundWindow;
        hostChoice_ = hostChoice;
        throw;
    }
}

inline HRESULT CVirtualCameraFilter::Reject(const wchar_t* format, long value) {
    wchar_t message[128];
    std::swprintf(message, 128, format, value);
    settings_.LastErrorText = message;
    return E_INVALIDARG;
}

}  // namespace lumaren
