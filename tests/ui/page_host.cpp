/*
 * Plays the part of a property frame for one page, so that tests can work its controls through
 * window messages. HostedPage hands the page a site, then the object, then a parent window, and
 * takes them back in its destructor. The site counts the dirty reports it receives and refuses to
 * name a container. The fixture clears the stored settings, makes a filter and hosts the page on
 * it only when a test first asks. Gestures run on the calling thread and pump messages afterwards,
 * so the page has reacted before the test reads it.
 */
#include "tests/ui/page_host.h"

#include <gtest/gtest.h>

#include <vector>

#include "directshow/property_page.h"
#include "directshow/win32_handles.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"

namespace testing_support {

HRESULT STDMETHODCALLTYPE TestPageSite::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
        *ppv = static_cast<IPropertyPageSite*>(this);
        // The pointer handed out carries a reference of its own, which the caller has to release.
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TestPageSite::Release() {
    // The count is kept in a local because the object, and its member with it, is gone after the
    // delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE TestPageSite::OnStatusChange(DWORD flags) {
    // The flags are a bit mask, so the dirty bit is tested alone and other bits may accompany it.
    if (flags & PROPPAGESTATUS_DIRTY) ++dirtyReports_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestPageSite::GetLocaleID(LCID* locale) {
    if (!locale) return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TestPageSite::GetPageContainer(IUnknown** container) {
    // The out pointer is cleared even though the call fails, so a caller never sees a stale value.
    if (container) *container = nullptr;
    return E_NOTIMPL;
}

HostedPage::HostedPage(PageFactory create, IUnknown* object)
    : host_(L"Lumaren Page Host", 40, 40, 460, 600) {
    // The site starts with one reference of its own, which the ComPtr adopts.
    site_ = dshow::AdoptReference(new TestPageSite);
    HRESULT hr = S_OK;
    dshow::CUnknown* created = create(nullptr, &hr);
    EXPECT_EQ(hr, S_OK);
    // Without a page the constructor stops here and page_ stays empty, which the destructor checks
    // before its cleanup.
    if (!created) return;
    created->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(page_.GetAddressOf()));
    if (!page_) return;
    EXPECT_EQ(page_->SetPageSite(site_.Get()), S_OK);
    IUnknown* objects[] = {object};
    EXPECT_EQ(page_->SetObjects(1, objects), S_OK);
    Activate();
}

HostedPage::~HostedPage() {
    if (!page_) return;
    // A test may already have deactivated the page itself; dialog_ is then null and a second
    // Deactivate is skipped.
    if (dialog_) Deactivate();
    // A count of zero makes the page let go of its object, and the null site below ends its tie to
    // the site.
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
}

void HostedPage::Activate() {
    RECT area{0, 0, 440, 560};
    ASSERT_EQ(page_->Activate(host_.Handle(), &area, FALSE), S_OK);
    // Activate returns no window handle, so the page's dialog is picked up as the host's topmost
    // child window.
    dialog_ = GetWindow(host_.Handle(), GW_CHILD);
    ASSERT_NE(dialog_, nullptr);
    PumpMessages(50);
}

void HostedPage::Deactivate() {
    EXPECT_EQ(page_->Deactivate(), S_OK);
    dialog_ = nullptr;
}

void HostedPage::Click(int id) const {
    // BM_CLICK is sent, so the button's notification has reached the dialog before the call
    // returns; the pump then handles what was posted.
    SendMessageW(Item(id), BM_CLICK, 0, 0);
    PumpMessages(10);
}

void HostedPage::Type(int id, const std::wstring& text) const {
    HWND edit = Item(id);
    // The range 0 to -1 selects the whole text, which WM_CLEAR deletes; an empty new text
    // therefore just empties the edit.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
    PumpMessages(10);
}

void HostedPage::Choose(int comboId, const std::wstring& itemText) const {
    HWND combo = Item(comboId);
    // The start index -1 searches from the top of the list, and only a whole-string match counts,
    // though case is ignored.
    const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(itemText.c_str()));
    ASSERT_NE(index, CB_ERR) << "the list holds the item";
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL changes the selection without notifying the parent, so the notification a
    // user's choice would cause is sent by hand.
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    PumpMessages(10);
}

std::wstring HostedPage::Text(int id) const {
    // Holds 511 characters and the terminator; longer text is cut, and a missing control gives an
    // empty string.
    wchar_t buffer[512] = {};
    GetDlgItemTextW(dialog_, id, buffer, 512);
    return buffer;
}

std::wstring HostedPage::ComboItem(int comboId, int index) const {
    HWND combo = Item(comboId);
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR) return L"<none>";
    // The reported length leaves out the terminator, hence the extra element: a 5-character item
    // needs 6.
    std::vector<wchar_t> text(static_cast<size_t>(length) + 1);
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    return text.data();
}

std::wstring HostedPage::ComboSelection(int comboId) const {
    const LRESULT index = SendMessageW(Item(comboId), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? L"<none>" : ComboItem(comboId, static_cast<int>(index));
}

int HostedPage::ComboCount(int comboId) const {
    return static_cast<int>(SendMessageW(Item(comboId), CB_GETCOUNT, 0, 0));
}

void PageTest::SetUp() {
    // Stored settings go before the filter is created, so that a previous run cannot change its
    // starting values.
    DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
    filter_ = std::make_unique<LocalFilter>();
    ASSERT_TRUE(filter_->filter);
}

void PageTest::TearDown() {
    // The page was given the filter as its object, so it is taken down while the filter still
    // exists.
    page_.reset();
    filter_.reset();
    DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
}

HostedPage& PageTest::Host() {
    // Made on first use, so a test can change the filter before the page reads it; later calls
    // return the same page.
    if (!page_) page_ = std::make_unique<HostedPage>(create_, filter_->filter.Get());
    return *page_;
}

// Gives an empty pointer when the factory makes nothing or the interface is refused, so callers
// check it before use.
Microsoft::WRL::ComPtr<IPropertyPage> CreateUnconnectedPage(PageFactory create) {
    Microsoft::WRL::ComPtr<IPropertyPage> page;
    HRESULT hr = S_OK;
    if (dshow::CUnknown* created = create(nullptr, &hr))
        created->NonDelegatingQueryInterface(IID_IPropertyPage, reinterpret_cast<void**>(page.GetAddressOf()));
    return page;
}

}  // namespace testing_support
