#include "ui/about_page.h"

#include <new>
#include <string>

#include "filter/filter_settings.h"
#include "resources/resource.h"

namespace lumaren {

dshow::CUnknown* CreateAboutPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CAboutDialog(outer);
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CAboutDialog::CAboutDialog(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_ABOUT_PAGE, IDS_ABOUT_TITLE) {}

CAboutDialog::~CAboutDialog() {
    if (version_) version_->Release();
}

HRESULT CAboutDialog::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    IVersionProperties* version = nullptr;
    if (FAILED(object->QueryInterface(IID_IVersionProperties, reinterpret_cast<void**>(&version))) ||
        !version)
        return E_NOINTERFACE;
    if (version_) version_->Release();
    version_ = version;
    return S_OK;
}

HRESULT CAboutDialog::OnDisconnect() {
    if (!version_) return E_UNEXPECTED;
    version_->Release();
    version_ = nullptr;
    return S_OK;
}

HRESULT CAboutDialog::OnApplyChanges() { return version_ ? S_OK : E_UNEXPECTED; }

void CAboutDialog::Open(HWND window) {
    SetDlgItemTextW(window, IDC_ABOUT_NAME, kFilterName);
    std::wstring version = L"N/A";
    if (version_) {
        BSTR text = nullptr;
        if (SUCCEEDED(version_->GetVersion(&text)) && text) version = text;
        SysFreeString(text);
    }
    SetDlgItemTextW(window, IDC_ABOUT_VERSION, (L"Version " + version).c_str());
    SetDlgItemTextW(window, IDC_ABOUT_DESCRIPTION, kAboutDescription);
    SetDlgItemTextW(window, IDC_ABOUT_NOTICE, kAboutNotice);
}

INT_PTR CAboutDialog::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) Open(window);
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

}  // namespace lumaren
