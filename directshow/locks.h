// Critical sections and scoped locking.
#pragma once

#include <windows.h>

namespace dshow {

// A recursive lock: the owning thread may enter it again.
class CCritSec {
public:
    CCritSec() noexcept { ::InitializeCriticalSection(&section_); }
    ~CCritSec() { ::DeleteCriticalSection(&section_); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() noexcept { ::EnterCriticalSection(&section_); }
    void Unlock() noexcept { ::LeaveCriticalSection(&section_); }
    // Enters only when no other thread holds the lock.
    bool TryLock() noexcept { return ::TryEnterCriticalSection(&section_) != FALSE; }

private:
    CRITICAL_SECTION section_;
};

class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) noexcept : lock_(lock) { lock_->Lock(); }
    ~CAutoLock() { lock_->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* lock_;
};

}  // namespace dshow
