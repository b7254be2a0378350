/*
 * Runs one worker thread for each connected output pin and steers these threads from the filter's
 * state changes. Pause calls a pin's Active, which commits the allocator, creates the thread and
 * sends CMD_INIT and CMD_PAUSE; the thread then fills and delivers samples in
 * DoBufferProcessingLoop. Run passes on the start time and raises runs_. Stop sets the shared stop
 * event and calls Inactive, which decommits and ends the thread. CallWorker waits for the thread's
 * Reply, so a command left unanswered would hang its caller.
 */
#include "directshow/dynamic_source.h"

#include <algorithm>
#include <new>
#include <wrl/client.h>

namespace dshow {

// The event is manual reset and starts unset, so one SetEvent in Stop releases all waiting stream
// threads and lasts until Stop resets it.
CDynamicSource::CDynamicSource(IUnknown* outer, REFCLSID clsid, HRESULT* result) noexcept
    : CBaseFilter(outer, &stateLock_, clsid), stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!stopEvent_ && result) *result = E_FAIL;
}

CDynamicSource::~CDynamicSource() = default;

// Once this succeeds, AddPin's push_back needs no allocation until the list holds count pins.
HRESULT CDynamicSource::ReservePins(int count) noexcept {
    try {
        pins_.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CDynamicSource::AddPin(CDynamicSourceStream* pin) noexcept {
    CAutoLock lock(&stateLock_);
    try {
        pins_.push_back(pin);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    IncrementPinVersion();
    return S_OK;
}

void CDynamicSource::RemovePin(CDynamicSourceStream* pin) noexcept {
    CAutoLock lock(&stateLock_);
    auto found = std::find(pins_.begin(), pins_.end(), pin);
    // A pin that is not in the list changes nothing, so the pin version stays as it was.
    if (found != pins_.end()) {
        pins_.erase(found);
        IncrementPinVersion();
    }
}

int CDynamicSource::GetPinCount() {
    CAutoLock lock(&stateLock_);
    return static_cast<int>(pins_.size());
}

CBasePin* CDynamicSource::GetPin(int index) {
    CAutoLock lock(&stateLock_);
    if (index < 0 || index >= static_cast<int>(pins_.size())) return nullptr;
    return pins_[static_cast<size_t>(index)];
}

HRESULT STDMETHODCALLTYPE CDynamicSource::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    const HRESULT hr = CBaseFilter::JoinFilterGraph(graph, name);
    if (FAILED(hr)) return hr;
    IGraphConfig* config = nullptr;
    // A null graph means the filter is leaving: config stays null and the loop below clears the
    // pointer each pin kept.
    if (graph) {
        if (SUCCEEDED(graph->QueryInterface(IID_IGraphConfig, reinterpret_cast<void**>(&config))) &&
            config) {
            // Weak, like the graph itself.
            config->Release();
        } else {
            config = nullptr;
        }
    }
    CAutoLock lock(&stateLock_);
    for (CDynamicSourceStream* pin : pins_) pin->SetConfigInfo(config, stopEvent_.get());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDynamicSource::Stop() {
    CAutoLock transition(&transitionLock_);
    std::vector<CDynamicSourceStream*> active;
    {
        CAutoLock lock(&stateLock_);
        if (state_ == State_Stopped) return S_OK;
        state_ = State_Stopped;
        try {
            for (CDynamicSourceStream* pin : pins_)
                if (pin->IsConnected()) active.push_back(pin);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    // Lets a reconnection that waits on the graph give up.
    SetEvent(stopEvent_.get());
    // One pin's failure does not keep the others from stopping. If the second of three fails, the
    // third is still made inactive and the second's code is returned.
    HRESULT result = S_OK;
    for (CDynamicSourceStream* pin : active) {
        const HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    // Reset only after the gathered pins have ended their threads, since a thread could otherwise
    // miss the signal; the next start needs the event unset.
    ResetEvent(stopEvent_.get());
    return result;
}

HRESULT STDMETHODCALLTYPE CDynamicSource::Pause() {
    CAutoLock transition(&transitionLock_);
    std::vector<CDynamicSourceStream*> toStart;
    {
        CAutoLock lock(&stateLock_);
        // Coming from running, the threads already exist, so only the state changes.
        if (state_ != State_Stopped) {
            state_ = State_Paused;
            return S_OK;
        }
        // Paused before the threads start, so they idle instead of producing.
        state_ = State_Paused;
        try {
            for (CDynamicSourceStream* pin : pins_)
                if (pin->IsConnected()) toStart.push_back(pin);
        } catch (const std::bad_alloc&) {
            state_ = State_Stopped;
            return E_OUTOFMEMORY;
        }
    }
    for (size_t i = 0; i < toStart.size(); ++i) {
        const HRESULT hr = toStart[i]->Active();
        if (FAILED(hr)) {
            // Pins before i are fully started. Pin i needs Inactive too, because its Active may
            // have committed the allocator before a later step failed.
            for (size_t j = 0; j < i; ++j) toStart[j]->Inactive();
            toStart[i]->Inactive();
            state_ = State_Stopped;
            return hr;
        }
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDynamicSource::Run(REFERENCE_TIME start) {
    // Pause enters this lock a second time, which works because CCritSec is recursive. stateLock_
    // is taken only after Pause returns, as Pause waits for the threads.
    CAutoLock transition(&transitionLock_);
    if (state_ == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr)) return hr;
    }
    CAutoLock lock(&stateLock_);
    start_ = start;
    for (CDynamicSourceStream* pin : pins_) {
        if (!pin->IsConnected()) continue;
        const HRESULT hr = pin->Run(start);
        if (FAILED(hr)) return hr;
    }
    // Raised before state_ changes, so a thread that sees State_Running also sees the new count.
    // From stopped, the first Run makes it 1, a repeated Run leaves it at 1, and Pause followed by
    // Run makes it 2.
    if (state_ != State_Running) runs_.fetch_add(1);
    state_ = State_Running;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDynamicSource::GetState(DWORD, FILTER_STATE* state) {
    if (!state) return E_POINTER;
    *state = state_.load();
    // VFW_S_CANT_CUE is a success code, so callers that test with FAILED still accept the state.
    return *state == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

// --- CDynamicSourceStream ---

CDynamicSourceStream::CDynamicSourceStream(HRESULT* result, CDynamicSource* filter,
                                           const wchar_t* pinName) noexcept
    : CDynamicOutputPin(filter, filter->pStateLock(), result, pinName), source_(filter) {
    // Only a result that is still successful gets overwritten here and below, so the first failure
    // is the one reported.
    if (!Usable() && result && SUCCEEDED(*result)) *result = E_OUTOFMEMORY;
    const HRESULT hr = filter->AddPin(this);
    if (FAILED(hr) && result && SUCCEEDED(*result)) *result = hr;
    SetConfigInfo(nullptr, filter->StopEvent());
}

CDynamicSourceStream::~CDynamicSourceStream() {
    // The thread must be gone before the pin leaves the list, and stateLock_ must not be held
    // here, since the thread may need it to finish.
    StopThread();
    source_->RemovePin(this);
}

// CMD_STOP has to come first: DoBufferProcessingLoop leaves only for that command and answers
// CMD_EXIT with E_UNEXPECTED. CMD_EXIT then ends ThreadProc, and Close follows.
void CDynamicSourceStream::StopThread() {
    if (!ThreadExists()) return;
    CallWorker(CMD_STOP);
    CallWorker(CMD_EXIT);
    Close();
}

HRESULT CDynamicSourceStream::Active() {
    HRESULT hr = CDynamicOutputPin::Active();
    if (FAILED(hr)) return hr;
    if (ThreadExists()) return E_UNEXPECTED;
    if (!Create()) return E_FAIL;
    hr = static_cast<HRESULT>(CallWorker(CMD_INIT));
    // ThreadProc has already returned after a failed CMD_INIT, so Close is enough and no CMD_EXIT
    // may be sent.
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    return static_cast<HRESULT>(CallWorker(CMD_PAUSE));
}

HRESULT CDynamicSourceStream::Inactive() {
    // Decommitting first releases a thread that waits for a buffer.
    const HRESULT hr = CDynamicOutputPin::Inactive();
    // Done even when decommitting failed, for example with VFW_E_NO_ALLOCATOR, so no thread
    // outlives the call.
    StopThread();
    return hr;
}

HRESULT CDynamicSourceStream::GetMediaType(CMediaType*) { return E_UNEXPECTED; }

HRESULT CDynamicSourceStream::GetMediaType(int position, CMediaType* type) {
    if (!type) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    // This is a success code, so callers must compare with S_OK to know that type was filled.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return GetMediaType(type);
}

// Accepts only an exact match with the one offered type, format bytes included.
HRESULT CDynamicSourceStream::CheckMediaType(const CMediaType* type) {
    if (!type) return E_POINTER;
    CMediaType offered;
    const HRESULT hr = GetMediaType(&offered);
    if (FAILED(hr)) return hr;
    return MediaTypesEqual(offered, *type) ? S_OK : E_INVALIDARG;
}

DWORD CDynamicSourceStream::ThreadProc() {
    DWORD command;
    // Anything sent before CMD_INIT is refused but still answered, so the sender does not hang.
    do {
        command = GetRequest();
        if (command != CMD_INIT) Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (command != CMD_INIT);

    HRESULT hr = OnThreadCreate();
    if (FAILED(hr)) {
        // Cleanup runs before the reply, because Active closes the thread as soon as it hears of
        // the failure.
        OnThreadDestroy();
        Reply(static_cast<DWORD>(hr));
        return 1;
    }
    Reply(S_OK);

    do {
        command = GetRequest();
        switch (command) {
        case CMD_EXIT:
        case CMD_STOP:
            Reply(S_OK);
            break;
        case CMD_PAUSE:
        case CMD_RUN:
            // Answered before the loop starts; otherwise Active would wait for as long as the
            // stream plays.
            Reply(S_OK);
            DoBufferProcessingLoop();
            break;
        default:
            Reply(static_cast<DWORD>(E_NOTIMPL));
            break;
        }
    } while (command != CMD_EXIT);

    OnThreadDestroy();
    return 0;
}

// Each pass brackets the connection's use with StartUsingOutputPin and StopUsingOutputPin, so the
// graph can block the pin between two samples. All paths after a successful start must release it.
HRESULT CDynamicSourceStream::DoBufferProcessingLoop() {
    OnThreadStartPlay();
    DWORD command = 0;
    do {
        while (!CheckRequest(&command)) {
            HRESULT hr = StartUsingOutputPin();
            if (FAILED(hr)) return hr;
            // The sample goes back to its allocator before anything else.
            bool filling = false;
            HRESULT delivered = S_OK;
            {
                Microsoft::WRL::ComPtr<IMediaSample> sample;
                filling = SUCCEEDED(GetDeliveryBuffer(sample.GetAddressOf(), nullptr, nullptr, 0)) && sample;
                if (filling) {
                    hr = FillBuffer(sample.Get());
                    if (hr == S_OK) delivered = Deliver(sample.Get());
                }
            }
            // No buffer was to be had, as happens after a decommit. The pin is released before the
            // short sleep, and the loop then looks for a command again.
            if (!filling) {
                StopUsingOutputPin();
                Sleep(1);
                continue;
            }
            if (hr == S_OK) {
                StopUsingOutputPin();
                // Downstream wants no more: stop quietly until the next command.
                if (delivered != S_OK) return S_OK;
            } else if (hr == S_FALSE) {
                // The end of stream still uses the connection, so the pin is released only
                // afterwards.
                DeliverEndOfStream();
                StopUsingOutputPin();
                return S_OK;
            } else {
                MarkRunTimeError();
                DeliverEndOfStream();
                Filter()->NotifyEvent(EC_ERRORABORT, hr, 0);
                StopUsingOutputPin();
                return hr;
            }
        }
        // CMD_STOP is left unanswered on purpose: ThreadProc's next GetRequest picks it up and
        // replies. Run and pause are answered here and the loop goes on.
        if (command == CMD_RUN || command == CMD_PAUSE)
            Reply(S_OK);
        else if (command != CMD_STOP)
            Reply(static_cast<DWORD>(E_UNEXPECTED));
    } while (command != CMD_STOP);
    return S_FALSE;
}

}  // namespace dshow
