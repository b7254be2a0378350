// A renderer of the tests' own that takes every sample except every n-th,
// which it refuses with S_FALSE ("no more samples"), as a renderer that is
// being shut down or a downstream filter that has had enough does.
#pragma once

#include <atomic>

#include "directshow/base_filter.h"
#include "directshow/base_pin.h"

namespace testing_support {

class CRefusingRenderer;

class CRefusingInputPin final : public dshow::CBasePin, public IMemInputPin {
public:
    CRefusingInputPin(CRefusingRenderer* filter, dshow::CCritSec* lock, HRESULT* result);
    ~CRefusingInputPin() override { BreakConnect(); }

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const dshow::CMediaType* type) override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT BreakConnect() override;

    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

private:
    CRefusingRenderer* const owner_;
    IMemAllocator* allocator_ = nullptr;
};

class CRefusingRenderer final : public dshow::CBaseFilter {
public:
    // A new filter with one reference that refuses every n-th sample it is
    // given while running (n > 0).
    static CRefusingRenderer* Create(int n);

    int GetPinCount() override { return 1; }
    dshow::CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

    int Received() const { return received_.load(); }
    int Refused() const { return refused_.load(); }
    int EndsOfStream() const { return endsOfStream_.load(); }

private:
    friend class CRefusingInputPin;
    explicit CRefusingRenderer(int n);
    ~CRefusingRenderer() override;

    dshow::CCritSec lock_;
    HRESULT pinResult_ = S_OK;
    CRefusingInputPin pin_;
    const int n_;
    std::atomic<int> received_{0};
    std::atomic<int> refused_{0};
    std::atomic<int> endsOfStream_{0};
};

}  // namespace testing_support
