// An output pin whose format may change while the graph runs: it can be
// blocked by the graph (IPinFlowControl), brackets every use of the
// connection with StartUsingOutputPin/StopUsingOutputPin, and keeps the
// graph's IGraphConfig and the filter's stop event for reconnecting.
#pragma once

#include "directshow/output_pin.h"
#include "directshow/win32_handles.h"

namespace dshow {

class CDynamicOutputPin : public CBaseOutputPin, public IPinFlowControl {
public:
    CDynamicOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                      const wchar_t* name) noexcept;
    ~CDynamicOutputPin() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPinFlowControl
    HRESULT STDMETHODCALLTYPE Block(DWORD flags, HANDLE event) override;

    // A connection made while the filter runs needs its allocator committed.
    HRESULT CompleteConnect(IPin* receivePin) override;
    // While the filter is not stopped only a pin the graph has blocked to
    // reconnect it may be disconnected: otherwise the downstream pin would
    // stay connected to nothing.
    HRESULT STDMETHODCALLTYPE Disconnect() override;

    // Waits while the pin is blocked (or until the filter stops), then marks
    // the connection as in use.
    HRESULT StartUsingOutputPin();
    void StopUsingOutputPin();

    // Given by the filter when it joins a graph; neither is referenced: the
    // graph outlives the filter's membership and the event is the filter's.
    void SetConfigInfo(IGraphConfig* config, HANDLE stopEvent) noexcept;
    IGraphConfig* GraphConfig() const noexcept { return graphConfig_; }
    HANDLE StopEvent() const noexcept { return stopEvent_; }

private:
    void SignalBlockedIfIdle() noexcept;
    bool IdleForCaller() const noexcept;

    CCritSec blockLock_;
    bool blocked_ = false;
    int usingCount_ = 0;
    DWORD usingThread_ = 0;  // the thread that uses the pin, while only one does
    HANDLE pendingBlockEvent_ = nullptr;
    UniqueHandle unblocked_;  // manual reset, set while not blocked
    UniqueHandle idle_;       // manual reset, set while no thread uses the pin
    IGraphConfig* graphConfig_ = nullptr;
    HANDLE stopEvent_ = nullptr;
};

}  // namespace dshow
