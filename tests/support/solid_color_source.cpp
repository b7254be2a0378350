/*
 * Produces frames of one colour with evenly spaced times, on top of the dynamic source base
 * classes. The source owns a single stream, made in its constructor and deleted in its destructor.
 * The stream describes its format, asks for buffers to fit and fills them in FillBuffer, while
 * OnThreadCreate starts the times again at zero. The atomic counters and failWith_ let a test
 * watch and steer it from another thread.
 */
#include "tests/support/solid_color_source.h"


#include <new>

namespace testing_support {

const CLSID CLSID_SolidColorSource = {
    0x4F1E2A6B, 0x5C3D, 0x4E7F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};

CSolidColorSource* CSolidColorSource::Create(DWORD colour, HRESULT* result) {
    *result = S_OK;
    auto* filter = new (std::nothrow) CSolidColorSource(colour, result);
    if (!filter) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    // The constructor reports through result, so a filter can exist that failed to set up. It is
    // deleted directly because no reference has been given out yet.
    if (FAILED(*result)) {
        delete filter;
        return nullptr;
    }
    filter->NonDelegatingAddRef();
    return filter;
}

CSolidColorSource::CSolidColorSource(DWORD colour, HRESULT* result)
    : CDynamicSource(nullptr, CLSID_SolidColorSource, result) {
    stream_ = new (std::nothrow) CSolidColorStream(result, this, colour);
    if (!stream_) *result = E_OUTOFMEMORY;
}

CSolidColorSource::~CSolidColorSource() { delete stream_; }

CSolidColorStream::CSolidColorStream(HRESULT* result, CSolidColorSource* filter, DWORD colour)
    : CDynamicSourceStream(result, filter, L"Output"), colour_(colour) {}

// Stopped here, while this class's overrides and fields still exist; in the base destructor they
// would already be gone.
CSolidColorStream::~CSolidColorStream() { StopThread(); }

HRESULT CSolidColorStream::GetMediaType(dshow::CMediaType* type) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) return E_OUTOFMEMORY;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = kWidth;
    info->bmiHeader.biHeight = kHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
    // 64 * 48 * 4 = 12288 bytes; rows of 32-bit pixels need no padding.
    info->bmiHeader.biSizeImage = kWidth * kHeight * 4;
    info->AvgTimePerFrame = kFrameTime;
    type->majortype = MEDIATYPE_Video;
    type->subtype = MEDIASUBTYPE_RGB32;
    type->formattype = FORMAT_VideoInfo;
    type->bFixedSizeSamples = TRUE;
    type->bTemporalCompression = FALSE;
    type->lSampleSize = info->bmiHeader.biSizeImage;
    return S_OK;
}

HRESULT CSolidColorStream::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    request->cBuffers = 2;
    request->cbBuffer = kWidth * kHeight * 4;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may grant less than was asked for, and a smaller buffer could not hold a frame.
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CSolidColorStream::OnThreadCreate() {
    created_.fetch_add(1);
    next_ = 0;
    return S_OK;
}

HRESULT CSolidColorStream::OnThreadDestroy() {
    destroyed_.fetch_add(1);
    return S_OK;
}

HRESULT CSolidColorStream::FillBuffer(IMediaSample* sample) {
    // Checked before the sample is touched, so a forced result leaves next_ and the frame count as
    // they were.
    const HRESULT fail = failWith_.load();
    if (fail != S_OK) return fail;
    BYTE* data = nullptr;
    HRESULT hr = sample->GetPointer(&data);
    if (FAILED(hr)) return hr;
    const long size = sample->GetSize();
    auto* pixels = reinterpret_cast<DWORD*>(data);
    for (long i = 0; i < size / 4; ++i) pixels[i] = colour_;
    sample->SetActualDataLength(size);
    // Each frame starts where the last one stopped: 0 to 400000, then 400000 to 800000, in units
    // of 100 ns.
    REFERENCE_TIME start = next_;
    REFERENCE_TIME stop = next_ + kFrameTime;
    next_ = stop;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    filled_.fetch_add(1);
    // Keeps the test graph near real time without a clock of its own.
    Sleep(2);
    return S_OK;
}

}  // namespace testing_support
