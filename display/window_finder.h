// Finding windows by a part of their title or class name, listing the titled
// top-level windows a user can see with their program's name, and naming a
// window's program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace lumaren {

// Shown in place of a program name that cannot be found.
inline constexpr wchar_t kUnknownProcessName[] = L"??";

class WindowFinder {
public:
    // The first window, top-level windows in Z order each tried before its
    // descendants, whose title (or class name) contains the pattern exactly
    // (case-sensitive). Null for an empty pattern or no match.
    static HWND FindWindowByTitle(const std::wstring& pattern);
    static HWND FindWindowByClass(const std::wstring& pattern);

    // "program.exe: title" for every titled top-level window a user can see
    // (IsShownToUser), without duplicates. Searches still reach every window.
    static std::vector<std::wstring> ListTopLevelWindows();

    // The executable file name of the window's process, or "??".
    static std::wstring GetWindowProcessName(HWND window);

    // The title part of a list entry: everything after the first ": ".
    static std::wstring StripProcessPrefix(const std::wstring& entry);

    // The list entry of one window.
    static std::wstring ListEntry(HWND window);
};

// Visible and not cloaked (a window on another virtual desktop, or a store
// app's hidden frame, is visible but cloaked).
bool IsShownToUser(HWND window);

// A window's title, or its class name (cut at 254 characters), as searched.
// The title of another thread's window is the one the system keeps, read
// without sending a message, so that no search waits for another thread.
std::wstring WindowTitleText(HWND window);
std::wstring WindowClassText(HWND window);

// Appends entry unless an equal one is already there.
void AddUniqueEntry(std::vector<std::wstring>& list, const std::wstring& entry);

}  // namespace lumaren
