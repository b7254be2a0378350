// A worker thread of a host, in the multithreaded apartment, started for one
// batch of calls; its end can be waited for as a handle.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <thread>

#include "directshow/win32_handles.h"

namespace testing_support {

class Worker {
public:
    template <typename Body>
    explicit Worker(Body body) : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this, body] {
            {
                const dshow::ComInitialization com(COINIT_MULTITHREADED);
                body();
            }
            SetEvent(done_.get());
        });
    }
    ~Worker() { thread_.join(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Set once the body has run.
    HANDLE Done() const noexcept { return done_.get(); }

private:
    dshow::UniqueHandle done_;
    std::thread thread_;
};

}  // namespace testing_support
