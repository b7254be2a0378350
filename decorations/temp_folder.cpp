#include "decorations/temp_folder.h"

#include <windows.h>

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

    // GetTempFileNameW makes a unique empty file; the folder takes its name.
    wchar_t unique[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), L"ff", 0, unique) == 0) return {};
    if (!DeleteFileW(unique)) return {};
    if (!CreateDirectoryW(unique, nullptr)) return {};
    return unique;
}

}  // namespace lumaren
