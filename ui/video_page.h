// The Video page: frame rate, output size and mouse decorations.
#pragma once

#include "ui/property_pages.h"

namespace lumaren {

class CVideoProperties final : public dshow::CBasePropertyPage {
public:
    explicit CVideoProperties(IUnknown* outer) noexcept;
    ~CVideoProperties() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    IVideoProperties* control_ = nullptr;
};

}  // namespace lumaren
