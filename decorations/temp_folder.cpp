#include "decorations/temp_folder.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

namespace lumaren {

std::wstring MakeTempFolder(const std::wstring& base) {
    std::wstring folder = base;
    if (folder.empty()) {
        wchar_t temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        if (length == 0 || length > MAX_PATH) return {};
        folder.assign(temp, length);
    }
    if (folder.empty() || folder.size() > MAX_PATH) return {};
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';

    // The name is taken by creating the folder itself: a name found free
    // first could be taken by another thread or process before the folder is
    // made. Filters made at the same moment start at different numbers.
    static std::atomic<unsigned> made{0};
    const unsigned first = GetTickCount() ^ (GetCurrentProcessId() << 7) ^ (made.fetch_add(1) * 7919u);
    for (unsigned i = 0; i < 0x10000; ++i) {
        const unsigned number = (first + i) & 0xFFFF;
        if (number == 0) continue;
        wchar_t name[16];
        std::swprintf(name, 16, L"ff%04X.tmp", number);
        const std::wstring path = folder + name;
        if (path.size() >= MAX_PATH) return {};
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return {};
    }
    return {};
}

}  // namespace lumaren
