// A filter made in this process (no registration needed), with its
// control interfaces at hand.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "filter/virtual_camera_filter.h"
#include "stream/virtual_camera_pin.h"

namespace testing_support {

struct LocalFilter {
    LocalFilter();

    Microsoft::WRL::ComPtr<IBaseFilter> filter;
    lumaren::CVirtualCameraFilter* object = nullptr;
    Microsoft::WRL::ComPtr<ICaptureAreaProperties> area;
    Microsoft::WRL::ComPtr<IVideoProperties> video;
    Microsoft::WRL::ComPtr<IVersionProperties> version;
    Microsoft::WRL::ComPtr<IStorageProperties> storage;

    lumaren::CVirtualCameraPin& Pin() const { return *object->PinForTesting(); }
    std::wstring LastError() const;
};

// A BSTR freed with the object.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
    // Every character of text, embedded NULs included.
    explicit Bstr(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const noexcept { return value_; }
    BSTR* put() noexcept {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    std::wstring str() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : std::wstring(); }

private:
    BSTR value_ = nullptr;
};

// The settings key under HKEY_CURRENT_USER that filters use by default.
inline constexpr wchar_t kSettingsKey[] = L"Software\\Lumaren\\Screen Capturing Filter";

}  // namespace testing_support
