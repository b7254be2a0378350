// IVersionProperties and IStorageProperties: the version text, the last
// error text, and where settings are stored.
#include "filter/control_pattern.h"
#include "filter/setting_text.h"

namespace lumaren {

using F = CVirtualCameraFilter;

HRESULT STDMETHODCALLTYPE F::GetVersion(BSTR* version) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!version) return PointerError();
        *version = SysAllocString(kVersionText);
        return *version ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT STDMETHODCALLTYPE F::GetLastErrorText(BSTR* text) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        if (!text) return PointerError();
        const std::wstring& last = settings_.LastErrorText;
        *text = SysAllocStringLen(last.data(), static_cast<UINT>(last.size()));
        return *text ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT STDMETHODCALLTYPE F::SetRegistryKeyPath(BSTR keyPath) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        if (!keyPath) return PointerError();
        const std::wstring path = TextOf(keyPath);
        // An empty path would address the root key itself, and so would one
        // of nothing but backslashes.
        if (path.find_first_not_of(L'\\') == std::wstring::npos) {
            settings_.LastErrorText = L"Registry key path '" + path + L"' is invalid.";
            return E_INVALIDARG;
        }
        return AllOrNothing([&] {
            location_.keyPath = WithTrailingBackslash(path);
            UpdateCaptureGeometry();
            return S_OK;
        });
    });
}

HRESULT STDMETHODCALLTYPE F::SetRegistryRootKey(LONG rootKey) {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        // A predefined root or a key the host opened (and keeps open while
        // the filter uses it); any other value is some other handle or none.
        const HKEY root = RootKeyOf(rootKey);
        if (!root) return Reject(L"Registry root key '%ld' is invalid.", rootKey);
        return AllOrNothing([&] {
            location_.root = root;
            UpdateCaptureGeometry();
            return S_OK;
        });
    });
}

HRESULT STDMETHODCALLTYPE F::ResetRegistryLocation() {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        settings_.LastErrorText = kNoErrorText;
        return AllOrNothing([&] {
            location_ = RegistryLocation{};
            UpdateCaptureGeometry();
            return S_OK;
        });
    });
}

HRESULT STDMETHODCALLTYPE F::LoadSettingsFromRegistry() {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        // Loaded into a copy: a load that fails half-way changes nothing.
        FilterSettings loaded = settings_;
        lumaren::LoadSettingsFromRegistry(location_, loaded);
        settings_ = std::move(loaded);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE F::SaveSettingsToRegistry() {
    return dshow::ComBoundary([&] {
        dshow::CAutoLock lock(&settingsLock_);
        lumaren::SaveSettingsToRegistry(location_, settings_);
        return S_OK;
    });
}

}  // namespace lumaren
