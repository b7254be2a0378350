#include "directshow/am_thread.h"

#include <objbase.h>

namespace dshow {

namespace {

// Waits for one of the handles while serving messages sent to this thread.
// The worker may be sending one to a window of this thread (a capture
// source asks the captured window to paint itself); a plain wait would then
// leave both threads waiting for each other. Posted messages stay queued.
DWORD WaitServingSentMessages(DWORD count, const HANDLE* handles) {
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_SENDMESSAGE, 0);
        if (woke != WAIT_OBJECT_0 + count) return woke;
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

}  // namespace

CAMThread::CAMThread() noexcept
    : commandEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      replyEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CAMThread::~CAMThread() { Close(); }

bool CAMThread::Create() {
    CAutoLock lock(&callLock_);
    if (thread_ || !Usable()) return false;
    DWORD id = 0;
    thread_.reset(::CreateThread(nullptr, 0, &CAMThread::ThreadStart, this, 0, &id));
    return static_cast<bool>(thread_);
}

DWORD WINAPI CAMThread::ThreadStart(LPVOID self) {
    // Workers create COM objects (clocks, allocators): give them an apartment.
    const ComInitialization com(COINIT_MULTITHREADED);
    return static_cast<CAMThread*>(self)->ThreadProc();
}

DWORD CAMThread::CallWorker(DWORD command) {
    CAutoLock lock(&callLock_);
    if (!thread_) return static_cast<DWORD>(E_FAIL);
    command_ = command;
    ResetEvent(replyEvent_.get());
    SetEvent(commandEvent_.get());
    HANDLE waits[2] = {replyEvent_.get(), thread_.get()};
    const DWORD woke = WaitServingSentMessages(2, waits);
    if (woke != WAIT_OBJECT_0) {
        // The thread ended without replying; do not leave the command pending.
        ResetEvent(commandEvent_.get());
        return static_cast<DWORD>(E_FAIL);
    }
    return result_;
}

void CAMThread::Close() {
    HANDLE thread = thread_.get();
    if (!thread) return;
    WaitServingSentMessages(1, &thread);
    thread_.reset();
}

DWORD CAMThread::GetRequest() {
    WaitForSingleObject(commandEvent_.get(), INFINITE);
    return command_;
}

bool CAMThread::CheckRequest(DWORD* command) {
    if (WaitForSingleObject(commandEvent_.get(), 0) != WAIT_OBJECT_0) return false;
    if (command) *command = command_;
    return true;
}

void CAMThread::Reply(DWORD result) {
    result_ = result;
    ResetEvent(commandEvent_.get());
    SetEvent(replyEvent_.get());
}

}  // namespace dshow
