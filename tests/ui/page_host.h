// A property page hosted as a property frame hosts it: a page site that
// records status changes, a parent window, and the user's gestures on the
// page's controls.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <wrl/client.h>

#include "directshow/unknown.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/test_windows.h"

namespace testing_support {

class TestPageSite final : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override;
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

    int DirtyReports() const { return dirtyReports_.load(); }

private:
    std::atomic<ULONG> references_{1};
    std::atomic<int> dirtyReports_{0};
};

using PageFactory = dshow::CUnknown* (*)(IUnknown* outer, HRESULT* result);

class HostedPage {
public:
    // Creates the page, gives it the site and the object, and activates it.
    HostedPage(PageFactory create, IUnknown* object);
    ~HostedPage();
    HostedPage(const HostedPage&) = delete;
    HostedPage& operator=(const HostedPage&) = delete;

    IPropertyPage* Page() const { return page_.Get(); }
    TestPageSite& Site() const { return *site_.Get(); }
    HWND Dialog() const { return dialog_; }
    // The window that holds the page, as a property frame does.
    TestWindow& Frame() { return host_; }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }

    void Activate();
    void Deactivate();
    bool IsDirty() const { return page_->IsPageDirty() == S_OK; }
    HRESULT Apply() const { return page_->Apply(); }

    // A click on a button, check box or radio button, as the mouse gives it.
    void Click(int id) const;
    // Replaces an edit's text by typing it character by character.
    void Type(int id, const std::wstring& text) const;
    // Chooses a list item the way the user does, with its notification.
    void Choose(int comboId, const std::wstring& itemText) const;

    std::wstring Text(int id) const;
    bool Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
    bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
    std::wstring ComboSelection(int comboId) const;
    std::wstring ComboItem(int comboId, int index) const;
    int ComboCount(int comboId) const;

private:
    Microsoft::WRL::ComPtr<IPropertyPage> page_;
    Microsoft::WRL::ComPtr<TestPageSite> site_;
    TestWindow host_;
    HWND dialog_ = nullptr;
};

// A filter with the initial settings (no stored ones) and, on first use, the
// page hosted on it.
class PageTest : public ::testing::Test {
protected:
    explicit PageTest(PageFactory create) : create_(create) {}
    void SetUp() override;
    void TearDown() override;
    HostedPage& Host();

    std::unique_ptr<LocalFilter> filter_;
    std::unique_ptr<HostedPage> page_;

private:
    PageFactory create_;
};

// A page made by its creation function and given nothing yet.
Microsoft::WRL::ComPtr<IPropertyPage> CreateUnconnectedPage(PageFactory create);

}  // namespace testing_support
