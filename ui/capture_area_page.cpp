/*
 * Edits a filter's capture mode, region and window on a property page. OnConnect copies the
 * filter's settings into fields, Open shows them, the controls change the fields, and
 * OnApplyChanges writes them back. Finding a window by dragging spans several messages:
 * FinderStart takes the mouse, FinderTrack follows it, and FinderEnd or FinderCancel finishes,
 * both through StopDragging. pickedWindow_ carries the result from the drag to OnApplyChanges.
 */
#include "ui/capture_area_page.h"

#include <new>
#include <vector>

#include "directshow/module_instance.h"
#include "display/dpi_scope.h"
#include "filter/setting_text.h"
#include "resources/resource.h"
#include "ui/capture_mode.h"
#include "ui/dialog_controls.h"
#include "ui/region_selector.h"
#include "display/window_finder.h"

namespace lumaren {

namespace {

// The centre of the bullseye in the finder picture, from its top-left corner.
constexpr POINT kBullseyeCentre{15, 18};
constexpr COLORREF kHighlightColour = RGB(255, 0, 0);
constexpr int kHighlightWidth = 5;

// Left, top, width, height: ShowRegion pairs these with its values by position, so both orders
// must stay the same.
constexpr int kRegionEdits[] = {IDC_REGION_LEFT, IDC_REGION_TOP, IDC_REGION_WIDTH,
                                IDC_REGION_HEIGHT};
constexpr int kModeButtons[] = {IDC_MODE_REGION, IDC_MODE_WINDOW, IDC_MODE_AROUND_MOUSE,
                                IDC_MODE_ENTIRE_SCREEN};

// Gives the text of one list item, or an empty string when the item is empty or a message fails.
// CB_GETLBTEXTLEN does not count the terminating null, so the buffer is one character longer.
std::wstring ComboItemText(HWND combo, LRESULT index) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR || length <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    if (copied == CB_ERR) return {};
    return std::wstring(buffer.data());
}

// Passes -1 as the start, which searches the list from its first item. It serves the find messages
// and CB_SELECTSTRING alike, as they take the same parameters; the answer is an index or CB_ERR.
LRESULT FindComboString(HWND combo, UINT message, const std::wstring& text) {
    return SendMessageW(combo, message, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

dshow::CUnknown* CreateCaptureAreaPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CCaptureAreaProperties(outer);
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CCaptureAreaProperties::CCaptureAreaProperties(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_CAPTURE_AREA_PAGE, IDS_CAPTURE_AREA_TITLE) {}

CCaptureAreaProperties::~CCaptureAreaProperties() = default;

HRESULT CCaptureAreaProperties::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    Microsoft::WRL::ComPtr<ICaptureAreaProperties> control;
    if (FAILED(object->QueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(control.GetAddressOf()))) || !control)
        return E_NOINTERFACE;
    control_ = std::move(control);
    // Read now and not in Open, so that OnApplyChanges has the filter's own values to write back
    // even if the dialog was never shown.
    control_->GetCaptureAreaSource(&source_);
    control_->GetCaptureRectLeft(&left_);
    control_->GetCaptureRectTop(&top_);
    control_->GetCaptureRectWidth(&width_);
    control_->GetCaptureRectHeight(&height_);
    dshow::UniqueBstr title;
    if (SUCCEEDED(control_->GetWindowToCapture(title.put())) && title) windowTitle_ = title.get();
    return S_OK;
}

HRESULT CCaptureAreaProperties::OnDisconnect() {
    if (!control_) return E_UNEXPECTED;
    control_.Reset();
    return S_OK;
}

HRESULT CCaptureAreaProperties::OnApplyChanges() {
    if (!control_) return E_UNEXPECTED;
    control_->SetCaptureAreaSource(source_);
    control_->SetCaptureRectLeft(left_);
    control_->SetCaptureRectTop(top_);
    control_->SetCaptureRectWidth(width_);
    control_->SetCaptureRectHeight(height_);
    // A title goes before a handle: the handle is sent only when the title is empty, as for an
    // untitled window picked with the finder. With neither, the filter's window is not touched.
    if (!windowTitle_.empty()) {
        const dshow::UniqueBstr title(SysAllocStringLen(windowTitle_.data(), static_cast<UINT>(windowTitle_.size())));
        if (title) control_->SetWindowToCapture(title.get());
    } else if (pickedWindow_) {
        // Window handles have only 32 significant bits, on 64-bit Windows too, so the low half is
        // enough to name the window.
        control_->SetWindowHandleToCapture(
            static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(pickedWindow_) & 0xFFFFFFFFu));
    }
    return S_OK;
}

INT_PTR CCaptureAreaProperties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Open(window);
        break;
    case WM_COMMAND: {
        const int control = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        // BN_CLICKED and STN_CLICKED are both 0, so clicks on buttons and on the finder picture
        // arrive here. Whatever is not the finder or the region button goes to ModeClick, which
        // ignores controls that are no mode button.
        if (code == 0) {
            if (control == IDC_FINDER_TOOL) FinderStart(window);
            else if (control == IDC_PICK_REGION) PickRegion(window);
            else ModeClick(window, control);
        } else if (code == EN_CHANGE) {
            // Setting an edit's text from code raises EN_CHANGE as typing does. While Open fills
            // the page this is no change by the user and must not mark it dirty.
            if (!initialising_) {
                EditChange(window, control);
                MarkDirty();
            }
        } else if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && control == IDC_WINDOW_LIST) {
            ListChoice(window);
            MarkDirty();
        } else if (code == CBN_SELCHANGE && control == IDC_MONITOR_LIST) {
            PickMonitor(window);
        }
        break;
    }
    case WM_MOUSEMOVE:
        // These mouse messages matter only during a drag, when the dialog has the capture and gets
        // them from outside its own area too.
        if (dragging_) FinderTrack(window);
        break;
    case WM_LBUTTONUP:
        if (dragging_) FinderEnd(window);
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the drag cannot see its end.
        if (dragging_ && reinterpret_cast<HWND>(lParam) != window) FinderCancel(window);
        break;
    default:
        break;
    }
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

void CCaptureAreaProperties::Open(HWND dialog) {
    // Stays set until the last control is filled; see the EN_CHANGE case in OnReceiveMessage.
    initialising_ = true;
    dragging_ = false;
    // Drops the Escape filter of a drag that was still open when the dialog was last shown.
    dragEscape_.reset();
    const HINSTANCE module = dshow::ModuleInstance();
    finderPicture_.reset(static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_FINDER_FULL), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    emptyFinderPicture_.reset(static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(IDB_FINDER_EMPTY), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
    finderCursor_.reset(static_cast<HCURSOR>(
        LoadImageW(module, MAKEINTRESOURCEW(IDC_FINDER_CURSOR), IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR)));
    highlightPen_.reset(CreatePen(PS_SOLID, kHighlightWidth, kHighlightColour));
    // From now on the control shows the page's own picture, which the page
    // can swap and delete.
    if (finderPicture_)
        SetStaticBitmap(dialog, IDC_FINDER_TOOL, finderPicture_.get(), finderPicture_.get(),
                        emptyFinderPicture_.get());

    ShowRegion(dialog);
    FillWindowList(dialog);
    FillMonitorList(dialog);
    ShowMode(dialog);
    initialising_ = false;
}

void CCaptureAreaProperties::ShowRegion(HWND dialog) {
    const LONG values[] = {left_, top_, width_, height_};
    for (size_t i = 0; i < std::size(kRegionEdits); ++i) SetDialogItemInt(dialog, kRegionEdits[i], values[i]);
}

void CCaptureAreaProperties::FillWindowList(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_WINDOW_LIST);
    if (!combo) return;
    const std::vector<std::wstring> entries = WindowFinder::ListTopLevelWindows();
    for (const std::wstring& entry : entries)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));

    // The filter's stored title replaces the page's own, so a choice that was not applied is
    // forgotten when the dialog opens again. Without a connected object the title stays empty.
    windowTitle_.clear();
    if (control_) {
        dshow::UniqueBstr title;
        if (SUCCEEDED(control_->GetWindowToCapture(title.put())) && title) windowTitle_ = title.get();
    }
    // Only the stored window is shown chosen: a first item shown selected
    // for an empty title looked chosen while the filter held no window.
    LRESULT index = -1;
    if (!windowTitle_.empty()) {
        for (const std::wstring& entry : entries) {
            // An entry has a process prefix before the title, so the title is looked for anywhere
            // in it. The first entry that contains it wins.
            if (entry.find(windowTitle_) == std::wstring::npos) continue;
            // The combo box is asked for the index, because a sorted list would not keep the order
            // of entries.
            index = FindComboString(combo, CB_FINDSTRING, entry);
            break;
        }
    }
    // An index of -1 clears the selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Brings the buttons and enabled states in line with source_, so it must run after every change of
// that field. For AroundMouse, for example, width and height are enabled while left, top, the
// region button and the window controls are disabled.
void CCaptureAreaProperties::ShowMode(HWND dialog) {
    const CaptureModeDisplay display = ModeDisplayFor(source_);
    for (int button : kModeButtons)
        CheckDlgButton(dialog, button, button == display.checkedButton ? BST_CHECKED : BST_UNCHECKED);
    EnableDialogItem(dialog, IDC_REGION_LEFT, display.regionOrigin);
    EnableDialogItem(dialog, IDC_REGION_TOP, display.regionOrigin);
    EnableDialogItem(dialog, IDC_REGION_WIDTH, display.regionSize);
    EnableDialogItem(dialog, IDC_REGION_HEIGHT, display.regionSize);
    EnableDialogItem(dialog, IDC_PICK_REGION, display.pickRegion);
    EnableDialogItem(dialog, IDC_WINDOW_LIST, display.windowChoice);
    EnableDialogItem(dialog, IDC_FINDER_TOOL, display.windowChoice);
}

void CCaptureAreaProperties::ModeClick(HWND dialog, int control) {
    const std::optional<LONG> source = ModeAfterClick(source_, control);
    // Nothing comes back for other controls and for a click that keeps the mode; the page then
    // stays as it is and is not marked dirty.
    if (!source) return;
    source_ = *source;
    ShowMode(dialog);
    MarkDirty();
}

void CCaptureAreaProperties::EditChange(HWND dialog, int control) {
    LONG* field = nullptr;
    switch (control) {
    case IDC_REGION_LEFT: field = &left_; break;
    case IDC_REGION_TOP: field = &top_; break;
    case IDC_REGION_WIDTH: field = &width_; break;
    case IDC_REGION_HEIGHT: field = &height_; break;
    default: return;
    }
    // Text that gives no number leaves the field at its last value, so a half-typed edit does not
    // overwrite it.
    if (const auto value = ParseLeadingInt(DialogItemText(dialog, control))) *field = *value;
}

void CCaptureAreaProperties::ListChoice(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_WINDOW_LIST);
    const LRESULT index = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    const std::wstring text = index == CB_ERR ? std::wstring() : ComboItemText(combo, index);
    // The filter is given the bare title, so the process prefix is cut off. With no item selected
    // the title becomes empty, and OnApplyChanges falls back to pickedWindow_.
    windowTitle_ = WindowFinder::StripProcessPrefix(text);
}

void CCaptureAreaProperties::FinderStart(HWND dialog) {
    dragging_ = true;
    // Kept for FinderCancel, as FinderTrack overwrites pickedWindow_ while the pointer moves.
    pickedBeforeDrag_ = pickedWindow_;
    dragDialog_ = dialog;
    // The callback captures nothing and gets the page as its argument; the dialog has to come from
    // dragDialog_. The filter exists only during a drag: StopDragging deletes it.
    dragEscape_ = std::make_unique<EscapeKeyFilter>(
        [](void* page) {
            auto* self = static_cast<CCaptureAreaProperties*>(page);
            if (self->dragging_) self->FinderCancel(self->dragDialog_);
        },
        this);
    // The control shows the empty picture while the tool is away; StopDragging puts the full one
    // back.
    if (emptyFinderPicture_)
        SetStaticBitmap(dialog, IDC_FINDER_TOOL, emptyFinderPicture_.get(), finderPicture_.get(),
                        emptyFinderPicture_.get());
    RECT tool{};
    // Moves the pointer onto the picture's bullseye, wherever the click was. With the control at
    // 200, 300 the pointer goes to 215, 318.
    if (GetWindowRect(GetDlgItem(dialog, IDC_FINDER_TOOL), &tool))
        SetCursorPos(tool.left + kBullseyeCentre.x, tool.top + kBullseyeCentre.y);
    cursorBeforeDrag_ = finderCursor_ ? SetCursor(finderCursor_.get()) : nullptr;
    // Sends the mouse messages to the dialog while the pointer is over other windows. Without it
    // the drag would see neither the moves nor the release of the button there.
    SetCapture(dialog);
}

void CCaptureAreaProperties::FinderTrack(HWND dialog) {
    // The window under the pointer and its frame in physical pixels, as the
    // highlight is drawn on the window's own device context.
    PerMonitorDpiScope dpi("finder tool");
    POINT point{};
    if (!GetCursorPos(&point)) return;
    HWND under = WindowFromPoint(point);
    // Nothing of the frame that holds the page: not its controls, tabs or
    // its own OK and Cancel buttons.
    if (!under || !IsWindow(under) || under == pickedWindow_ ||
        GetAncestor(under, GA_ROOT) == GetAncestor(dialog, GA_ROOT))
        return;
    // Reached only when the pointer has come to a different window. The old frame goes before the
    // new one is drawn, so no more than one window is highlighted, and moves within one window do
    // not redraw it.
    if (pickedWindow_) RemoveHighlight(pickedWindow_);
    pickedWindow_ = under;
    Highlight(under);
}

// Draws a red frame straight onto the other window. Nothing underneath is saved, so
// RemoveHighlight has to make the window paint itself again.
void CCaptureAreaProperties::Highlight(HWND window) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return;
    dshow::WindowDc dc = dshow::WindowDc::WholeWindowOf(window);
    if (!dc) return;
    dshow::SelectedObject pen(dc.get(), highlightPen_.get());
    // Without this brush Rectangle would fill the window's inside. The pen and brush holders are
    // declared after dc and so are destroyed before it.
    dshow::SelectedObject brush(dc.get(), GetStockObject(NULL_BRUSH));
    // A whole-window device context has its origin at the window's top-left corner, so only the
    // size counts: a window from 100, 50 to 500, 350 is framed as 0, 0, 400, 300.
    Rectangle(dc.get(), 0, 0, rect.right - rect.left, rect.bottom - rect.top);
}

// Repaints the window's parent with all its children, or the window itself when it has no parent.
void CCaptureAreaProperties::RemoveHighlight(HWND window) {
    HWND target = GetParent(window);
    if (!target) target = window;
    InvalidateRect(target, nullptr, TRUE);
    UpdateWindow(target);
    // The frame lies on the window's border and title bar, which InvalidateRect leaves out;
    // RDW_FRAME has them painted again too.
    RedrawWindow(target, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME);
}

// Undoes everything a drag has set up except pickedWindow_, which still names the highlighted
// window here. The callers decide afterwards whether to keep it.
void CCaptureAreaProperties::StopDragging(HWND dialog) {
    if (cursorBeforeDrag_) SetCursor(cursorBeforeDrag_);
    cursorBeforeDrag_ = nullptr;
    if (pickedWindow_) RemoveHighlight(pickedWindow_);
    if (finderPicture_)
        SetStaticBitmap(dialog, IDC_FINDER_TOOL, finderPicture_.get(), finderPicture_.get(),
                        emptyFinderPicture_.get());
    // Cleared first: releasing the capture reports its change to the page.
    dragging_ = false;
    dragEscape_.reset();
    ReleaseCapture();
}

void CCaptureAreaProperties::FinderCancel(HWND dialog) {
    StopDragging(dialog);
    // Only after StopDragging, which needs the window from the drag to take its highlight away.
    pickedWindow_ = pickedBeforeDrag_;
}

void CCaptureAreaProperties::FinderEnd(HWND dialog) {
    StopDragging(dialog);

    // A window closed since the drag leaves the title and list as they are.
    if (pickedWindow_ && IsWindow(pickedWindow_)) {
        // May be empty for an untitled window; OnApplyChanges then sends the handle instead.
        windowTitle_ = WindowTitleText(pickedWindow_);
        const std::wstring entry = WindowFinder::ListEntry(pickedWindow_);
        if (HWND combo = GetDlgItem(dialog, IDC_WINDOW_LIST)) {
            // CB_FINDSTRING matches the beginning of an item. An untitled window's entry could
            // thus match a titled window of the same process, so the whole text must match before
            // the entry counts as listed.
            const UINT find = windowTitle_.empty() ? CB_FINDSTRINGEXACT : CB_FINDSTRING;
            if (FindComboString(combo, find, entry) == CB_ERR)
                SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
            FindComboString(combo, CB_SELECTSTRING, entry);
        }
    }
    MarkDirty();
}

void CCaptureAreaProperties::PickRegion(HWND dialog) {
    const RECT region = SelectRegion(dialog);
    // An empty rectangle means there is no region to take; the fields and edits stay as they are.
    if (IsRectEmpty(&region)) return;
    left_ = region.left;
    top_ = region.top;
    width_ = region.right - region.left;
    height_ = region.bottom - region.top;
    // Filling the edits raises EN_CHANGE, and that marks the page dirty, so there is no MarkDirty
    // call here. The mode needs no change either: ShowMode enables this button only while a region
    // is captured.
    ShowRegion(dialog);
}

}  // namespace lumaren
