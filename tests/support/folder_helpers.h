// Folders that tests fill with files.
#pragma once

#include <string>

namespace testing_support {

// The files directly in a folder, sub-folders not counted.
int FilesIn(const std::wstring& folder);
// Deletes the files directly in a folder, then the folder if it is empty.
void RemoveFolder(const std::wstring& folder);

}  // namespace testing_support
