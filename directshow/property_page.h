// A property page built from a dialog resource: IPropertyPage on top of a
// modeless child dialog, with the dirty flag reported to the page site.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <wrl/client.h>

#include "directshow/unknown.h"

namespace dshow {

// Base for property pages: a derived class supplies the ids of a dialog and a title string and
// overrides the hooks that the IPropertyPage methods call. A host gives the page a site and an
// object, activates it, and calls Apply to commit changes. Derived code reads the state through
// the accessors and raises the dirty flag through MarkDirty, as the fields are private.
class CBasePropertyPage : public CUnknown, public IPropertyPage {
public:
    CBasePropertyPage(IUnknown* outer, int dialogId, int titleId) noexcept;
    ~CBasePropertyPage() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPropertyPage
    HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
    HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
    HRESULT STDMETHODCALLTYPE Deactivate() override;
    HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
    HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
    HRESULT STDMETHODCALLTYPE Show(UINT command) override;
    HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
    HRESULT STDMETHODCALLTYPE IsPageDirty() override;
    HRESULT STDMETHODCALLTYPE Apply() override;
    HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

    // Hooks for derived pages.
    virtual HRESULT OnConnect(IUnknown* object);
    // Called when the object is taken away, and also just before a new object replaces the old
    // one.
    virtual HRESULT OnDisconnect();
    virtual HRESULT OnActivate();
    virtual HRESULT OnDeactivate();
    virtual HRESULT OnApplyChanges();
    virtual INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND Window() const noexcept { return window_; }
    bool IsDirty() const noexcept { return dirty_; }
    int DialogId() const noexcept { return dialogId_; }
    int TitleId() const noexcept { return titleId_; }

protected:
    // Sets the dirty flag and tells the page site.
    void MarkDirty();
    IPropertyPageSite* PageSite() const noexcept { return site_.Get(); }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    SIZE DialogSize() const;

    const int dialogId_;
    const int titleId_;
    // Null while the page is inactive; the methods that need a dialog test it.
    HWND window_ = nullptr;
    Microsoft::WRL::ComPtr<IPropertyPageSite> site_;
    // Lowered only by an Apply whose OnApplyChanges succeeded.
    bool dirty_ = false;
    // True from just before OnConnect until a disconnect or a failed connection.
    bool objectSet_ = false;
};

}  // namespace dshow
