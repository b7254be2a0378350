/*
 * Builds a graph of source, Sample Grabber and Null Renderer, records what reaches the grabber,
 * and counts the process's threads and handles. Build installs the callback before it connects the
 * pins; once the graph runs, SampleCB stores each sample under a lock and then raises an atomic
 * count. WaitFor polls that count while pumping messages, and the accessors copy the records out
 * under the same lock.
 */
#include "tests/support/graph_helpers.h"

#include <tlhelp32.h>

#include "directshow/media_type.h"
#include "tests/support/dpi_context.h"

namespace testing_support {

const CLSID CLSID_TestSampleGrabber = {
    0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
const CLSID CLSID_TestNullRenderer = {
    0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    ComPtr<IPin> pin;
    // ReleaseAndGetAddressOf lets go of the previous pin before Next overwrites the pointer;
    // otherwise each pin passed over would leak.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE GrabberCallback::QueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        // No AddRef is needed: AddRef and Release return constants, and the object lives as long
        // as its owner keeps it, whatever references are held.
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE GrabberCallback::SampleCB(double, IMediaSample* sample) {
    GrabbedSample grabbed;
    // Only S_OK counts. A sample with a start but no stop time gives VFW_S_NO_STOP_TIME, a success
    // code too, and hasTime stays false.
    grabbed.hasTime = sample->GetTime(&grabbed.start, &grabbed.stop) == S_OK;
    grabbed.discontinuity = sample->IsDiscontinuity() == S_OK;
    grabbed.thread = GetCurrentThreadId();
    grabbed.dpiContext = ThreadDpiContext();
    if (keepData_) {
        // The bytes are copied because the sample's buffer can be reused after the callback
        // returns; the length is that of the valid data, not of the whole buffer.
        BYTE* data = nullptr;
        if (SUCCEEDED(sample->GetPointer(&data)) && data)
            grabbed.data.assign(data, data + sample->GetActualDataLength());
    }
    {
        // Both lists grow under one lock, so the same index means the same sample in each.
        std::lock_guard<std::mutex> guard(lock_);
        samples_.push_back(std::move(grabbed));
        ticks_.push_back(GetTickCount());
    }
    // Raised after the sample is stored: once WaitFor(n) returns true, At(n - 1) finds its sample.
    count_.fetch_add(1);
    return S_OK;
}

std::vector<GrabbedSample> GrabberCallback::Samples() {
    std::lock_guard<std::mutex> guard(lock_);
    // A copy made under the lock, which the caller can walk while more samples arrive.
    return samples_;
}

GrabbedSample GrabberCallback::At(size_t index) {
    std::lock_guard<std::mutex> guard(lock_);
    // An index not yet reached gives an empty sample, with hasTime false and no data.
    return index < samples_.size() ? samples_[index] : GrabbedSample{};
}

std::vector<DWORD> GrabberCallback::ArrivalTicks() {
    std::lock_guard<std::mutex> guard(lock_);
    return ticks_;
}

bool GrabberCallback::WaitFor(int n, DWORD milliseconds) const {
    const DWORD start = GetTickCount();
    while (count_.load() < n) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > milliseconds) return false;
        // Pumping instead of just sleeping keeps this thread's windows and apartment calls served
        // while samples are on their way.
        PumpMessages(5);
    }
    return true;
}

HRESULT GrabberGraph::Build(IBaseFilter* source, const AM_MEDIA_TYPE* grabberType,
                            const AM_MEDIA_TYPE* connectionType) {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(graph.GetAddressOf()));
    if (FAILED(hr)) return hr;
    graph.As(&control);
    hr = CoCreateInstance(CLSID_TestSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(grabberFilter.GetAddressOf()));
    if (FAILED(hr)) return hr;
    grabberFilter.As(&grabber);
    hr = CoCreateInstance(CLSID_TestNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                          reinterpret_cast<void**>(renderer.GetAddressOf()));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = graph->AddFilter(source, L"Source"))) return hr;
    if (FAILED(hr = graph->AddFilter(grabberFilter.Get(), L"Grabber"))) return hr;
    if (FAILED(hr = graph->AddFilter(renderer.Get(), L"Renderer"))) return hr;
    if (grabberType) grabber->SetMediaType(const_cast<AM_MEDIA_TYPE*>(grabberType));
    // 0 selects SampleCB, which gets the sample with its times and flags; 1 would select BufferCB,
    // which does nothing here.
    grabber->SetCallback(&callback, 0);
    hr = graph->ConnectDirect(FindPin(source, PINDIR_OUTPUT).Get(),
                              FindPin(grabberFilter.Get(), PINDIR_INPUT).Get(), connectionType);
    if (FAILED(hr)) return hr;
    if (!connectionType)
        return graph->ConnectDirect(FindPin(grabberFilter.Get(), PINDIR_OUTPUT).Get(),
                                    FindPin(renderer.Get(), PINDIR_INPUT).Get(), nullptr);
    // Onward with the same type: offered another, Wine's grabber reconnects
    // its input and the type asked for is lost.
    AM_MEDIA_TYPE type{};
    if (FAILED(hr = grabber->GetConnectedMediaType(&type))) return hr;
    hr = graph->ConnectDirect(FindPin(grabberFilter.Get(), PINDIR_OUTPUT).Get(),
                              FindPin(renderer.Get(), PINDIR_INPUT).Get(), &type);
    // GetConnectedMediaType hands out its own copy of the format block, so it is freed here
    // whether or not the connection succeeded.
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk) type.pUnk->Release();
    return hr;
}

HRESULT GrabberGraph::ConnectedType(AM_MEDIA_TYPE* type) {
    return grabber->GetConnectedMediaType(type);
}

void GrabberGraph::Stop() {
    // control is still null when Build failed before making the graph, or was never called.
    if (control) control->Stop();
}

GrabberGraph::~GrabberGraph() {
    // Stopping comes first so that no sample is on its way when the callback is taken out. The
    // callback must be taken out here: as the last member it is destroyed before the grabber's
    // pointer is released.
    Stop();
    if (grabber) grabber->SetCallback(nullptr, 0);
}

bool EventArrived(IGraphBuilder* graph, long code) {
    ComPtr<IMediaEvent> events;
    if (FAILED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf())))) return false;
    bool arrived = false;
    long each;
    LONG_PTR p1, p2;
    // A timeout of 0 takes only what is already queued. The loop goes on after a match, so the
    // queue ends up empty and a later call for another code will not see these events.
    while (events->GetEvent(&each, &p1, &p2, 0) == S_OK) {
        events->FreeEventParams(each, p1, p2);
        arrived = arrived || each == code;
    }
    return arrived;
}

int ProcessThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    int count = 0;
    // The snapshot holds the threads of the whole system, hence the comparison with this process's
    // id.
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self) ++count;
    CloseHandle(snapshot);
    return count;
}

namespace {

// One entry of the system's handle table (information class 16).
struct SystemHandleEntry {
    ULONG ownerPid;
    BYTE objectType;
    BYTE flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

int CountHandlesInSystemTable() {
    using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<BYTE> buffer(1 << 20);
    for (int attempt = 0; attempt < 6; ++attempt) {
        ULONG needed = 0;
        const LONG status =
            query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
            // The entries start after the count, padded to pointer size: at byte 8 in a 64-bit
            // process, at byte 4 in a 32-bit one.
            const auto* entries = reinterpret_cast<const SystemHandleEntry*>(buffer.data() + sizeof(ULONG_PTR));
            int mine = 0;
            for (ULONG i = 0; i < count; ++i)
                if (entries[i].ownerPid == GetCurrentProcessId()) ++mine;
            return mine;
        }
        // Any failure is taken as a buffer too small. The six attempts use 1, 2, 4, 8, 16 and 32
        // MiB; after that the result is -1.
        buffer.resize(buffer.size() * 2);
    }
    return -1;
}

}  // namespace

int ProcessHandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return static_cast<int>(count);
    // Wine's GetProcessHandleCount reports 0; its system handle table is real.
    return CountHandlesInSystemTable();
}

void PumpMessages(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    // The body runs before the time is tested, so even 0 milliseconds empties the queue once.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(1);
    } while (GetTickCount() - start < milliseconds);
}

bool WaitServingMessages(HANDLE handle, DWORD milliseconds) {
    const DWORD start = GetTickCount();
    for (;;) {
        // The wait below gets only the time that is left, so a stream of messages cannot stretch
        // the total.
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds) return false;
        const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        if (result == WAIT_OBJECT_0) return true;
        MSG message;
        // The queue is emptied before waiting again, since MsgWaitForMultipleObjects does not wake
        // for messages that were already seen but left there.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

}  // namespace testing_support
