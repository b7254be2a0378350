// IVersionProperties and IStorageProperties: the version text, the last
// error text, and where settings are stored.
#include "filter/control_pattern.h"
#include "filter/setting_text.h"

namespace lumaren {

using F = CVirtualCameraFilter;

HRESULT STDMETHODCALLTYPE F::GetVersion(BSTR* version) {
    dshow::CAutoLock lock(&settingsLock_);
    settings_.LastErrorText = kNoErrorText;
    if (!version) return PointerError();
    *version = SysAllocString(kVersionText);
    return *version ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE F::GetLastErrorText(BSTR* text) {
    dshow::CAutoLock lock(&settingsLock_);
    if (!text) return PointerError();
    const std::wstring& last = settings_.LastErrorText;
    *text = SysAllocStringLen(last.data(), static_cast<UINT>(last.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE F::SetRegistryKeyPath(BSTR keyPath) {
    dshow::CAutoLock lock(&settingsLock_);
    settings_.LastErrorText = kNoErrorText;
    if (!keyPath) return PointerError();
    const std::wstring path = TextOf(keyPath);
    // An empty path would address the root key itself, and so would one of
    // nothing but backslashes.
    if (path.find_first_not_of(L'\\') == std::wstring::npos) {
        settings_.LastErrorText = L"Registry key path '" + path + L"' is invalid.";
        return E_INVALIDARG;
    }
    location_.keyPath = WithTrailingBackslash(path);
    UpdateCaptureGeometry();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE F::SetRegistryRootKey(LONG rootKey) {
    dshow::CAutoLock lock(&settingsLock_);
    settings_.LastErrorText = kNoErrorText;
    // Any other value would be taken as one of the process's open key handles.
    if (!IsPredefinedRootKey(rootKey)) return Reject(L"Registry root key '%ld' is invalid.", rootKey);
    location_.root = reinterpret_cast<HKEY>(static_cast<intptr_t>(rootKey));
    UpdateCaptureGeometry();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE F::ResetRegistryLocation() {
    dshow::CAutoLock lock(&settingsLock_);
    settings_.LastErrorText = kNoErrorText;
    location_ = RegistryLocation{};
    UpdateCaptureGeometry();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE F::LoadSettingsFromRegistry() {
    dshow::CAutoLock lock(&settingsLock_);
    lumaren::LoadSettingsFromRegistry(location_, settings_);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE F::SaveSettingsToRegistry() {
    dshow::CAutoLock lock(&settingsLock_);
    lumaren::SaveSettingsToRegistry(location_, settings_);
    return S_OK;
}

}  // namespace lumaren
