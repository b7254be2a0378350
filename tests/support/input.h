// Input as a user gives it, through SendInput.
#pragma once

#include <windows.h>

namespace testing_support {

// One mouse event; relative moves take dx, dy in pixels.
void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0);

// Moves the pointer to (x, y) on the primary screen as a mouse movement, so
// that the window under it sees the move.
void MovePointerTo(int x, int y);

void PressKey(WORD key);

}  // namespace testing_support
