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

// Absolute input is delivered as the user's own movement; a warp with
// SetCursorPos can be dropped while another window of the display has focus.
void MovePointerTo(int x, int y) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The middle of the pixel, so either rounding of the normalised value lands on it.
    auto normalised = [](int v, int size) {
        return static_cast<LONG>((static_cast<double>(v) + 0.5) * 65536.0 / size);
    };
    SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, normalised(x, width), normalised(y, height));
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
