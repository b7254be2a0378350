/*
 * Lists a folder's files through one shared walk, which FilesIn uses to count them and
 * RemoveFolder to delete them in a single pass without retries.
 */
#include "tests/support/folder_helpers.h"

#include <windows.h>

namespace testing_support {

namespace {

// Calls visit with the name of each file directly in the folder.
template <typename Visit>
void ForEachFile(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // The test also drops the "." and ".." entries, which are directories.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) visit(std::wstring(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

int FilesIn(const std::wstring& folder) {
    int count = 0;
    ForEachFile(folder, [&](const std::wstring&) { ++count; });
    return count;
}

void RemoveFolder(const std::wstring& folder) {
    if (folder.empty()) return;
    ForEachFile(folder, [&](const std::wstring& name) { DeleteFileW((folder + L"\\" + name).c_str()); });
    // Fails on a folder that is not empty, so one with sub-folders stays, without its own files.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace testing_support
