#include "ui/video_page.h"

#include <new>

#include "resources/resource.h"

namespace lumaren {

dshow::CUnknown* CreateVideoPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CVideoProperties(outer);
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CVideoProperties::CVideoProperties(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_VIDEO_PAGE, IDS_VIDEO_TITLE) {}

CVideoProperties::~CVideoProperties() {
    if (control_) control_->Release();
}

HRESULT CVideoProperties::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    IVideoProperties* control = nullptr;
    if (FAILED(object->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(&control))) ||
        !control)
        return E_NOINTERFACE;
    if (control_) control_->Release();
    control_ = control;
    return S_OK;
}

HRESULT CVideoProperties::OnDisconnect() {
    if (!control_) return E_UNEXPECTED;
    control_->Release();
    control_ = nullptr;
    return S_OK;
}

HRESULT CVideoProperties::OnApplyChanges() { return control_ ? S_OK : E_UNEXPECTED; }

INT_PTR CVideoProperties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

}  // namespace lumaren
