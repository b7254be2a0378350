// Ends the test program with a message when a step hangs, so that a hang
// is reported as one instead of as ctest's time-out.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace testing_support {

class Deadline {
public:
    Deadline(std::string what, DWORD milliseconds)
        : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), what_(std::move(what)) {
        watcher_ = std::thread([this, milliseconds] {
            if (WaitForSingleObject(done_, milliseconds) == WAIT_TIMEOUT) {
                std::fprintf(stderr, "HANG: %s did not end within %lu ms\n", what_.c_str(), milliseconds);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
        });
    }
    ~Deadline() {
        SetEvent(done_);
        watcher_.join();
        CloseHandle(done_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

private:
    HANDLE done_;
    std::string what_;
    std::thread watcher_;
};

}  // namespace testing_support
