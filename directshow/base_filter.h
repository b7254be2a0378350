// The generic filter: IBaseFilter and IMediaFilter state, graph membership,
// the reference clock, events to the graph, and pin enumeration.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <string>
#include <wrl/client.h>

#include "directshow/locks.h"
#include "directshow/unknown.h"

namespace dshow {

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter, public IAMovieSetup {
public:
    // lock: the filter's state lock, owned by the derived class.
    CBaseFilter(IUnknown* outer, CCritSec* lock, REFCLSID clsid) noexcept;
    ~CBaseFilter() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IPersist
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

    // IMediaFilter
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

    // IBaseFilter
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

    // IAMovieSetup: the filter is registered by the module's class table.
    HRESULT STDMETHODCALLTYPE Register() override;
    HRESULT STDMETHODCALLTYPE Unregister() override;

    virtual int GetPinCount() = 0;
    // The pin at index, without a reference added; null when out of range.
    virtual CBasePin* GetPin(int index) = 0;

    // Sends an event to the graph's event sink; E_NOTIMPL outside a graph.
    HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);

    CCritSec* StateLock() const noexcept { return lock_; }
    FILTER_STATE State() const noexcept { return state_.load(); }
    bool IsStopped() const noexcept { return state_.load() == State_Stopped; }
    bool IsActive() const noexcept { return state_.load() != State_Stopped; }
    // The graph the filter has joined, for a caller that holds it for a
    // call; null outside one.
    Microsoft::WRL::ComPtr<IFilterGraph> Graph() const;
    // The clock given by SetSyncSource; null if none.
    Microsoft::WRL::ComPtr<IReferenceClock> SyncSource() const;
    REFERENCE_TIME StartTime() const noexcept { return start_.load(); }

    // Changes whenever pins are added or removed, so enumerators can tell.
    LONG PinVersion() const noexcept { return pinVersion_.load(); }
    void IncrementPinVersion() noexcept { pinVersion_.fetch_add(1); }

protected:
    std::atomic<FILTER_STATE> state_{State_Stopped};
    std::atomic<REFERENCE_TIME> start_{0};

private:
    CCritSec* const lock_;
    const CLSID clsid_;
    Microsoft::WRL::ComPtr<IReferenceClock> clock_;  // guarded by the state lock
    // Weak, both: the graph holds the filter, so the filter does not hold
    // the graph. Guarded by the state lock.
    IFilterGraph* graph_ = nullptr;
    IMediaEventSink* sink_ = nullptr;
    std::wstring name_;
    std::atomic<LONG> pinVersion_{1};
};

class CEnumPins final : public CSingleInterfaceUnknown<IEnumPins> {
public:
    static HRESULT Create(CBaseFilter* filter, int position, IEnumPins** result);

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** result) override;

private:
    CEnumPins(CBaseFilter* filter, int position) noexcept;
    ~CEnumPins() override;

    CBaseFilter* const filter_;
    int position_;
    LONG version_;
};

}  // namespace dshow
