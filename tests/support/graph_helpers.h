// Building and running DirectShow graphs in tests.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include <wrl/client.h>

namespace testing_support {

using Microsoft::WRL::ComPtr;

// The platform's grabber and renderer; their ids are not in the import libraries.
extern const CLSID CLSID_TestSampleGrabber;
extern const CLSID CLSID_TestNullRenderer;

// The first pin of a filter with the given direction.
ComPtr<IPin> FindPin(IBaseFilter* filter, PIN_DIRECTION direction);

// Everything a grabber callback saw.
struct GrabbedSample {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasTime = false;
    bool discontinuity = false;
    std::vector<BYTE> data;
    // The delivering thread and its DPI awareness then.
    DWORD thread = 0;
    DPI_AWARENESS_CONTEXT dpiContext = nullptr;
};

class GrabberCallback final : public ISampleGrabberCB {
public:
    explicit GrabberCallback(bool keepData = false) : keepData_(keepData) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double time, IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

    // Whether the samples' bytes are kept (times and flags always are).
    void KeepData(bool keep) { keepData_ = keep; }
    int Count() const { return count_.load(); }
    // The sample with this index, once it has arrived.
    GrabbedSample At(size_t index);
    // When each sample arrived, by GetTickCount.
    std::vector<DWORD> ArrivalTicks();
    std::vector<GrabbedSample> Samples();
    // Waits until at least n samples arrived; false on time-out.
    bool WaitFor(int n, DWORD milliseconds) const;

private:
    std::atomic<bool> keepData_;
    std::atomic<int> count_{0};
    std::mutex lock_;
    std::vector<GrabbedSample> samples_;
    std::vector<DWORD> ticks_;
};

// source -> Sample Grabber -> Null Renderer in a new filter graph.
struct GrabberGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;
    ComPtr<IBaseFilter> renderer;
    GrabberCallback callback{true};

    // Adds the filters, connects them and installs the callback. The grabber
    // accepts grabberType (a partial type); the source connects with
    // connectionType when given (a complete type, as IAMStreamConfig gives).
    HRESULT Build(IBaseFilter* source, const AM_MEDIA_TYPE* grabberType = nullptr,
                  const AM_MEDIA_TYPE* connectionType = nullptr);
    // The type the grabber's input was connected with.
    HRESULT ConnectedType(AM_MEDIA_TYPE* type);
    void Stop();
    ~GrabberGraph();
};

// Takes the graph's queued events; true when one of them had this code.
bool EventArrived(IGraphBuilder* graph, long code);

// Threads of this process, from a Tool Help snapshot.
int ProcessThreadCount();
int ProcessHandleCount();

// Pumps this thread's messages for the given time.
void PumpMessages(DWORD milliseconds);

// Waits for the handle while serving this thread's messages, as a host's
// window thread (or a single-threaded apartment) waits; false when the time
// ran out.
bool WaitServingMessages(HANDLE handle, DWORD milliseconds);

}  // namespace testing_support
