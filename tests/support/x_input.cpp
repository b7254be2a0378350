/*
 * Runs xdotool as a separate process for each action and then waits for its effect: for a move by
 * polling the pointer, for a button by a fixed pause.
 */
#include "tests/support/x_input.h"

#include <windows.h>

#include <string>

#include "tests/support/module_helpers.h"

namespace testing_support {

namespace {

constexpr wchar_t kXdotool[] = L"Z:\\usr\\bin\\xdotool";

// Wine starts a Unix program itself and gives no process handle for it.
bool RunXdotool(const std::wstring& arguments) {
    std::wstring command = std::wstring(kXdotool) + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // A start without a process handle counts as success, so true does not mean that xdotool has
    // finished or succeeded.
    if (process.hProcess) {
        WaitForSingleObject(process.hProcess, 5000);
        CloseHandle(process.hProcess);
    }
    if (process.hThread) CloseHandle(process.hThread);
    return true;
}

}  // namespace

bool XInputAvailable() {
    return RunningOnWine() && GetFileAttributesW(kXdotool) != INVALID_FILE_ATTRIBUTES;
}

bool XMovePointerTo(int x, int y) {
    if (!RunXdotool(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(y))) return false;
    // Up to 200 polls 10 ms apart, about two seconds, because the move may arrive after RunXdotool
    // has returned.
    for (int i = 0; i < 200; ++i) {
        POINT pointer{};
        if (GetCursorPos(&pointer) && pointer.x == x && pointer.y == y) return true;
        Sleep(10);
    }
    return false;
}

void XLeftButton(bool down) {
    RunXdotool(down ? L"mousedown 1" : L"mouseup 1");
    Sleep(200);
}

}  // namespace testing_support
