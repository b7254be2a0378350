/*
 * Takes video samples at the end of a graph, counts them and refuses every n-th one with S_FALSE.
 * The filter owns one input pin and the counters; the pin, its friend, updates them from Receive
 * and EndOfStream. They are atomic, so a test can read them from another thread during streaming.
 * NotifyAllocator holds a reference to the allocator until BreakConnect lets it go.
 */
#include "tests/support/refusing_renderer.h"

#include <new>

namespace testing_support {

namespace {
// {7A2C4E61-93B5-4D08-A1F2-6C3B5D7E9F10}
const CLSID CLSID_RefusingRenderer = {0x7A2C4E61, 0x93B5, 0x4D08, {0xA1, 0xF2, 0x6C, 0x3B, 0x5D, 0x7E, 0x9F, 0x10}};
}  // namespace

CRefusingInputPin::CRefusingInputPin(CRefusingRenderer* filter, dshow::CCritSec* lock, HRESULT* result)
    : CBasePin(filter, lock, result, L"In", PINDIR_INPUT), owner_(filter) {}

HRESULT STDMETHODCALLTYPE CRefusingInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CRefusingInputPin::CheckMediaType(const dshow::CMediaType* type) {
    return type->majortype == MEDIATYPE_Video && type->formattype == FORMAT_VideoInfo ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CRefusingInputPin::EndOfStream() {
    owner_->endsOfStream_.fetch_add(1);
    return S_OK;
}

HRESULT CRefusingInputPin::BreakConnect() {
    if (allocator_) {
        allocator_->Release();
        allocator_ = nullptr;
    }
    return S_OK;
}

// No allocator of its own: the output pin brings one.
HRESULT STDMETHODCALLTYPE CRefusingInputPin::GetAllocator(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    return VFW_E_NO_ALLOCATOR;
}

HRESULT STDMETHODCALLTYPE CRefusingInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
    if (!allocator) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    // Taken before the old reference is released, so being given the same allocator twice cannot
    // free it.
    allocator->AddRef();
    if (allocator_) allocator_->Release();
    allocator_ = allocator;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRefusingInputPin::Receive(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    // A stopped filter turns samples away before they are counted.
    if (owner_->IsStopped()) return VFW_E_WRONG_STATE;
    // fetch_add returns the old value, so counting starts at 1: with n = 3, samples 3, 6 and 9 are
    // refused.
    const int index = owner_->received_.fetch_add(1) + 1;
    if (index % owner_->n_ == 0) {
        owner_->refused_.fetch_add(1);
        return S_FALSE;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CRefusingInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
    if (!samples || !processed) return E_POINTER;
    *processed = 0;
    HRESULT hr = S_OK;
    while (*processed < count && hr == S_OK) {
        hr = Receive(samples[*processed]);
        // The refused sample is received but not processed: with n = 3, a first batch of 5 ends
        // with 2 processed and S_FALSE.
        if (hr == S_OK) ++*processed;
    }
    return hr;
}

CRefusingRenderer* CRefusingRenderer::Create(int n) {
    // At least 1, since Receive divides by it; with 1, each sample is refused.
    auto* filter = new (std::nothrow) CRefusingRenderer(n > 0 ? n : 1);
    if (filter) filter->NonDelegatingAddRef();
    return filter;
}

// The pin is given the addresses of the lock and the result, which are declared before it and so
// are built first.
CRefusingRenderer::CRefusingRenderer(int n)
    : CBaseFilter(nullptr, &lock_, CLSID_RefusingRenderer), pin_(this, &lock_, &pinResult_), n_(n) {}

CRefusingRenderer::~CRefusingRenderer() = default;

}  // namespace testing_support
