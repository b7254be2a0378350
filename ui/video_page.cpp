/*
 * Runs the Video page as a working copy of the filter's settings. OnConnect reads them into
 * fields, Open shows those in the dialog, and button and edit messages change the fields and mark
 * the page dirty. OnApplyChanges writes the whole set back, taking the frame rate from its box
 * only then. The colour swatches are bitmaps the page owns and lends to static controls, refilled
 * after each visit to the colour dialog.
 */
#include "ui/video_page.h"

#include <commdlg.h>

#include <new>

#include "filter/setting_text.h"
#include "resources/resource.h"
#include "ui/dialog_controls.h"
#include "ui/frame_rate_choices.h"

namespace lumaren {

namespace {

// The order is shared with swatchBitmaps_ and with the colours array in PaintSwatches: one index
// means the same swatch in all three, so a change here needs the same change there.
constexpr int kSwatchControls[] = {IDC_LEFT_CLICK_SWATCH, IDC_RIGHT_CLICK_SWATCH,
                                   IDC_HOT_SPOT_SWATCH};

// Everything that only matters while the cursor is drawn; labels and
// swatches stay enabled.
constexpr int kMouseDependentControls[] = {
    IDC_ANIMATE_MOUSE_BUTTONS, IDC_ANIMATE_MOUSE_CLICKS, IDC_LEFT_CLICK_CHOOSE,
    IDC_RIGHT_CLICK_CHOOSE,    IDC_ANIMATION_DURATION,   IDC_SHOW_MOUSE_HOT_SPOT,
    IDC_HOT_SPOT_CHOOSE};

// CC_RGBINIT makes the dialog start from rgbResult, which ChooseColour sets to the present colour.
constexpr DWORD kColourDialogFlags = CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR;

// VARIANT_TRUE is -1, but a plain 1 is accepted as well; other nonzero values count as false.
bool IsTrue(VARIANT_BOOL value) { return value == VARIANT_TRUE || value == 1; }
VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Goes through a local because the interface speaks VARIANT_BOOL and the page keeps bool. When the
// getter fails, the field keeps the value it had.
void ReadBool(HRESULT (STDMETHODCALLTYPE IVideoProperties::*getter)(VARIANT_BOOL*),
              IVideoProperties* control, bool& field) {
    VARIANT_BOOL value = VARIANT_FALSE;
    if (SUCCEEDED((control->*getter)(&value))) field = IsTrue(value);
}

// The size of the whole window, borders included. For an item the dialog does not have, the
// rectangle stays zeroed and the size is 0 by 0.
SIZE ControlSize(HWND dialog, int item) {
    RECT rect{};
    GetWindowRect(GetDlgItem(dialog, item), &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// When memory runs out the result is null, and E_OUTOFMEMORY is reported if the caller passed a
// place for it. On success *result is left untouched here.
dshow::CUnknown* CreateVideoPage(IUnknown* outer, HRESULT* result) {
    auto* page = new (std::nothrow) CVideoProperties(outer);
    if (!page && result) *result = E_OUTOFMEMORY;
    return page;
}

CVideoProperties::CVideoProperties(IUnknown* outer) noexcept
    : CBasePropertyPage(outer, IDD_VIDEO_PAGE, IDS_VIDEO_TITLE) {}

CVideoProperties::~CVideoProperties() = default;

// ChooseColorW needs exactly 16 entries and writes the user's changes back into them. Being
// static, they outlive the page, so colours mixed in one dialog are there in the next.
COLORREF* CVideoProperties::CustomColours() noexcept {
    static COLORREF colours[16] = {};
    return colours;
}

HRESULT CVideoProperties::OnConnect(IUnknown* object) {
    if (!object) return E_POINTER;
    Microsoft::WRL::ComPtr<IVideoProperties> control;
    // Queried into a local, so a failure leaves control_ and the fields as they were.
    if (FAILED(object->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(control.GetAddressOf()))) || !control)
        return E_NOINTERFACE;
    control_ = std::move(control);
    control_->GetFPS(&frameRate_);
    // The Boolean settings go through ReadBool for conversion; the numbers and colours are read
    // straight into their fields.
    ReadBool(&IVideoProperties::GetMatchOutputSizeToSourceSize, control_.Get(), matchOutputSize_);
    control_->GetOutputWidth(&outputWidth_);
    control_->GetOutputHeight(&outputHeight_);
    ReadBool(&IVideoProperties::GetCaptureMouseCursor, control_.Get(), captureMouseCursor_);
    ReadBool(&IVideoProperties::GetAnimateMouseButtons, control_.Get(), animateMouseButtons_);
    ReadBool(&IVideoProperties::GetAnimateMouseClicks, control_.Get(), animateMouseClicks_);
    control_->GetMouseCursorLeftClickAnimationColor(&leftClickColour_);
    control_->GetMouseCursorRightClickAnimationColor(&rightClickColour_);
    control_->GetMouseAnimationDuration(&animationDuration_);
    // No control of the dialog edits the spot radius; it is read here so that OnApplyChanges can
    // write the same value back.
    control_->GetMouseSpotRadius(&spotRadius_);
    ReadBool(&IVideoProperties::GetShowMouseHotSpot, control_.Get(), showMouseHotSpot_);
    control_->GetMouseHotSpotColor(&hotSpotColour_);
    return S_OK;
}

// Only the interface and the bitmaps are let go; the settings keep their last values until
// OnConnect reads them again.
HRESULT CVideoProperties::OnDisconnect() {
    if (!control_) return E_UNEXPECTED;
    control_.Reset();
    for (auto& bitmap : swatchBitmaps_) bitmap.reset();
    return S_OK;
}

HRESULT CVideoProperties::OnApplyChanges() {
    if (!control_) return E_UNEXPECTED;
    // The frame rate is the one setting not followed while the user edits: its messages only mark
    // the page dirty, and the text is parsed here. Text that gives no number leaves the earlier
    // rate in force, and without a window the fields are written as they stand.
    if (HWND dialog = Window()) {
        if (const auto rate = ParseLeadingFloat(DialogItemText(dialog, IDC_FRAME_RATE)))
            frameRate_ = *rate;
    }
    control_->SetFPS(frameRate_);
    control_->SetMatchOutputSizeToSourceSize(ToVariantBool(matchOutputSize_));
    control_->SetOutputWidth(outputWidth_);
    control_->SetOutputHeight(outputHeight_);
    control_->SetCaptureMouseCursor(ToVariantBool(captureMouseCursor_));
    control_->SetAnimateMouseButtons(ToVariantBool(animateMouseButtons_));
    control_->SetAnimateMouseClicks(ToVariantBool(animateMouseClicks_));
    control_->SetMouseCursorLeftClickAnimationColor(leftClickColour_);
    control_->SetMouseCursorRightClickAnimationColor(rightClickColour_);
    control_->SetMouseAnimationDuration(animationDuration_);
    control_->SetMouseSpotRadius(spotRadius_);
    control_->SetShowMouseHotSpot(ToVariantBool(showMouseHotSpot_));
    control_->SetMouseHotSpotColor(hotSpotColour_);
    return S_OK;
}

INT_PTR CVideoProperties::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Open(window);
    } else if (message == WM_COMMAND) {
        const int control = LOWORD(wParam);
        const UINT code = HIWORD(wParam);
        // Code 0 is BN_CLICKED, so this branch takes the check boxes and the colour buttons.
        if (code == 0) {
            Button(window, control);
            MarkDirty();
        } else if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            // Covers both picking a rate from the list and typing one.
            MarkDirty();
        } else if (code == EN_CHANGE && !initialising_) {
            EditChange(window, control);
            MarkDirty();
        }
    }
    // The base class gets every message as well, including those handled above.
    return CBasePropertyPage::OnReceiveMessage(window, message, wParam, lParam);
}

void CVideoProperties::Open(HWND dialog) {
    // Must be set before the first edit is filled and cleared only after the last one, because
    // EN_CHANGE arrives while the text is being set.
    initialising_ = true;
    CreateSwatches(dialog);
    FillFrameRates(dialog);
    SetDialogItemInt(dialog, IDC_OUTPUT_WIDTH, outputWidth_);
    SetDialogItemInt(dialog, IDC_OUTPUT_HEIGHT, outputHeight_);
    CheckDlgButton(dialog, IDC_RESIZE_CAPTURED, matchOutputSize_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_CAPTURE_MOUSE_CURSOR, captureMouseCursor_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ANIMATE_MOUSE_BUTTONS, animateMouseButtons_ ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_ANIMATE_MOUSE_CLICKS, animateMouseClicks_ ? BST_CHECKED : BST_UNCHECKED);
    SetDialogItemInt(dialog, IDC_ANIMATION_DURATION, animationDuration_);
    CheckDlgButton(dialog, IDC_SHOW_MOUSE_HOT_SPOT, showMouseHotSpot_ ? BST_CHECKED : BST_UNCHECKED);
    // Needs the bitmaps from CreateSwatches, which is why that runs first.
    PaintSwatches(dialog);
    ApplyMouseEnabling(dialog);
    ApplyOutputSizeEnabling(dialog);
    initialising_ = false;
}

void CVideoProperties::CreateSwatches(HWND dialog) {
    // Each bitmap takes its control's size, and reset frees one left from an earlier opening. A
    // control without an area gets no bitmap, and PaintSwatches then passes over it.
    for (size_t i = 0; i < std::size(kSwatchControls); ++i) {
        const SIZE size = ControlSize(dialog, kSwatchControls[i]);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = size.cy;  // bottom-up
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        swatchBitmaps_[i].reset(
            size.cx > 0 && size.cy > 0
                ? CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                : nullptr);
    }
}

void CVideoProperties::FillFrameRates(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_FRAME_RATE);
    if (!combo) return;
    float rate = frameRate_;
    // The filter is asked again, so the list shows the rate it holds now; frameRate_ serves only
    // when no filter is connected.
    if (control_) control_->GetFPS(&rate);
    // Inserted in numeric order: the box's own sort is by text.
    const FrameRateList list = FrameRateListFor(kFrameRateChoices, rate);
    // Inserting at i keeps box positions equal to list indexes, so list.selected can be used as it
    // is.
    for (size_t i = 0; i < list.items.size(); ++i)
        SendMessageW(combo, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(list.items[i].c_str()));
    // CB_SETCURSEL sends no CBN_SELCHANGE, so this does not mark the page dirty.
    SendMessageW(combo, CB_SETCURSEL, list.selected, 0);
}

void CVideoProperties::PaintSwatches(HWND dialog) {
    const COLORREF colours[] = {leftClickColour_, rightClickColour_, hotSpotColour_};
    for (size_t i = 0; i < std::size(kSwatchControls); ++i) {
        HBITMAP bitmap = swatchBitmaps_[i].get();
        HWND control = GetDlgItem(dialog, kSwatchControls[i]);
        if (!bitmap || !control) continue;
        const SIZE size = ControlSize(dialog, kSwatchControls[i]);
        {
            dshow::WindowDc controlDc = dshow::WindowDc::Of(control);
            dshow::UniqueDc memory(CreateCompatibleDC(controlDc.get()));
            dshow::UniqueBrush brush(CreateSolidBrush(colours[i]));
            if (memory && brush) {
                // The inner block ends this selection before the bitmap is handed over; a bitmap
                // can be selected into only one device context at a time.
                dshow::SelectedObject selected(memory.get(), bitmap);
                const RECT rect{0, 0, size.cx, size.cy};
                FillRect(memory.get(), &rect, brush.get());
            }
        }
        // Given to the control only once it is no longer selected anywhere.
        SetStaticBitmap(dialog, kSwatchControls[i], bitmap, bitmap, nullptr);
    }
}

void CVideoProperties::ApplyMouseEnabling(HWND dialog) {
    for (int item : kMouseDependentControls) EnableDialogItem(dialog, item, captureMouseCursor_);
}

// The output size only matters while the frames are scaled to it, that is
// while "Resize captured" is clear.
void CVideoProperties::ApplyOutputSizeEnabling(HWND dialog) {
    EnableDialogItem(dialog, IDC_OUTPUT_WIDTH, !matchOutputSize_);
    EnableDialogItem(dialog, IDC_OUTPUT_HEIGHT, !matchOutputSize_);
}

// Reads the check box's new state into its field. The two boxes that govern other controls also
// refresh their enabling at once.
void CVideoProperties::Button(HWND dialog, int control) {
    switch (control) {
    case IDC_RESIZE_CAPTURED:
        matchOutputSize_ = IsDialogButtonChecked(dialog, control);
        ApplyOutputSizeEnabling(dialog);
        break;
    case IDC_CAPTURE_MOUSE_CURSOR:
        captureMouseCursor_ = IsDialogButtonChecked(dialog, control);
        ApplyMouseEnabling(dialog);
        break;
    case IDC_ANIMATE_MOUSE_BUTTONS: animateMouseButtons_ = IsDialogButtonChecked(dialog, control); break;
    case IDC_ANIMATE_MOUSE_CLICKS: animateMouseClicks_ = IsDialogButtonChecked(dialog, control); break;
    case IDC_SHOW_MOUSE_HOT_SPOT: showMouseHotSpot_ = IsDialogButtonChecked(dialog, control); break;
    case IDC_LEFT_CLICK_CHOOSE: ChooseColour(dialog, leftClickColour_); break;
    case IDC_RIGHT_CLICK_CHOOSE: ChooseColour(dialog, rightClickColour_); break;
    case IDC_HOT_SPOT_CHOOSE: ChooseColour(dialog, hotSpotColour_); break;
    default: break;
    }
}

// colour refers to one of the page's colour fields, so an accepted choice lands there directly;
// cancelling leaves it unchanged.
void CVideoProperties::ChooseColour(HWND dialog, COLORREF& colour) {
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = dialog;
    choose.rgbResult = colour;
    choose.lpCustColors = CustomColours();
    choose.Flags = kColourDialogFlags;
    if (ChooseColorW(&choose)) colour = choose.rgbResult;
    PaintSwatches(dialog);
}

void CVideoProperties::EditChange(HWND dialog, int control) {
    LONG* field = nullptr;
    switch (control) {
    case IDC_OUTPUT_WIDTH: field = &outputWidth_; break;
    case IDC_OUTPUT_HEIGHT: field = &outputHeight_; break;
    case IDC_ANIMATION_DURATION: field = &animationDuration_; break;
    default: return;
    }
    // An emptied edit yields no number, so the field keeps its last value while the user retypes.
    if (const auto value = ParseLeadingInt(DialogItemText(dialog, control))) *field = *value;
}

}  // namespace lumaren
