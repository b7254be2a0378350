/*
 * Wraps the Win32 calls with which property pages read, fill and enable their dialog items.
 */
#include "ui/dialog_controls.h"

#include <vector>

#include "filter/setting_text.h"

namespace lumaren {

std::wstring DialogItemText(HWND dialog, int item) {
    HWND control = GetDlgItem(dialog, item);
    if (!control) return {};
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, buffer.data(), length + 1);
    // The copied count sets the length, as GetWindowTextLengthW may report more than the text
    // really has.
    return std::wstring(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void SetDialogItemInt(HWND dialog, int item, LONG value) {
    SetDlgItemTextW(dialog, item, FormatInt(value).c_str());
}

void SetStaticBitmap(HWND dialog, int item, HBITMAP bitmap, HBITMAP ours1, HBITMAP ours2) {
    auto previous = reinterpret_cast<HBITMAP>(SendDlgItemMessageW(
        dialog, item, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    // STM_SETIMAGE returns the bitmap shown before, which the control does not delete. The
    // caller's own two are spared, because they are shown again later; another one, such as the
    // picture from the dialog template, is deleted here.
    if (previous && previous != bitmap && previous != ours1 && previous != ours2)
        DeleteObject(previous);
}

void EnableDialogItem(HWND dialog, int item, bool enabled) {
    if (HWND control = GetDlgItem(dialog, item)) EnableWindow(control, enabled ? TRUE : FALSE);
}

bool IsDialogButtonChecked(HWND dialog, int item) {
    return IsDlgButtonChecked(dialog, item) == BST_CHECKED;
}

}  // namespace lumaren
