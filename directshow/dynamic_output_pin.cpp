/*
 * Lets an output pin be blocked and reconnected while its filter runs. Streaming threads bracket
 * their use of the pin with StartUsingOutputPin and StopUsingOutputPin; Block holds back new users
 * and waits, or signals an event, once the current ones are gone. blockLock_ guards the blocked
 * flag, the use count and the pending event, while two Windows events wake the waiting threads.
 */
#include "directshow/dynamic_output_pin.h"

#include "directshow/base_filter.h"

namespace dshow {

CDynamicOutputPin::CDynamicOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                                     const wchar_t* name) noexcept
    : CBaseOutputPin(filter, lock, result, name),
      unblocked_(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      idle_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
    // Both events are manual-reset and start signalled, as a new pin is neither blocked nor in
    // use. An earlier failure in result is kept.
    if ((!unblocked_ || !idle_) && result && SUCCEEDED(*result)) *result = E_OUTOFMEMORY;
    canReconnectWhenActive_ = true;
}

HRESULT CDynamicOutputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseOutputPin::CompleteConnect(receivePin);
    // On a filter that is already active the allocator is committed here, so that the new
    // connection can deliver at once.
    if (SUCCEEDED(hr) && filter_->IsActive() && allocator_) hr = allocator_->Commit();
    return hr;
}

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::Disconnect() {
    CAutoLock lock(lock_);
    if (!filter_->IsStopped()) {
        CAutoLock block(&blockLock_);
        // A running filter's pin must be blocked first. The lock order is lock_, then blockLock_.
        if (!blocked_) return VFW_E_NOT_STOPPED;
    }
    return CBaseOutputPin::Disconnect();
}

// Must be called with blockLock_ held. A count of 1 owned by the calling thread is idle for that
// thread, because waiting for itself would never end.
bool CDynamicOutputPin::IdleForCaller() const noexcept {
    // The streaming thread blocks its own pin while it reconnects it.
    return usingCount_ == 0 || (usingCount_ == 1 && usingThread_ == GetCurrentThreadId());
}

CDynamicOutputPin::~CDynamicOutputPin() = default;

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPinFlowControl) return GetInterface(static_cast<IPinFlowControl*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CDynamicOutputPin::Block(DWORD flags, HANDLE event) {
    if (flags & ~static_cast<DWORD>(AM_PIN_FLOW_CONTROL_BLOCK)) return E_INVALIDARG;
    const bool block = (flags & AM_PIN_FLOW_CONTROL_BLOCK) != 0;
    {
        CAutoLock lock(&blockLock_);
        if (block) {
            if (blocked_) return VFW_E_PIN_ALREADY_BLOCKED;
            blocked_ = true;
            ResetEvent(unblocked_.get());
            if (event) {
                pendingBlockEvent_ = event;
                // If another thread is using the pin, the event stays pending until
                // StopUsingOutputPin brings the count to 0.
                SignalBlockedIfIdle();
                return S_OK;
            }
        } else {
            if (!blocked_) return S_OK;
            blocked_ = false;
            if (pendingBlockEvent_) {
                // The caller stopped waiting for the block; tell it we are done.
                SetEvent(pendingBlockEvent_);
                pendingBlockEvent_ = nullptr;
            }
            SetEvent(unblocked_.get());
            return S_OK;
        }
    }
    // A synchronous block waits until no other thread uses the pin.
    for (;;) {
        {
            CAutoLock lock(&blockLock_);
            if (IdleForCaller()) return S_OK;
        }
        // The wait happens outside blockLock_, since StopUsingOutputPin needs that lock to signal
        // idle_.
        HANDLE waits[2] = {idle_.get(), stopEvent_};
        const DWORD woke = WaitForMultipleObjects(stopEvent_ ? 2 : 1, waits, FALSE, INFINITE);
        if (woke != WAIT_OBJECT_0) return S_OK;
    }
}

void CDynamicOutputPin::SignalBlockedIfIdle() noexcept {
    if (IdleForCaller() && pendingBlockEvent_) {
        SetEvent(pendingBlockEvent_);
        pendingBlockEvent_ = nullptr;
    }
}

HRESULT CDynamicOutputPin::StartUsingOutputPin() {
    for (;;) {
        {
            CAutoLock lock(&blockLock_);
            if (!blocked_) {
                if (usingCount_++ == 0) ResetEvent(idle_.get());
                // The owner is recorded only for a single user. With two users it is 0, so
                // IdleForCaller is false for every thread.
                usingThread_ = usingCount_ == 1 ? GetCurrentThreadId() : 0;
                return S_OK;
            }
        }
        HANDLE waits[2] = {unblocked_.get(), stopEvent_};
        const DWORD woke = WaitForMultipleObjects(stopEvent_ ? 2 : 1, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) {
            // The filter is stopping: let the caller run into the stop command.
            CAutoLock lock(&blockLock_);
            if (usingCount_++ == 0) ResetEvent(idle_.get());
            usingThread_ = usingCount_ == 1 ? GetCurrentThreadId() : 0;
            return S_OK;
        }
        // After unblocked_ wakes the thread, the loop tests blocked_ again, because another Block
        // may have come in between.
        if (woke != WAIT_OBJECT_0) return E_FAIL;
    }
}

void CDynamicOutputPin::StopUsingOutputPin() {
    CAutoLock lock(&blockLock_);
    // A surplus call at count 0 changes nothing.
    if (usingCount_ > 0 && --usingCount_ == 0) {
        usingThread_ = 0;
        SetEvent(idle_.get());
        SignalBlockedIfIdle();
    }
}

// The stop event must stay open while a thread may wait on it. If it is null, the waits use just
// their first handle.
void CDynamicOutputPin::SetConfigInfo(IGraphConfig* config, HANDLE stopEvent) noexcept {
    graphConfig_ = config;
    stopEvent_ = stopEvent;
}

}  // namespace dshow
