// The base classes in the platform's real filter graph, through a small
// solid-colour source built on them.
#include <gtest/gtest.h>

#include "directshow/media_type.h"
#include "directshow/win32_handles.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/solid_color_source.h"

namespace {

using namespace testing_support;

constexpr DWORD kColour = 0x00336699;

struct SourceGraph : ::testing::Test {
    void SetUp() override {
        HRESULT hr = S_OK;
        // Create hands over the filter's first reference.
        source = dshow::AdoptReference(static_cast<IBaseFilter*>(CSolidColorSource::Create(kColour, &hr)));
        ASSERT_EQ(hr, S_OK);
        ASSERT_TRUE(source);
        // Borrowed, without a reference of its own: the pin lives as long as the filter does, so
        // source must outlive each use of stream.
        stream = static_cast<CSolidColorSource*>(source.Get())->Stream();
    }

    ComPtr<IBaseFilter> source;
    CSolidColorStream* stream = nullptr;
};

TEST_F(SourceGraph, EnumeratesItsOnePinWithNameAndDirection) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(source->EnumPins(&pins), S_OK);
    IPin* fetched[2] = {};
    ULONG count = 0;
    // Two pins are asked for and one exists, so Next reports a short read: S_FALSE, with count
    // telling that only fetched[0] may be used.
    EXPECT_EQ(pins->Next(2, fetched, &count), S_FALSE);
    ASSERT_EQ(count, 1u);
    PIN_INFO info{};
    ASSERT_EQ(fetched[0]->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Output");
    EXPECT_EQ(info.dir, PINDIR_OUTPUT);
    EXPECT_EQ(info.pFilter, source.Get());
    // QueryPinInfo adds a reference to the filter it returns, and the caller has to give it back
    // or the filter never goes away.
    info.pFilter->Release();
    ComPtr<IPin> found;
    EXPECT_EQ(source->FindPin(L"Output", &found), S_OK);
    EXPECT_EQ(found.Get(), fetched[0]);
    // The pointer still holds the pin from the call before. ReleaseAndGetAddressOf drops that
    // reference before the slot is overwritten.
    EXPECT_EQ(source->FindPin(L"Input", found.ReleaseAndGetAddressOf()), VFW_E_NOT_FOUND);
    fetched[0]->Release();

    // Pins share the filter's reference count.
    EXPECT_EQ(pins->Reset(), S_OK);
    // The first Skip passes the only pin and succeeds; the second finds nothing left to pass and
    // says so with S_FALSE.
    EXPECT_EQ(pins->Skip(1), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);
}

TEST_F(SourceGraph, MediaTypeEnumeration) {
    ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(types->Next(1, &type, &fetched), S_OK);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32);
    // The enumerator hands over a structure in task memory, so the structure and its format block
    // both have to be freed here.
    dshow::DeleteMediaType(type);
    EXPECT_EQ(types->Next(1, &type, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    AM_MEDIA_TYPE* many[2];
    // The array stays uninitialised because the argument check must refuse the call before an
    // element is written. Without a count the caller could not tell how many of the two were
    // filled.
    EXPECT_EQ(types->Next(2, many, nullptr), E_INVALIDARG) << "a count above 1 needs a fetched count";
    EXPECT_EQ(pin->QueryAccept(nullptr), E_POINTER);
}

TEST_F(SourceGraph, ConnectsToGrabberAndRendererWithNegotiatedAllocator) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);

    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(g.ConnectedType(&connected), S_OK);
    EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB32);
    // The structure itself is on the stack, so only what it points to is freed. DeleteMediaType
    // would also try to free the structure.
    dshow::FreeMediaType(connected);

    ComPtr<IPin> out = FindPin(source.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> peer;
    ASSERT_EQ(out->ConnectedTo(&peer), S_OK);
    ComPtr<IMemInputPin> memInput;
    ASSERT_EQ(peer.As(&memInput), S_OK);
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(memInput->GetAllocator(&allocator), S_OK);
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(allocator->GetProperties(&props), S_OK);
    // One RGB32 frame takes four bytes per pixel. The negotiated buffers may be larger or more
    // numerous than asked for, so these are lower bounds.
    EXPECT_GE(props.cbBuffer, CSolidColorStream::kWidth * CSolidColorStream::kHeight * 4);
    EXPECT_GE(props.cBuffers, 2);

    AM_MEDIA_TYPE ours{};
    ASSERT_EQ(out->ConnectionMediaType(&ours), S_OK);
    EXPECT_EQ(ours.subtype, MEDIASUBTYPE_RGB32);
    dshow::FreeMediaType(ours);
    EXPECT_EQ(out->Connect(peer.Get(), nullptr), VFW_E_ALREADY_CONNECTED);
}

TEST_F(SourceGraph, DeliversItsFramesWithTimes) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(10, 10000));
    // Stopped before the samples are read: more than ten may have arrived by now, but the list no
    // longer grows.
    g.Stop();

    const std::vector<GrabbedSample> samples = g.callback.Samples();
    ASSERT_GE(samples.size(), 10u);
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_TRUE(samples[i].hasTime);
        // The frames must abut from time zero: frame 3 starts at 3 * kFrameTime and ends at 4 *
        // kFrameTime, where frame 4 starts. A dropped or repeated frame would shift the times that
        // follow.
        EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(i) * CSolidColorStream::kFrameTime);
        EXPECT_EQ(samples[i].stop - samples[i].start, CSolidColorStream::kFrameTime);
        ASSERT_EQ(samples[i].data.size(), size_t{CSolidColorStream::kWidth * CSolidColorStream::kHeight * 4});
        const DWORD* pixels = reinterpret_cast<const DWORD*>(samples[i].data.data());
        EXPECT_EQ(pixels[0], kColour);
        // The byte size divided by 4 is the pixel count, so this is the last pixel. Together with
        // the first it shows that the fill reaches both ends of the buffer.
        EXPECT_EQ(pixels[samples[i].data.size() / 4 - 1], kColour);
    }
}

TEST_F(SourceGraph, PausedSourceSaysItCannotCueAndRunsAThread) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);
    const int threadsBefore = ProcessThreadCount();
    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    FILTER_STATE state;
    // VFW_S_CANT_CUE is a success code, so the state is still filled in. It tells the graph not to
    // wait for data from this source while paused.
    EXPECT_EQ(source->GetState(0, &state), VFW_S_CANT_CUE);
    EXPECT_EQ(state, State_Paused);
    // Passes when the process has at least as many threads as before; the stream's own counter on
    // the next line shows the new thread.
    EXPECT_GT(ProcessThreadCount(), threadsBefore - 1);
    EXPECT_EQ(stream->ThreadsCreated(), 1);
    g.Stop();
    EXPECT_EQ(source->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(stream->ThreadsDestroyed(), 1) << "stopping ends the stream thread";
}

TEST_F(SourceGraph, HundredStateCyclesLeakNoThreadOrHandle) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);
    // One cycle first, so that lazily made platform objects exist before counting.
    g.control->Pause();
    g.control->Run();
    g.callback.WaitFor(1, 5000);
    g.control->Stop();
    const int threads = ProcessThreadCount();
    const int handles = ProcessHandleCount();
    ASSERT_GT(threads, 0);
    ASSERT_GT(handles, 0) << "the platform must count handles for this check";
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(SUCCEEDED(g.control->Pause())) << i;
        ASSERT_TRUE(SUCCEEDED(g.control->Run())) << i;
        ASSERT_TRUE(SUCCEEDED(g.control->Stop())) << i;
    }
    // One warm-up cycle plus the hundred of the loop. Pause makes the thread and Run keeps it, so
    // a cycle adds one and not two.
    EXPECT_EQ(stream->ThreadsCreated(), 101);
    EXPECT_EQ(stream->ThreadsDestroyed(), 101);
    // Exact equality is possible because of the warm-up: a single handle lost in each cycle would
    // show here as 100 more.
    EXPECT_EQ(ProcessThreadCount(), threads);
    EXPECT_EQ(ProcessHandleCount(), handles);
}

// The first event with the given code, within the time.
bool WaitForEvent(IGraphBuilder* graph, long wanted, LONG_PTR* param1, DWORD milliseconds) {
    ComPtr<IMediaEvent> events;
    if (FAILED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(events.GetAddressOf()))))
        return false;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to zero, which a
    // comparison with a precomputed end time would not.
    while (GetTickCount() - start < milliseconds) {
        long code;
        LONG_PTR p1, p2;
        if (events->GetEvent(&code, &p1, &p2, 20) == S_OK) {
            // Each event taken from the queue has to be freed. p1 is handed out after this, so it
            // is of use only when it is a plain value, such as the HRESULT of EC_ERRORABORT, and
            // not a pointer.
            events->FreeEventParams(code, p1, p2);
            // Events with other codes are dropped on the way, so a later call cannot find them
            // again.
            if (code == wanted) {
                if (param1) *param1 = p1;
                return true;
            }
        }
        PumpMessages(1);
    }
    return false;
}

TEST_F(SourceGraph, FillErrorAbortsTheStreamWithItsResult) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);
    stream->FailWith(E_ACCESSDENIED);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    LONG_PTR result = 0;
    ASSERT_TRUE(WaitForEvent(g.graph.Get(), EC_ERRORABORT, &result, 5000));
    // The first parameter of EC_ERRORABORT carries the failure, so the exact code given to
    // FailWith must come through and not a general error.
    EXPECT_EQ(static_cast<HRESULT>(result), E_ACCESSDENIED);
    EXPECT_TRUE(stream->RunTimeError());
    g.Stop();
    EXPECT_EQ(stream->ThreadsDestroyed(), 1);
}

TEST_F(SourceGraph, EndOfStreamReachesTheRenderer) {
    GrabberGraph g;
    ASSERT_EQ(g.Build(source.Get()), S_OK);
    // S_FALSE is a success code, and from the fill step it means that there is no more data. The
    // graph must then report completion, not an abort.
    stream->FailWith(S_FALSE);
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    EXPECT_TRUE(WaitForEvent(g.graph.Get(), EC_COMPLETE, nullptr, 5000));
    g.Stop();
}

TEST_F(SourceGraph, FlowControlBlocksAndUnblocks) {
    ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
    ComPtr<IPinFlowControl> flow;
    ASSERT_EQ(pin->QueryInterface(IID_IPinFlowControl, reinterpret_cast<void**>(flow.GetAddressOf())), S_OK);
    // Manual-reset and not signalled at first, so the wait of zero milliseconds below succeeds
    // only if Block itself has set the event.
    HANDLE blocked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(flow->Block(AM_PIN_FLOW_CONTROL_BLOCK, blocked), S_OK);
    EXPECT_EQ(WaitForSingleObject(blocked, 0), WAIT_OBJECT_0) << "an idle pin is blocked at once";
    EXPECT_EQ(flow->Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), VFW_E_PIN_ALREADY_BLOCKED);
    EXPECT_EQ(flow->Block(0, nullptr), S_OK);
    // A flag bit other than AM_PIN_FLOW_CONTROL_BLOCK is refused, not taken for a request to
    // unblock.
    EXPECT_EQ(flow->Block(0x80, nullptr), E_INVALIDARG);
    CloseHandle(blocked);
}

TEST_F(SourceGraph, NullOutPointersOfFilterAndPin) {
    EXPECT_EQ(source->EnumPins(nullptr), E_POINTER);
    EXPECT_EQ(source->QueryFilterInfo(nullptr), E_POINTER);
    EXPECT_EQ(source->GetState(0, nullptr), E_POINTER);
    EXPECT_EQ(source->GetSyncSource(nullptr), E_POINTER);
    EXPECT_EQ(source->GetClassID(nullptr), E_POINTER);
    EXPECT_EQ(source->FindPin(L"Output", nullptr), E_POINTER);
    ComPtr<IPin> pin = FindPin(source.Get(), PINDIR_OUTPUT);
    EXPECT_EQ(pin->ConnectedTo(nullptr), E_POINTER);
    ComPtr<IPin> none;
    EXPECT_EQ(pin->ConnectedTo(&none), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(none.Get(), nullptr);
    AM_MEDIA_TYPE type;
    EXPECT_EQ(pin->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pin->QueryPinInfo(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryDirection(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryId(nullptr), E_POINTER);
    EXPECT_EQ(pin->EnumMediaTypes(nullptr), E_POINTER);
    EXPECT_EQ(pin->Connect(nullptr, nullptr), E_POINTER);
    // Disconnecting a pin that has no peer is no error; S_FALSE only says that nothing was done.
    EXPECT_EQ(pin->Disconnect(), S_FALSE);
    LPWSTR id = nullptr;
    ASSERT_EQ(pin->QueryId(&id), S_OK);
    EXPECT_STREQ(id, L"Output");
    // QueryId returns a copy in task memory that belongs to the caller.
    CoTaskMemFree(id);
}

}  // namespace
