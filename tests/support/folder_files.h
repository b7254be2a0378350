// Files in a folder, for tests that make screenshots.
#pragma once

#include <string>

namespace testing_support {

// Files (not folders) directly in the folder; 0 when it does not exist.
int FilesIn(const std::wstring& folder);

// Deletes the folder's files and then the folder. A file being written may
// refuse for a moment, so this retries for up to timeoutMs; true once the
// folder is gone.
bool RemoveFolderAndFiles(const std::wstring& folder, unsigned timeoutMs = 2000);

}  // namespace testing_support
