// A source filter whose output pins each run a streaming thread, and whose
// formats may change while connected.
#pragma once

#include <atomic>
#include <vector>

#include "directshow/am_thread.h"
#include "directshow/base_filter.h"
#include "directshow/dynamic_output_pin.h"

namespace dshow {

class CDynamicSourceStream;

class CDynamicSource : public CBaseFilter {
public:
    // Fails with E_FAIL in *result when the stop event cannot be made.
    CDynamicSource(IUnknown* outer, REFCLSID clsid, HRESULT* result) noexcept;
    ~CDynamicSource() override;

    // The stream threads take the state lock for their work, so these must
    // not hold it while they wait for a thread to answer.
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    // A live source cannot deliver data while paused.
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // Room for count pins; E_OUTOFMEMORY when it cannot be had.
    HRESULT ReservePins(int count) noexcept;
    HRESULT AddPin(CDynamicSourceStream* pin) noexcept;
    void RemovePin(CDynamicSourceStream* pin) noexcept;

    CCritSec* pStateLock() noexcept { return &stateLock_; }
    // Counts the changes to running, so that a stream thread sees every new
    // run (and its start time) even when it missed the pause before.
    LONG RunCount() const noexcept { return runs_.load(); }
    HANDLE StopEvent() const noexcept { return stopEvent_.get(); }

private:
    CCritSec stateLock_;  // the filter's state lock, the pins' lock_ as well
    CCritSec transitionLock_;  // serialises Stop, Pause and Run; taken before stateLock_
    std::vector<CDynamicSourceStream*> pins_;
    UniqueHandle stopEvent_;   // set while the filter is stopping
    std::atomic<LONG> runs_{0};
};

class CDynamicSourceStream : public CAMThread, public CDynamicOutputPin {
public:
    enum Command : DWORD { CMD_INIT = 0, CMD_PAUSE = 1, CMD_RUN = 2, CMD_STOP = 3, CMD_EXIT = 4 };

    // Enters itself as the filter's next pin.
    CDynamicSourceStream(HRESULT* result, CDynamicSource* filter, const wchar_t* pinName) noexcept;
    ~CDynamicSourceStream() override;

    HRESULT Active() override;
    HRESULT Inactive() override;

    // The single type a simple stream offers (position 0).
    virtual HRESULT GetMediaType(CMediaType* type);
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT CheckMediaType(const CMediaType* type) override;

    // Set by the filter when the format must be renegotiated before the next
    // sample; the stream loop takes it (clears it and learns whether it was set).
    void SetReconnectNeeded() noexcept { reconnectNeeded_ = true; }
    bool TakeReconnectNeeded() noexcept { return reconnectNeeded_.exchange(false); }
    void ClearReconnectNeeded() noexcept { reconnectNeeded_ = false; }
    bool ReconnectNeeded() const noexcept { return reconnectNeeded_.load(); }

    // The run-time error mark of the last loop that ended with an error.
    bool RunTimeError() const noexcept { return runTimeError_; }

    CDynamicSource* SourceFilter() const noexcept { return source_; }

protected:
    // Fills one sample; S_FALSE ends the stream.
    virtual HRESULT FillBuffer(IMediaSample* sample) = 0;
    virtual HRESULT OnThreadCreate() { return S_OK; }
    virtual HRESULT OnThreadDestroy() { return S_OK; }
    virtual HRESULT OnThreadStartPlay() { return S_OK; }
    // Produces and delivers samples until a stop command or the end.
    virtual HRESULT DoBufferProcessingLoop();

    void MarkRunTimeError() noexcept { runTimeError_ = true; }
    // Ends the streaming thread if one runs. A derived stream calls this
    // first in its destructor, before the parts the thread uses are gone.
    void StopThread();

    DWORD ThreadProc() override;

private:
    CDynamicSource* const source_;
    std::atomic<bool> reconnectNeeded_{false};
    volatile bool runTimeError_ = false;
};

}  // namespace dshow
