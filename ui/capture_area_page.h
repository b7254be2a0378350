// The Capture area page: capture mode, region and window to capture.
#pragma once

#include <string>

#include "directshow/win32_handles.h"
#include "ui/property_pages.h"

namespace lumaren {

class CCaptureAreaProperties final : public dshow::CBasePropertyPage {
public:
    explicit CCaptureAreaProperties(IUnknown* outer) noexcept;
    ~CCaptureAreaProperties() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    ICaptureAreaProperties* control_ = nullptr;
    LONG source_ = 3;
    LONG left_ = 0;
    LONG top_ = 0;
    LONG width_ = 640;
    LONG height_ = 480;
    std::wstring windowTitle_;
};

}  // namespace lumaren
