#include "display/window_finder.h"

#include <dwmapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <exception>

#include "directshow/win32_handles.h"

namespace lumaren {

namespace {

struct WindowSearch {
    const std::wstring* titlePattern = nullptr;
    const std::wstring* classPattern = nullptr;
    HWND result = nullptr;
    // What a callback threw; it goes on after the enumeration, since it
    // must not cross the system's code that called the callback.
    std::exception_ptr failure;
};

BOOL CALLBACK SearchCallback(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    const std::wstring* pattern = search->titlePattern ? search->titlePattern : search->classPattern;
    if (!pattern || search->failure) return FALSE;
    try {
        const std::wstring text =
            search->titlePattern ? WindowTitleText(window) : WindowClassText(window);
        if (text.empty()) return TRUE;
        if (text.find(*pattern) != std::wstring::npos) {
            search->result = window;
            return FALSE;
        }
    } catch (...) {
        search->failure = std::current_exception();
        return FALSE;
    }
    EnumChildWindows(window, &SearchCallback, parameter);
    return search->result || search->failure ? FALSE : TRUE;
}

HWND Search(WindowSearch search) {
    EnumWindows(&SearchCallback, reinterpret_cast<LPARAM>(&search));
    if (search.failure) std::rethrow_exception(search.failure);
    return search.result;
}

struct WindowList {
    std::vector<std::wstring> entries;
    std::exception_ptr failure;
};

BOOL CALLBACK ListCallback(HWND window, LPARAM parameter) {
    auto* list = reinterpret_cast<WindowList*>(parameter);
    try {
        if (!IsShownToUser(window) || WindowTitleText(window).empty()) return TRUE;
        AddUniqueEntry(list->entries, WindowFinder::ListEntry(window));
        return TRUE;
    } catch (...) {
        list->failure = std::current_exception();
        return FALSE;
    }
}

}  // namespace

namespace {

// Titles longer than this are cut (a million characters: no real title).
constexpr size_t kLongestStoredTitle = size_t{1} << 20;

// The title as the system keeps it, read without a message to the window.
std::wstring StoredTitle(HWND window) {
    std::wstring text(256, L'\0');
    for (;;) {
        const int copied = InternalGetWindowText(window, text.data(), static_cast<int>(text.size()));
        if (copied <= 0) return {};
        const auto length = static_cast<size_t>(copied);
        // A title that filled the buffer may go on.
        if (length + 1 < text.size() || text.size() >= kLongestStoredTitle) {
            text.resize(length);
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Looked up at run time: where the window manager does not cloak windows,
// or the call is missing, no window counts as cloaked.
bool IsCloaked(HWND window) {
    using GetAttribute = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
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
    // Reading the text of another thread's window sends it a message and
    // waits for that thread's message loop: a thread that waits for a lock
    // the caller holds (a host's window thread in a setter, the stream
    // thread with its frame window) would never answer. The title the
    // system keeps is what such a window answers unless it handles the
    // message itself; windows of another process are read that way anyway.
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return StoredTitle(window);
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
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
    WindowList list;
    EnumWindows(&ListCallback, reinterpret_cast<LPARAM>(&list));
    if (list.failure) std::rethrow_exception(list.failure);
    return std::move(list.entries);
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
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == processId) return entry.szExeFile;
    }
    return kUnknownProcessName;
}

std::wstring WindowFinder::StripProcessPrefix(const std::wstring& entry) {
    const size_t separator = entry.find(L": ");
    if (separator == std::wstring::npos) return entry;
    return entry.substr(separator + 2);
}

}  // namespace lumaren
