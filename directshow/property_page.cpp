/*
 * Runs a property page as a dialog that exists between Activate and Deactivate, and hands the
 * page's own work to virtual hooks. Activate passes the page as the dialog's creation parameter;
 * DialogProc stores it with the window at WM_INITDIALOG and sends messages through it to
 * OnReceiveMessage. Window, site and object are set and cleared by separate calls, so methods
 * check what they need first: Show and Move want a window, Apply a site and an object. MarkDirty
 * raises the flag that Apply lowers once OnApplyChanges succeeds.
 */
#include "directshow/property_page.h"

#include <cwchar>

#include "directshow/activation_context.h"
#include "directshow/com_boundary.h"
#include "directshow/module_instance.h"

namespace dshow {

CBasePropertyPage::CBasePropertyPage(IUnknown* outer, int dialogId, int titleId) noexcept
    : CUnknown(outer), dialogId_(dialogId), titleId_(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    // A page destroyed while still active takes its dialog with it, without OnDeactivate. Messages
    // sent during this call reach the base OnReceiveMessage, since the derived part is already
    // gone.
    if (window_) DestroyWindow(window_);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetPageSite(IPropertyPageSite* site) {
    if (site) {
        if (site_) return E_UNEXPECTED;
        site_ = site;
    } else {
        if (!site_) return E_UNEXPECTED;
        site_.Reset();
    }
    return S_OK;
}

// The pages' own code (OnActivate, OnConnect, OnApplyChanges and the
// rest) runs behind ComBoundary.
HRESULT STDMETHODCALLTYPE CBasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
    if (!rect) return E_POINTER;
    if (window_) return E_UNEXPECTED;
    return ComBoundary([&] {
        ModuleActivationScope controls;
        HWND window = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(dialogId_), parent,
                                         &CBasePropertyPage::DialogProc,
                                         reinterpret_cast<LPARAM>(this));
        if (!window) return E_OUTOFMEMORY;
        window_ = window;
        // window_ is set by now, so OnActivate can reach the controls through Window(). The page
        // is moved into place and shown only afterwards.
        OnActivate();
        Move(rect);
        return Show(SW_SHOWNORMAL);
    });
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Deactivate() {
    if (!window_) return E_UNEXPECTED;
    ComBoundary([&] { return OnDeactivate(); });
    HWND window = window_;
    // Cleared before the call, so code run by messages during DestroyWindow already sees the page
    // as inactive.
    window_ = nullptr;
    DestroyWindow(window);
    return S_OK;
}

namespace {

INT_PTR CALLBACK MeasuringDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

SIZE CBasePropertyPage::DialogSize() const {
    SIZE size{0, 0};
    ModuleActivationScope controls;
    // Created hidden only to let the system turn dialog units into pixels.
    HWND probe = CreateDialogParamW(ModuleInstance(), MAKEINTRESOURCEW(dialogId_), GetDesktopWindow(),
                                    &MeasuringDialogProc, 0);
    // GetPageInfo takes a size of zero as the sign that the dialog could not be created, and
    // returns E_FAIL.
    if (!probe) return size;
    RECT rect{};
    GetWindowRect(probe, &rect);
    size.cx = rect.right - rect.left;
    size.cy = rect.bottom - rect.top;
    DestroyWindow(probe);
    return size;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::GetPageInfo(PROPPAGEINFO* info) {
    if (!info) return E_POINTER;
    const SIZE size = DialogSize();
    if (size.cx == 0 && size.cy == 0) return E_FAIL;

    const wchar_t* resource = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and
    // returns its length. That text need not end in a null, so it is copied by count: 6 characters
    // need (6 + 1) * 2 = 14 bytes.
    const int length = LoadStringW(ModuleInstance(), static_cast<UINT>(titleId_),
                                   reinterpret_cast<LPWSTR>(&resource), 0);
    const size_t count = length > 0 ? static_cast<size_t>(length) : 0;
    auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc((count + 1) * sizeof(wchar_t)));
    if (!title) return E_OUTOFMEMORY;
    if (count) wmemcpy(title, resource, count);
    title[count] = L'\0';

    // Written only after everything that can fail has succeeded. The caller owns the title and
    // frees it with CoTaskMemFree.
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = title;
    info->size = size;
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::SetObjects(ULONG count, IUnknown** objects) {
    if (count == 1) {
        if (!objects || !objects[0]) return E_POINTER;
        if (objectSet_) ComBoundary([&] { return OnDisconnect(); });
        // The flag is up while OnConnect runs. A failed connection lowers it again, so Apply then
        // refuses and no OnDisconnect follows.
        objectSet_ = true;
        const HRESULT hr = ComBoundary([&] { return OnConnect(objects[0]); });
        if (FAILED(hr)) objectSet_ = false;
        return hr;
    }
    if (count == 0) {
        if (!objectSet_) return S_OK;
        // Lowered before the hook runs, so the page counts as disconnected even when OnDisconnect
        // fails.
        objectSet_ = false;
        return ComBoundary([&] { return OnDisconnect(); });
    }
    return E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Show(UINT command) {
    if (!window_) return E_UNEXPECTED;
    if (command != SW_SHOW && command != SW_SHOWNORMAL && command != SW_HIDE) return E_INVALIDARG;
    ShowWindow(window_, static_cast<int>(command));
    InvalidateRect(window_, nullptr, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Move(LPCRECT rect) {
    if (!rect) return E_POINTER;
    if (!window_) return E_UNEXPECTED;
    // MoveWindow wants a width and height, not a right and bottom edge: {10, 20, 310, 220} becomes
    // 300 by 200 at (10, 20).
    MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
               TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Apply() {
    if (!objectSet_ || !site_) return E_UNEXPECTED;
    if (!dirty_) return S_OK;
    const HRESULT hr = ComBoundary([&] { return OnApplyChanges(); });
    if (SUCCEEDED(hr)) dirty_ = false;
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBasePropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

HRESULT CBasePropertyPage::OnConnect(IUnknown*) { return S_OK; }
HRESULT CBasePropertyPage::OnDisconnect() { return S_OK; }
HRESULT CBasePropertyPage::OnActivate() { return S_OK; }
HRESULT CBasePropertyPage::OnDeactivate() { return S_OK; }
HRESULT CBasePropertyPage::OnApplyChanges() { return S_OK; }

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void CBasePropertyPage::MarkDirty() {
    // Raised before the site is told, so a site that calls IsPageDirty from within OnStatusChange
    // gets S_OK.
    dirty_ = true;
    if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    CBasePropertyPage* page = nullptr;
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        // OnReceiveMessage handles this message before CreateDialogParamW returns to Activate, so
        // the window must be known here already.
        if (page) page->window_ = window;
    } else {
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find no page stored and are left to
    // the system.
    if (!page) return FALSE;
    // Nothing may be thrown back through the system's dialog code either: a
    // message whose handling ran out of memory counts as not handled.
    try {
        return page->OnReceiveMessage(window, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace dshow
