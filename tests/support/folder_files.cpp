/*
 * Counts or deletes the files directly in a folder, both through one directory walk that passes
 * each file's name to a callback.
 */
#include "tests/support/folder_files.h"

#include <windows.h>

namespace testing_support {

namespace {

template <typename Each>
void ForEachFile(const std::wstring& folder, Each each) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that does not exist ends here, with no callback made.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) each(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

int FilesIn(const std::wstring& folder) {
    if (folder.empty()) return 0;
    int count = 0;
    ForEachFile(folder, [&](const wchar_t*) { ++count; });
    return count;
}

bool RemoveFolderAndFiles(const std::wstring& folder, unsigned timeoutMs) {
    // An empty name would list the current drive's root.
    if (folder.empty()) return false;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        ForEachFile(folder, [&](const wchar_t* name) { DeleteFileW((folder + L"\\" + name).c_str()); });
        // A folder that is already gone counts as success too, whoever removed it.
        if (RemoveDirectoryW(folder.c_str()) || GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
            return true;
        // Tested after the attempt, so a timeout of 0 still tries once.
        if (GetTickCount64() >= end) return false;
        Sleep(10);
    }
}

}  // namespace testing_support
