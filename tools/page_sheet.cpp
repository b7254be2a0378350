/*
 * Puts COM property pages into a common controls property sheet: ShowPageSheet creates and
 * measures the pages, wraps them in HostedPage objects and runs the sheet until it closes.
 * ContainerProc joins the two sides, activating the COM page inside the sheet's page and turning
 * the sheet's apply notification into IPropertyPage::Apply, while SheetPageSite carries change
 * notices the other way. Window procedures reach the HostedPage objects, the Sheet state and the
 * options through raw pointers, so these have to outlive PropertySheetW. The optional extra button
 * is added once the sheet is initialized and is served by a window subclass.
 */
#include "tools/page_sheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace lumaren_tools {

namespace {

constexpr wchar_t kSheetFont[] = L"MS Shell Dlg";
constexpr WORD kSheetFontPoints = 8;

struct Sheet;

// What a page tells its frame: a change makes the sheet's Apply available.
class SheetPageSite final : public IPropertyPageSite {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
            *ppv = static_cast<IPropertyPageSite*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD flags) override {
        // The container is set only between the dialog's WM_INITDIALOG and WM_DESTROY, so a notice
        // outside that time is accepted and has no effect.
        if ((flags & (PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE)) && container)
            PropSheet_Changed(GetParent(container), container);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
        if (!locale) return E_POINTER;
        *locale = GetUserDefaultLCID();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
        if (container) *container = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

    HWND container = nullptr;

private:
    std::atomic<ULONG> references_{1};
};

// Its address goes into the sheet page's lParam and into DWLP_USER, so the object must not move;
// ShowPageSheet therefore holds it through a unique_ptr. The sheet also gets bare pointers to the
// title and the template, which must stay unchanged while it runs.
struct HostedPage {
    ComPtr<IPropertyPage> page;
    ComPtr<SheetPageSite> site;
    std::wstring title;
    std::vector<DWORD> dialogTemplate;
    Sheet* sheet = nullptr;
};

struct Sheet {
    const PageSheetOptions* options = nullptr;
    bool extraChosen = false;
};

INT_PTR CALLBACK HandlesNothing(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Pixels per 100 dialog units of the sheet's font, measured with a hidden
// dialog made from a container template.
SIZE PixelsPerHundredUnits() {
    SIZE size{0, 0};
    const std::vector<DWORD> probeTemplate = ContainerTemplate(100, 100);
    HWND probe = CreateDialogIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(probeTemplate.data()), GetDesktopWindow(),
        HandlesNothing, 0);
    // On failure the scale stays zero, which ToUnits turns into a size of zero units.
    if (!probe) return size;
    RECT rect{};
    GetWindowRect(probe, &rect);
    DestroyWindow(probe);
    size.cx = rect.right - rect.left;
    size.cy = rect.bottom - rect.top;
    return size;
}

// Rounds up so that a page does not lose a fraction of a unit: if 100 units measure 175 pixels,
// 350 pixels give 200 units and 351 give 201. A scale of zero gives 0 instead of a division by
// zero.
short ToUnits(LONG pixels, LONG pixelsPerHundred) {
    if (pixelsPerHundred <= 0) return 0;
    return static_cast<short>((pixels * 100 + pixelsPerHundred - 1) / pixelsPerHundred);
}

void FitPage(HWND container) {
    auto* hosted = reinterpret_cast<HostedPage*>(GetWindowLongPtrW(container, DWLP_USER));
    // A size message may arrive before WM_INITDIALOG has stored the pointer.
    if (!hosted) return;
    RECT client{};
    GetClientRect(container, &client);
    hosted->page->Move(&client);
}

INT_PTR CALLBACK ContainerProc(HWND container, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        auto* hosted = reinterpret_cast<HostedPage*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
        // The later messages find the page through DWLP_USER. The site gets its container before
        // Activate, so a change the page reports while it is being activated already reaches the
        // sheet.
        SetWindowLongPtrW(container, DWLP_USER, reinterpret_cast<LONG_PTR>(hosted));
        hosted->site->container = container;
        RECT client{};
        GetClientRect(container, &client);
        if (SUCCEEDED(hosted->page->Activate(container, &client, TRUE))) hosted->page->Show(SW_SHOW);
        return TRUE;
    }
    case WM_SIZE: FitPage(container); return FALSE;
    case WM_NOTIFY: {
        auto* hosted = reinterpret_cast<HostedPage*>(GetWindowLongPtrW(container, DWLP_USER));
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!hosted || header->code != PSN_APPLY) return FALSE;
        const HRESULT hr = hosted->page->Apply();
        // The callback runs once for each page whose Apply succeeds, not once for the whole sheet.
        if (SUCCEEDED(hr) && hosted->sheet->options->applied) hosted->sheet->options->applied(GetParent(container));
        // A dialog procedure answers a notification through DWLP_MSGRESULT and returns TRUE to
        // have it used. After a failed Apply the answer keeps the sheet open on its current page.
        SetWindowLongPtrW(container, DWLP_MSGRESULT, SUCCEEDED(hr) ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
        return TRUE;
    }
    case WM_DESTROY: {
        auto* hosted = reinterpret_cast<HostedPage*>(GetWindowLongPtrW(container, DWLP_USER));
        if (hosted) {
            // The page takes down its own window while the container still exists; clearing the
            // handle then keeps late status changes from using a destroyed window.
            hosted->page->Deactivate();
            hosted->site->container = nullptr;
        }
        return FALSE;
    }
    default: return FALSE;
    }
}

// The sheet of the thread's running ShowPageSheet, for the callback below.
thread_local Sheet* t_sheet = nullptr;

LRESULT CALLBACK SheetSubclass(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                               DWORD_PTR data) {
    auto* state = reinterpret_cast<Sheet*>(data);
    // A click for which extraClicked returns false falls through to the default handling and
    // leaves the sheet open. On true, the choice is recorded first and the sheet is then closed
    // through its own Cancel path, so ShowPageSheet can tell it from a plain Cancel.
    if (message == WM_COMMAND && LOWORD(wParam) == kExtraButtonId && HIWORD(wParam) == BN_CLICKED &&
        state->options->extraClicked && state->options->extraClicked(sheet)) {
        state->extraChosen = true;
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
        return 0;
    }
    // The subclass has to come off before the window is gone, and the message must still travel on
    // down the chain.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(sheet, &SheetSubclass, id);
    return DefSubclassProc(sheet, message, wParam, lParam);
}

// The extra button, as tall as OK, at the left edge of the tabs.
void AddExtraButton(HWND sheet, Sheet& state) {
    HWND ok = GetDlgItem(sheet, IDOK);
    HWND tabs = PropSheet_GetTabControl(sheet);
    RECT okRect{}, tabRect{};
    if (!ok || !tabs || !GetWindowRect(ok, &okRect) || !GetWindowRect(tabs, &tabRect)) return;
    // Both rectangles are in screen coordinates, while a child window is placed in the client
    // coordinates of its parent; each counts as two points.
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&okRect), 2);
    MapWindowPoints(nullptr, sheet, reinterpret_cast<POINT*>(&tabRect), 2);
    const HFONT font = reinterpret_cast<HFONT>(SendMessageW(ok, WM_GETFONT, 0, 0));
    SIZE text{0, 0};
    if (HDC dc = GetDC(sheet)) {
        HGDIOBJ previous = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, state.options->extraButton.c_str(), static_cast<int>(state.options->extraButton.size()),
                              &text);
        SelectObject(dc, previous);
        ReleaseDC(sheet, dc);
    }
    // At least as wide as OK, wider for a long label: with OK at 75 pixels, a text of 40 gives 75
    // and one of 90 gives 114. If no device context was available, the text counts as 0 and OK's
    // width is used.
    const int width = std::max<int>(okRect.right - okRect.left, text.cx + 24);
    HWND button = CreateWindowExW(0, L"BUTTON", state.options->extraButton.c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, tabRect.left, okRect.top, width,
                                  okRect.bottom - okRect.top, sheet, reinterpret_cast<HMENU>(kExtraButtonId),
                                  GetModuleHandleW(nullptr), nullptr);
    if (button) SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SetWindowSubclass(sheet, &SheetSubclass, 1, reinterpret_cast<DWORD_PTR>(&state));
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
    // Only at this message do the sheet's OK button and tab control exist to be measured.
    if (message == PSCB_INITIALIZED && t_sheet && !t_sheet->options->extraButton.empty())
        AddExtraButton(sheet, *t_sheet);
    return 0;
}

}  // namespace

// With the font "MS Shell Dlg" this makes 9 words of header, 3 zero words, the point size, 12
// characters and a terminator: 26 words, copied into 13 DWORDs. An odd count would be rounded up
// and padded with zero. The style has no WS_VISIBLE, which keeps the measuring dialog hidden.
std::vector<DWORD> ContainerTemplate(short widthUnits, short heightUnits) {
    // DLGTEMPLATE, then no menu, the default class, no title, the font.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE header{};
    header.style = DS_SETFONT | DS_CONTROL | WS_CHILD;
    header.dwExtendedStyle = WS_EX_CONTROLPARENT;
    header.cx = widthUnits;
    header.cy = heightUnits;
    std::memcpy(words.data(), &header, sizeof(header));
    words.insert(words.end(), {0, 0, 0, kSheetFontPoints});
    for (const wchar_t* c = kSheetFont; *c; ++c) words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    return aligned;
}

PageSheetResult ShowPageSheet(IUnknown* object, const std::vector<CLSID>& pageClasses,
                              const PageSheetOptions& options) {
    PageSheetResult result;
    Sheet sheet;
    sheet.options = &options;
    const SIZE scale = PixelsPerHundredUnits();

    std::vector<std::unique_ptr<HostedPage>> hosted;
    for (const CLSID& clsid : pageClasses) {
        auto page = std::make_unique<HostedPage>();
        page->sheet = &sheet;
        HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                      reinterpret_cast<void**>(page->page.GetAddressOf()));
        // A page that cannot be created or set up is left out and the others still show. Its error
        // is returned only if no page remains, since the outcome of the sheet replaces it
        // otherwise.
        if (FAILED(hr)) {
            result.hr = hr;
            continue;
        }
        // The site's first reference is the pointer's (ComPtr::Attach would
        // add one with mingw-w64, and the site would never go).
        *page->site.GetAddressOf() = new SheetPageSite;
        PROPPAGEINFO info{};
        info.cb = sizeof(info);
        // The chain stops at the first failure, so GetPageInfo is asked only of a page that has
        // its site and its object.
        if (FAILED(hr = page->page->SetPageSite(page->site.Get())) ||
            FAILED(hr = page->page->SetObjects(1, &object)) || FAILED(hr = page->page->GetPageInfo(&info))) {
            page->page->SetPageSite(nullptr);
            result.hr = hr;
            continue;
        }
        if (info.pszTitle) page->title = info.pszTitle;
        CoTaskMemFree(info.pszTitle);
        CoTaskMemFree(info.pszDocString);
        CoTaskMemFree(info.pszHelpFile);
        page->dialogTemplate = ContainerTemplate(ToUnits(info.size.cx, scale.cx), ToUnits(info.size.cy, scale.cy));
        hosted.push_back(std::move(page));
    }
    if (hosted.empty()) {
        if (SUCCEEDED(result.hr)) result.hr = E_NOINTERFACE;
        return result;
    }

    // Built only after all pages are collected; the entries point into the HostedPage objects,
    // which hosted keeps alive past the end of the sheet.
    std::vector<PROPSHEETPAGEW> sheetPages;
    for (const auto& page : hosted) {
        PROPSHEETPAGEW p{};
        p.dwSize = sizeof(p);
        p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        p.hInstance = GetModuleHandleW(nullptr);
        p.pResource = reinterpret_cast<const DLGTEMPLATE*>(page->dialogTemplate.data());
        p.pszTitle = page->title.c_str();
        p.pfnDlgProc = &ContainerProc;
        p.lParam = reinterpret_cast<LPARAM>(page.get());
        sheetPages.push_back(p);
    }
    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOCONTEXTHELP;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszCaption = options.caption.c_str();
    header.nPages = static_cast<UINT>(sheetPages.size());
    header.ppsp = sheetPages.data();
    header.pfnCallback = &SheetCallback;
    t_sheet = &sheet;
    const INT_PTR shown = PropertySheetW(&header);
    t_sheet = nullptr;
    // A failure without an error code would turn into S_OK through HRESULT_FROM_WIN32(0), so
    // ERROR_CANCELLED stands in for it.
    if (shown < 0) result.hr = HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_CANCELLED);
    else result.hr = S_OK;
    result.extraChosen = sheet.extraChosen;

    // The pages let go of the object and of their sites before the last pointers to them are
    // dropped.
    for (const auto& page : hosted) {
        page->page->SetObjects(0, nullptr);
        page->page->SetPageSite(nullptr);
    }
    return result;
}

}  // namespace lumaren_tools
