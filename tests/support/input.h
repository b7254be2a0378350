// Input as a user gives it, through SendInput.
#pragma once

#include <windows.h>

namespace testing_support {

// One mouse event; relative moves take dx, dy in pixels.
void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0);

// Moves the pointer to (x, y) with a relative step from one pixel beside it,
// so that the window under it sees a move.
void MovePointerTo(int x, int y);

void PressKey(WORD key);

}  // namespace testing_support
