// The server end of a named pipe that nobody reads, for writes that block.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

// A write into it blocks once its buffer is full, as one to a share that
// stopped answering does.
class UnreadPipe {
public:
    UnreadPipe();
    ~UnreadPipe();
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    // \\.\pipe\..., unique to the process and the moment.
    const std::wstring& Name() const { return name_; }
    bool Usable() const { return pipe_ != INVALID_HANDLE_VALUE; }
    // Waits until a writer has opened the pipe.
    bool WaitConnected(DWORD milliseconds);
    // Reads until the writer closes its end; the bytes read.
    size_t Drain();
    // Closes the server end: a blocked write fails.
    void Close();

private:
    std::wstring name_;
    HANDLE pipe_;
    HANDLE event_;
};

}  // namespace testing_support
