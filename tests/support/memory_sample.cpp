/*
 * A media sample whose buffer and trailing guard share one byte vector, so that GuardIntact can
 * tell after a write whether the writer ran past the usable size.
 */
#include "tests/support/memory_sample.h"

namespace testing_support {

MemorySample::MemorySample(size_t size, size_t guard, BYTE fill)
    : memory_(size + guard, fill), size_(size), length_(size), fill_(fill) {}

bool MemorySample::GuardIntact() const {
    for (size_t i = size_; i < memory_.size(); ++i)
        if (memory_[i] != fill_) return false;
    return true;
}

HRESULT STDMETHODCALLTYPE MemorySample::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_IMediaSample) {
        *ppv = static_cast<IMediaSample*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE MemorySample::GetPointer(BYTE** buffer) {
    if (!buffer) return E_POINTER;
    *buffer = memory_.data();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemorySample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (!timeSet_) return VFW_E_SAMPLE_TIME_NOT_SET;
    *start = start_;
    *stop = stop_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemorySample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    // A null start marks the sample as having no time, and GetTime then fails although the old
    // values stay in the fields.
    timeSet_ = start != nullptr;
    if (start) start_ = *start;
    if (stop) stop_ = *stop;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE MemorySample::SetActualDataLength(long length) {
    // Checked against the usable size, not the vector's, so the guard never counts as data. The
    // sign test comes before the cast, which would turn -1 into a huge number.
    if (length < 0 || static_cast<size_t>(length) > size_) return VFW_E_BUFFER_OVERFLOW;
    length_ = static_cast<size_t>(length);
    return S_OK;
}

}  // namespace testing_support
