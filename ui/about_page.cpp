/*
 * Shows the filter's name, version and fixed texts on a property page. OnConnect takes the
 * object's IVersionProperties, and Open reads the version from it once the dialog gets
 * WM_INITDIALOG. Nothing on the page changes the filter.
 */
#include "ui/about_page.h"

#include <new>
#include <string>

#include "directshow/win32_handles.h"
#include "filter/filter_settings.h"
#include "resources/resource.h"

namespace lumaren {

dshow::CUnknown* CreateAboutPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CAboutDialog(outer);
    // Written on failure only; a page that was created leaves the caller's result as it was.
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CAboutDialog::CAboutDialog(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_ABOUT_PAGE, IDS_ABOUT_TITLE) {}

CAboutDialog::~CAboutDialog() = default;

HRESULT CAboutDialog::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    Microsoft::WRL::ComPtr<IVersionProperties> version;
    if (FAILED(object->QueryInterface(IID_IVersionProperties, reinterpret_cast<void**>(version.GetAddressOf()))) || !version)
        return E_NOINTERFACE;
    // Replaced only after the query has succeeded, so a failed connect keeps what version_ held
    // before.
    version_ = std::move(version);
    return S_OK;
}

HRESULT CAboutDialog::OnDisconnect() {
    if (!version_) return E_UNEXPECTED;
    version_.Reset();
    return S_OK;
}

// There is nothing to write back, so this only tells whether an object is connected.
HRESULT CAboutDialog::OnApplyChanges() { return version_ ? S_OK : E_UNEXPECTED; }

void CAboutDialog::Open(HWND window) {
    SetDlgItemTextW(window, IDC_ABOUT_NAME, kFilterName);
    // Stays in place when no object is connected, or when GetVersion fails or gives no text.
    std::wstring version = L"N/A";
    if (version_) {
        dshow::UniqueBstr text;
        if (SUCCEEDED(version_->GetVersion(text.put())) && text) version = text.get();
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
