// A small source filter built on the base classes, for testing them: one
// output pin that produces solid-colour RGB32 frames with times.
#pragma once

#include <atomic>

#include "directshow/dynamic_source.h"

namespace testing_support {

// {4F1E2A6B-5C3D-4E7F-8A9B-0C1D2E3F4A5B}
extern const CLSID CLSID_SolidColorSource;

class CSolidColorStream;

class CSolidColorSource final : public dshow::CDynamicSource {
public:
    // A new filter with one reference, or null.
    static CSolidColorSource* Create(DWORD colour, HRESULT* result);

    CSolidColorStream* Stream() const noexcept { return stream_; }

private:
    CSolidColorSource(DWORD colour, HRESULT* result);
    ~CSolidColorSource() override;

    CSolidColorStream* stream_ = nullptr;
};

class CSolidColorStream final : public dshow::CDynamicSourceStream {
public:
    static constexpr LONG kWidth = 64;
    static constexpr LONG kHeight = 48;
    static constexpr REFERENCE_TIME kFrameTime = 400000;  // 25 frames per second

    CSolidColorStream(HRESULT* result, CSolidColorSource* filter, DWORD colour);
    ~CSolidColorStream() override;

    HRESULT GetMediaType(dshow::CMediaType* type) override;
    using dshow::CDynamicSourceStream::GetMediaType;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;

    // Makes FillBuffer fail with this result (S_OK: fill normally; S_FALSE: end).
    void FailWith(HRESULT result) { failWith_ = result; }
    int Filled() const { return filled_.load(); }
    int ThreadsCreated() const { return created_.load(); }
    int ThreadsDestroyed() const { return destroyed_.load(); }

protected:
    HRESULT FillBuffer(IMediaSample* sample) override;
    HRESULT OnThreadCreate() override;
    HRESULT OnThreadDestroy() override;

private:
    DWORD colour_;
    REFERENCE_TIME next_ = 0;
    std::atomic<HRESULT> failWith_{S_OK};
    std::atomic<int> filled_{0};
    std::atomic<int> created_{0};
    std::atomic<int> destroyed_{0};
};

}  // namespace testing_support
