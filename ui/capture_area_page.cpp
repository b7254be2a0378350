#include "ui/capture_area_page.h"

#include <new>

#include "resources/resource.h"

namespace lumaren {

dshow::CUnknown* CreateCaptureAreaPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CCaptureAreaProperties(outer);
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CCaptureAreaProperties::CCaptureAreaProperties(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_CAPTURE_AREA_PAGE, IDS_CAPTURE_AREA_TITLE) {}

CCaptureAreaProperties::~CCaptureAreaProperties() {
    if (control_) control_->Release();
}

HRESULT CCaptureAreaProperties::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    ICaptureAreaProperties* control = nullptr;
    if (FAILED(object->QueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(&control))) ||
        !control)
        return E_NOINTERFACE;
    if (control_) control_->Release();
    control_ = control;
    control_->GetCaptureAreaSource(&source_);
    control_->GetCaptureRectLeft(&left_);
    control_->GetCaptureRectTop(&top_);
    control_->GetCaptureRectWidth(&width_);
    control_->GetCaptureRectHeight(&height_);
    BSTR title = nullptr;
    if (SUCCEEDED(control_->GetWindowToCapture(&title)) && title) windowTitle_ = title;
    SysFreeString(title);
    return S_OK;
}

HRESULT CCaptureAreaProperties::OnDisconnect() {
    if (!control_) return E_UNEXPECTED;
    control_->Release();
    control_ = nullptr;
    return S_OK;
}

HRESULT CCaptureAreaProperties::OnApplyChanges() {
    if (!control_) return E_UNEXPECTED;
    control_->SetCaptureAreaSource(source_);
    control_->SetCaptureRectLeft(left_);
    control_->SetCaptureRectTop(top_);
    control_->SetCaptureRectWidth(width_);
    control_->SetCaptureRectHeight(height_);
    return S_OK;
}

INT_PTR CCaptureAreaProperties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

}  // namespace lumaren
