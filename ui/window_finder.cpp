/*
 * Finds windows by a piece of their title or class name, and lists the visible ones as "process:
 * title" strings. Both jobs run a callback through EnumWindows, which hands each callback a
 * pointer to state on the caller's stack; that works because the enumeration finishes before the
 * call returns. Searches also descend into child windows, while the list covers top-level windows
 * only. The text built for a list entry can be cut back to its title, so the two functions must
 * agree on the separator.
 */
#include "ui/window_finder.h"

#include <dwmapi.h>
#include <tlhelp32.h>

#include <algorithm>

#include "directshow/win32_handles.h"

namespace lumaren {

namespace {

struct WindowSearch {
    const std::wstring* titlePattern = nullptr;
    const std::wstring* classPattern = nullptr;
    HWND result = nullptr;
};

// Serves both the top-level and the nested enumeration. Returning FALSE ends only the current
// enumeration, so the result field carries a hit outward and lets every outer level stop too.
BOOL CALLBACK SearchCallback(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    const std::wstring* pattern = search->titlePattern ? search->titlePattern : search->classPattern;
    if (!pattern) return FALSE;
    const std::wstring text =
        search->titlePattern ? WindowTitleText(window) : WindowClassText(window);
    // A window with no text is passed over along with its children.
    if (text.empty()) return TRUE;
    if (text.find(*pattern) != std::wstring::npos) {
        search->result = window;
        return FALSE;
    }
    EnumChildWindows(window, &SearchCallback, parameter);
    return search->result ? FALSE : TRUE;
}

HWND Search(WindowSearch search) {
    EnumWindows(&SearchCallback, reinterpret_cast<LPARAM>(&search));
    return search.result;
}

BOOL CALLBACK ListCallback(HWND window, LPARAM parameter) {
    auto* list = reinterpret_cast<std::vector<std::wstring>*>(parameter);
    // Returning TRUE here skips this window but keeps the enumeration going.
    if (!IsShownToUser(window) || WindowTitleText(window).empty()) return TRUE;
    AddUniqueEntry(*list, WindowFinder::ListEntry(window));
    return TRUE;
}

// Looked up at run time: where the window manager does not cloak windows,
// or the call is missing, no window counts as cloaked.
bool IsCloaked(HWND window) {
    using GetAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
    // Resolved once, on first use. The library is never released, so the stored pointer stays
    // valid.
    static const GetAttribute getAttribute = [] {
        HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
        return dwm ? reinterpret_cast<GetAttribute>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmGetWindowAttribute")))
                   : nullptr;
    }();
    if (!getAttribute) return false;
    DWORD cloaked = 0;
    return SUCCEEDED(getAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked != 0;
}

}  // namespace

bool IsShownToUser(HWND window) { return IsWindowVisible(window) && !IsCloaked(window); }

std::wstring WindowTitleText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One extra character leaves room for the terminator: a 5-character title gets a buffer of 6,
    // then shrinks to the 5 copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::wstring WindowClassText(HWND window) {
    wchar_t name[255];
    const int copied = GetClassNameW(window, name, 255);
    return copied > 0 ? std::wstring(name, static_cast<size_t>(copied)) : std::wstring();
}

void AddUniqueEntry(std::vector<std::wstring>& list, const std::wstring& entry) {
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
}

HWND WindowFinder::FindWindowByTitle(const std::wstring& pattern) {
    // An empty pattern would be found at position 0 of any text and match the first window that
    // has some.
    if (pattern.empty()) return nullptr;
    WindowSearch search;
    search.titlePattern = &pattern;
    return Search(search);
}

HWND WindowFinder::FindWindowByClass(const std::wstring& pattern) {
    if (pattern.empty()) return nullptr;
    WindowSearch search;
    search.classPattern = &pattern;
    return Search(search);
}

std::vector<std::wstring> WindowFinder::ListTopLevelWindows() {
    std::vector<std::wstring> list;
    EnumWindows(&ListCallback, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::wstring WindowFinder::ListEntry(HWND window) {
    return GetWindowProcessName(window) + L": " + WindowTitleText(window);
}

std::wstring WindowFinder::GetWindowProcessName(HWND window) {
    DWORD processId = 0;
    // No owner (a window that is gone) must not match the idle process, id 0.
    if (GetWindowThreadProcessId(window, &processId) == 0) return kUnknownProcessName;
    dshow::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return kUnknownProcessName;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == processId) return entry.szExeFile;
    }
    return kUnknownProcessName;
}

std::wstring WindowFinder::StripProcessPrefix(const std::wstring& entry) {
    // Splits at the first separator, so "app.exe: Log: today" gives "Log: today".
    const size_t separator = entry.find(L": ");
    if (separator == std::wstring::npos) return entry;
    return entry.substr(separator + 2);
}

}  // namespace lumaren
