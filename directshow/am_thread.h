// A worker thread driven by commands: the caller posts one command and waits
// for the worker's reply.
#pragma once

#include <windows.h>

#include "directshow/locks.h"
#include "directshow/win32_handles.h"

namespace dshow {

class CAMThread {
public:
    CAMThread() noexcept;
    virtual ~CAMThread();
    CAMThread(const CAMThread&) = delete;
    CAMThread& operator=(const CAMThread&) = delete;

    // Starts the thread; false if it already runs or cannot be created.
    bool Create();
    // Posts a command and waits for the reply; E_FAIL without a thread or
    // when the thread ends before it replies.
    DWORD CallWorker(DWORD command);
    // Waits for the thread to end and forgets it.
    void Close();
    bool ThreadExists() const noexcept { return static_cast<bool>(thread_); }
    bool Usable() const noexcept { return commandEvent_ && replyEvent_; }

    // Worker side.
    DWORD GetRequest();
    bool CheckRequest(DWORD* command);
    void Reply(DWORD result);
    // Signalled while a command waits for its reply.
    HANDLE CommandEvent() const noexcept { return commandEvent_.get(); }

protected:
    virtual DWORD ThreadProc() = 0;

private:
    static DWORD WINAPI ThreadStart(LPVOID self);

    UniqueHandle thread_;
    UniqueHandle commandEvent_;  // manual reset: stays set until the reply
    UniqueHandle replyEvent_;    // auto reset
    CCritSec callLock_;          // one caller at a time
    volatile DWORD command_ = 0;
    volatile DWORD result_ = 0;
};

}  // namespace dshow
