// Small helpers over dialog controls shared by the property pages.
#pragma once

#include <windows.h>

#include <string>

namespace lumaren {

// The whole text of a dialog item.
std::wstring DialogItemText(HWND dialog, int item);

// Shows value in an edit, formatted as "%d" formats it.
void SetDialogItemInt(HWND dialog, int item, LONG value);

// Gives a static control a bitmap the caller keeps owning. A picture the
// control held before that is not one of the caller's (the one it loaded
// from the dialog resource) is deleted here, as the control no longer will.
void SetStaticBitmap(HWND dialog, int item, HBITMAP bitmap, HBITMAP ours1, HBITMAP ours2);

void EnableDialogItem(HWND dialog, int item, bool enabled);

bool IsDialogButtonChecked(HWND dialog, int item);

}  // namespace lumaren
