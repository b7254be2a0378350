// A media sample over plain memory, for calling FillBuffer without a graph.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

namespace testing_support {

// The object's lifetime is its owner's: AddRef and Release return constants and never delete it,
// so it must outlive the pointers handed out. Preroll, discontinuity, media type and media time
// are accepted and dropped, and their getters answer as if nothing had been set.
class MemorySample final : public IMediaSample {
public:
    // size bytes handed out as the buffer, followed by guard bytes that a
    // correct writer never touches.
    explicit MemorySample(size_t size, size_t guard = 4096, BYTE fill = 0xCD);

    bool GuardIntact() const;
    // Points at the same bytes as GetPointer; the guard starts size_ bytes further on.
    BYTE* Data() { return memory_.data(); }
    const std::vector<BYTE>& Memory() const { return memory_; }
    REFERENCE_TIME Start() const { return start_; }
    REFERENCE_TIME Stop() const { return stop_; }
    bool SyncPoint() const { return syncPoint_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** buffer) override;
    // The usable size without the guard, so a writer that fills GetSize() bytes stops just before
    // it.
    long STDMETHODCALLTYPE GetSize() override { return static_cast<long>(size_); }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override { return syncPoint_ ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL sync) override {
        syncPoint_ = sync != FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsPreroll() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override { return S_OK; }
    long STDMETHODCALLTYPE GetActualDataLength() override { return static_cast<long>(length_); }
    HRESULT STDMETHODCALLTYPE SetActualDataLength(long length) override;
    // S_FALSE with a null type means that the format has not changed since the previous sample.
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** type) override {
        *type = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

private:
    // The usable bytes followed by the guard, sized once in the constructor so that pointers into
    // it stay valid.
    std::vector<BYTE> memory_;
    size_t size_;
    // Starts at size_ and is kept between 0 and size_ by SetActualDataLength.
    size_t length_;
    BYTE fill_;
    REFERENCE_TIME start_ = 0;
    REFERENCE_TIME stop_ = 0;
    bool timeSet_ = false;
    bool syncPoint_ = false;
};

}  // namespace testing_support
