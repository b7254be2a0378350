/*
 * Overlapped server end of a named pipe. Connecting and reading share one manual-reset event, so a
 * call must end before the next begins.
 */
#include "tests/support/unread_pipe.h"

#include <vector>

namespace testing_support {

UnreadPipe::UnreadPipe()
    : name_(L"\\\\.\\pipe\\lumaren-unread-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount())),
      pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                             4096, 4096, 0, nullptr)),
      event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

UnreadPipe::~UnreadPipe() {
    Close();
    CloseHandle(event_);
}

bool UnreadPipe::WaitConnected(DWORD milliseconds) {
    OVERLAPPED o{};
    o.hEvent = event_;
    if (ConnectNamedPipe(pipe_, &o)) return true;
    // A writer that opened the pipe before this call is reported as this error, yet counts as
    // connected.
    if (GetLastError() == ERROR_PIPE_CONNECTED) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    const bool connected = WaitForSingleObject(event_, milliseconds) == WAIT_OBJECT_0;
    if (!connected) CancelIo(pipe_);
    return connected;
}

size_t UnreadPipe::Drain() {
    size_t total = 0;
    std::vector<char> buffer(65536);
    for (;;) {
        OVERLAPPED o{};
        o.hEvent = event_;
        DWORD read = 0;
        if (!ReadFile(pipe_, buffer.data(), static_cast<DWORD>(buffer.size()), &read, &o)) {
            // A pending read is waited for without a time limit; the failure that follows the
            // writer's closing ends the loop.
            if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(pipe_, &o, &read, TRUE)) break;
        }
        total += read;
    }
    return total;
}

void UnreadPipe::Close() {
    if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
    // Resetting the handle lets the destructor call this again after an explicit Close.
    pipe_ = INVALID_HANDLE_VALUE;
}

}  // namespace testing_support
