#include "tests/support/input.h"

namespace testing_support {

namespace {
// Time for the system to deliver an event before the next one.
constexpr DWORD kInputSettle = 30;
}  // namespace

void SendMouse(DWORD flags, LONG dx, LONG dy) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    Sleep(kInputSettle);
}

void MovePointerTo(int x, int y) {
    SetCursorPos(x - 1, y);
    SendMouse(MOUSEEVENTF_MOVE, 1, 0);
}

void PressKey(WORD key) {
    INPUT input[2] = {};
    input[0].type = INPUT_KEYBOARD;
    input[0].ki.wVk = key;
    input[1] = input[0];
    input[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
    Sleep(kInputSettle);
}

}  // namespace testing_support
