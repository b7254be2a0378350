/*
 * Connects an output pin to a downstream memory input pin and passes samples and stream events to
 * it. CheckConnect stores the peer's IMemInputPin, CompleteConnect uses it to agree on an
 * allocator, and BreakConnect drops both. Between Active and Inactive the allocator is committed,
 * so GetDeliveryBuffer can hand out samples for Deliver.
 */
#include "directshow/output_pin.h"

namespace dshow {

CBaseOutputPin::CBaseOutputPin(CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                               const wchar_t* name) noexcept
    : CBasePin(filter, lock, result, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() = default;

// These calls travel downstream and belong on input pins, so an output pin refuses them.
HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT STDMETHODCALLTYPE CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    Microsoft::WRL::ComPtr<IMemInputPin> input;
    hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(input.GetAddressOf()));
    if (FAILED(hr) || !input) return E_NOINTERFACE;
    // Stored only after the query succeeded; CompleteConnect depends on it.
    input_ = std::move(input);
    return S_OK;
}

HRESULT CBaseOutputPin::BreakConnect() {
    // Either pointer may be null here, because a connection can fail before an allocator is
    // agreed.
    if (allocator_) allocator_->Decommit();
    allocator_.Reset();
    input_.Reset();
    return S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
    if (!input_) return E_UNEXPECTED;
    return DecideAllocator(input_.Get(), allocator_.ReleaseAndGetAddressOf());
}

// Tries the input pin's own allocator first, then a standard memory allocator. On success the
// caller owns one reference in *allocator; on failure it is null.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
    *allocator = nullptr;
    ALLOCATOR_PROPERTIES request{};
    // The result is ignored because a pin need not have requirements; the zeroed request then
    // stands.
    pin->GetAllocatorRequirements(&request);
    // An alignment of 0 is not usable, so it becomes 1, meaning no constraint.
    if (request.cbAlign == 0) request.cbAlign = 1;

    HRESULT hr = pin->GetAllocator(allocator);
    if (SUCCEEDED(hr) && *allocator) {
        // DecideBufferSize gets a copy, so whatever it changes does not reach the second attempt.
        ALLOCATOR_PROPERTIES props = request;
        hr = DecideBufferSize(*allocator, &props);
        if (SUCCEEDED(hr)) {
            hr = pin->NotifyAllocator(*allocator, FALSE);
            if (SUCCEEDED(hr)) return S_OK;
        }
    }
    // The refused allocator must be released before InitAllocator overwrites the pointer.
    if (*allocator) {
        (*allocator)->Release();
        *allocator = nullptr;
    }

    hr = InitAllocator(allocator);
    if (FAILED(hr)) return hr;
    ALLOCATOR_PROPERTIES props = request;
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(*allocator, FALSE);
    if (FAILED(hr)) {
        (*allocator)->Release();
        *allocator = nullptr;
    }
    return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
    return CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                            IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* stop, DWORD flags) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    // By default this waits for a free buffer; a decommit makes the wait fail, which lets a
    // streaming thread stop.
    return allocator_->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
    if (!input_) return VFW_E_NOT_CONNECTED;
    // Success alone is not enough to go on: S_FALSE means that downstream wants no more samples.
    return input_->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
    // No reference is taken, here or in the next three methods, so the connection must last for
    // the whole call.
    IPin* connected = connected_.Get();
    return connected ? connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
    IPin* connected = connected_.Get();
    return connected ? connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
    IPin* connected = connected_.Get();
    return connected ? connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    IPin* connected = connected_.Get();
    return connected ? connected->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// Must succeed before streaming starts, as an uncommitted allocator gives out no buffers.
HRESULT CBaseOutputPin::Active() {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    return allocator_->Commit();
}

// Buffers still held downstream return later; new requests fail from here on.
HRESULT CBaseOutputPin::Inactive() {
    if (!allocator_) return VFW_E_NO_ALLOCATOR;
    return allocator_->Decommit();
}

}  // namespace dshow
