// Hosts choosing the format as they choose a camera's: SetFormat, then a
// real graph; reconnection while stopped, refusals, and the renderers that
// take only 32-bit frames.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "directshow/base_filter.h"
#include "directshow/base_pin.h"
#include "directshow/win32_handles.h"
#include "stream/output_format.h"

#include "tests/stream/stream_fixture.h"
#include "tests/support/deadline.h"
#include "tests/support/device_helpers.h"
#include "tests/support/module_helpers.h"
#include "tests/support/stream_config.h"

namespace {

using namespace testing_support;

// The colour at (x, y) from the top of a bottom-up frame of any RGB depth
// but 8 bits.
COLORREF PixelOf(const std::vector<BYTE>& frame, const GUID& subtype, int width, int height, int x, int y) {
    const int bits = subtype == MEDIASUBTYPE_RGB24 ? 24 : subtype == MEDIASUBTYPE_RGB32 ? 32 : 16;
    if (bits != 16) return FramePixel(frame, width, height, bits, x, y);
    // Rows are rounded up to 32 bits: three pixels are 48 bits and take 8 bytes.
    const size_t stride = ((static_cast<size_t>(width) * 16 + 31) / 32) * 4;
    const size_t at = static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 2;
    // A frame that is too short gives a value with its top byte set, which RGB() cannot produce,
    // so it is not mistaken for a colour.
    if (at + 1 >= frame.size()) return 0xFFFFFFFF;
    const unsigned v = frame[at] | (frame[at + 1] << 8);
    // Stretches a field to the full byte range, so that its top value becomes 255; a five-bit 16
    // becomes 131.
    auto scale = [](unsigned value, unsigned top) { return static_cast<BYTE>(value * 255 / top); };
    // In 565 green has six bits and red starts at bit 11; in 555 each field has five bits and the
    // top bit is left out.
    if (subtype == MEDIASUBTYPE_RGB565) return RGB(scale(v >> 11, 31), scale((v >> 5) & 63, 63), scale(v & 31, 31));
    return RGB(scale((v >> 10) & 31, 31), scale((v >> 5) & 31, 31), scale(v & 31, 31));
}

class Negotiation : public StreamTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since the filter whose pin is looked up here belongs to
        // it.
        StreamTest::SetUp();
        pin = FindPin(f.filter.Get(), PINDIR_OUTPUT);
        ASSERT_EQ(pin.As(&config), S_OK);
    }

    // The connection as the grabber saw it made.
    dshow::CMediaType Connected() {
        // ConnectedType fills in a format block that the caller must free. The CMediaType holds a
        // copy of its own, so the block can go before returning.
        AM_MEDIA_TYPE type{};
        EXPECT_EQ(g.ConnectedType(&type), S_OK);
        dshow::CMediaType copy(type);
        dshow::FreeMediaType(type);
        return copy;
    }

    // Frames per second delivered over a while, once the frames that waited
    // for a slow callback (the clock's releases count up) have gone.
    double MeasuredRate(DWORD milliseconds) {
        // Waits for the stream to be running, then lets half a second pass uncounted so that a
        // burst of late frames does not raise the rate.
        EXPECT_TRUE(g.callback.WaitFor(2, 5000));
        PumpMessages(500);
        const DWORD start = GetTickCount();
        const int first = g.callback.Count();
        PumpMessages(milliseconds);
        // Divides by the time that really passed, since the pumping can overrun what was asked
        // for: 61 frames in 2030 ms are 30.05 a second. The unsigned subtraction also survives a
        // wrap of the tick count.
        return (g.callback.Count() - first) * 1000.0 / (GetTickCount() - start);
    }

    ComPtr<IPin> pin;
    ComPtr<IAMStreamConfig> config;
};

struct FormatCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    GUID subtype;
    LONG width;
    LONG height;
    // In units of 100 ns, compared exactly with the connection and with every sample's stamps,
    // while fps is the rounded rate the measurement is held against.
    REFERENCE_TIME period;
    double fps;
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class HostFormats : public Negotiation, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(HostFormats, AreDeliveredExactly) {
    const FormatCase& c = GetParam();
    // A picture of the output's shape, so that the scaled quadrants fill it.
    const bool fourByThree = c.width * 3 == c.height * 4;
    const int windowWidth = fourByThree ? 400 : 480;
    const int windowHeight = fourByThree ? 300 : 270;
    TestWindow window(L"Lumaren Host Format", 100, 100, windowWidth, windowHeight, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(100, 100, windowWidth, windowHeight);

    // The format is set before the graph is built, so the pin has no connection to change yet and
    // the choice has to show in the first one.
    dshow::CMediaType wanted = HostType(config.Get(), c.subtype, c.width, c.height, c.period);
    ASSERT_EQ(config->SetFormat(&wanted), S_OK);
    Run();
    const dshow::CMediaType connected = Connected();
    EXPECT_EQ(connected.subtype, c.subtype);
    const VIDEOINFOHEADER& info = VideoHeader(connected);
    EXPECT_EQ(info.bmiHeader.biWidth, c.width);
    EXPECT_EQ(info.bmiHeader.biHeight, c.height);
    EXPECT_EQ(info.AvgTimePerFrame, c.period);
    const bool yuv = c.subtype == MEDIASUBTYPE_YUY2 || c.subtype == MEDIASUBTYPE_NV12 ||
                     c.subtype == lumaren::MEDIASUBTYPE_I420;
    // Means something only when yuv is set; for RGB subtypes the last branch is taken and the
    // value goes unused.
    const YuvLayout layout = c.subtype == MEDIASUBTYPE_YUY2   ? YuvLayout::Yuy2
                             : c.subtype == MEDIASUBTYPE_NV12 ? YuvLayout::Nv12
                                                              : YuvLayout::I420;
    const uint32_t bytes = yuv ? static_cast<uint32_t>(YuvFrameBytes(layout, c.width, c.height))
                               : lumaren::FrameBytes(c.width, c.height, info.bmiHeader.biBitCount).value();
    // The announced size, the size worked out here and the length of the delivered sample must all
    // be the same.
    EXPECT_EQ(info.bmiHeader.biSizeImage, bytes);

    const GrabbedSample frame = Frame();
    EXPECT_EQ(frame.data.size(), bytes);
    if (yuv) {
        // Two opposite quadrants are enough to notice a mirrored or shifted picture; red and
        // yellow also differ in both chroma values.
        for (const auto& [x, y, colour] : {std::tuple{c.width / 4, c.height / 4, kRed},
                                           std::tuple{c.width * 3 / 4, c.height * 3 / 4, kYellow}}) {
            const Yuv got = FrameYuv(frame.data, layout, c.width, c.height, x, y);
            EXPECT_TRUE(Near(got, Bt601(colour), 3)) << x << "," << y << ": " << got.y << "/" << got.u << "/" << got.v;
        }
    } else if (c.subtype != MEDIASUBTYPE_RGB8) {  // 8-bit frames are read through their palette elsewhere
        const struct {
            int x, y;
            COLORREF colour;
        } points[] = {
            {c.width / 4, c.height / 4, kRed},
            {c.width * 3 / 4, c.height / 4, kGreen},
            {c.width / 4, c.height * 3 / 4, kBlue},
            {c.width * 3 / 4, c.height * 3 / 4, kYellow},
        };
        for (const auto& p : points) {
            const COLORREF got = PixelOf(frame.data, c.subtype, c.width, c.height, p.x, p.y);
            // A tolerance of 9 leaves room for the steps of the 16-bit formats, about 8 in a
            // five-bit channel.
            EXPECT_TRUE(Near(got, p.colour, 9)) << p.x << "," << p.y << ": " << std::hex << got;
        }
    }

    // From here on just the count and the time stamps of the samples are needed.
    g.callback.KeepData(false);
    const double rate = MeasuredRate(2000);
    // Stopped before the samples are walked, so that no callback adds to them meanwhile.
    g.Stop();
    RecordProperty("FramesPerSecond", std::to_string(rate));
    // Six percent either way: 30 frames a second may measure 28.2 to 31.8.
    EXPECT_NEAR(rate, c.fps, c.fps * 0.06) << "frames per second";
    for (const GrabbedSample& s : g.callback.Samples()) {
        // Fatal, so that a wrong period is reported once and not for each of the samples.
        ASSERT_EQ(s.stop - s.start, c.period) << "the stamped period";
    }
}

// Periods are 10,000,000 divided by the rate and cut off: 60 a second is 166666.67 and becomes
// 166666. The table mixes subtypes, both picture shapes and rates from 15 to 120.
INSTANTIATE_TEST_SUITE_P(
    Table, HostFormats,
    ::testing::Values(FormatCase{"Rgb24At1280x720And30", MEDIASUBTYPE_RGB24, 1280, 720, 333333, 30.0},
                      FormatCase{"Rgb32At640x360And60", MEDIASUBTYPE_RGB32, 640, 360, 166666, 60.0},
                      FormatCase{"Rgb565At800x600And15", MEDIASUBTYPE_RGB565, 800, 600, 666666, 15.0},
                      FormatCase{"Rgb555At320x240And120", MEDIASUBTYPE_RGB555, 320, 240, 83333, 120.0},
                      FormatCase{"Rgb8At640x480And25", MEDIASUBTYPE_RGB8, 640, 480, 400000, 25.0},
                      FormatCase{"Rgb24At960x540And60", MEDIASUBTYPE_RGB24, 960, 540, 166666, 60.0},
                      FormatCase{"Yuy2At1280x720And30", MEDIASUBTYPE_YUY2, 1280, 720, 333333, 30.0},
                      FormatCase{"Nv12At640x360And60", MEDIASUBTYPE_NV12, 640, 360, 166666, 60.0},
                      FormatCase{"I420At800x600And25", lumaren::MEDIASUBTYPE_I420, 800, 600, 400000, 25.0}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(Negotiation, AChangedFormatReconnectsAStoppedPin) {
    Region(0, 0, 640, 480);
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    ASSERT_EQ(Connected().subtype, MEDIASUBTYPE_RGB24);

    // The references the graph holds, counted the only way COM allows.
    auto graphReferences = [&] {
        g.graph->AddRef();
        return g.graph->Release();
    };
    const ULONG referencesBefore = graphReferences();
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
    // The pin is connected and the graph stopped, so this call has to break the connection and
    // make it again in the new type before it returns.
    ASSERT_EQ(config->SetFormat(&wanted), S_OK);
    EXPECT_EQ(graphReferences(), referencesBefore) << "the reconnection gave back the graph it took";
    const dshow::CMediaType connected = Connected();
    EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(VideoHeader(connected).bmiHeader.biWidth, 1280);
    EXPECT_EQ(VideoHeader(connected).AvgTimePerFrame, 333333);
    EXPECT_FALSE(f.Pin().ReconnectNeeded()) << "connected in the new format already";

    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    const GrabbedSample frame = Frame(1);
    EXPECT_EQ(frame.data.size(), 1280u * 720 * 4);
    // A reconnection made while stopped must not look like a gap in the stream to the host.
    EXPECT_FALSE(frame.discontinuity);
    g.Stop();

    // Back to the filter's own choice, connected again in its first offer.
    ASSERT_EQ(config->SetFormat(nullptr), S_OK);
    const dshow::CMediaType own = Connected();
    EXPECT_EQ(own.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(VideoHeader(own).bmiHeader.biWidth, 640);
    EXPECT_EQ(VideoHeader(own).AvgTimePerFrame, 400000);
}

// Asserts that the pin is still connected as it was: 24 bits, 640 x 480 at
// 25 frames per second, with the settings it had.
void ExpectUnchanged(const dshow::CMediaType& connected, LocalFilter& f) {
    EXPECT_EQ(connected.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(VideoHeader(connected).bmiHeader.biWidth, 640);
    AM_MEDIA_TYPE* format = nullptr;
    ASSERT_EQ(f.Pin().GetFormat(&format), S_OK);
    EXPECT_TRUE(dshow::MediaTypesEqual(*format, connected)) << "GetFormat gives the connection's type";
    // GetFormat allocates both the structure and its format block, so both are freed;
    // FreeMediaType, used for types on the stack, releases the block alone.
    dshow::DeleteMediaType(format);
    LONG width = 0;
    float fps = 0;
    // A refused format must not leave its width or rate behind in the settings, where the next
    // connection would pick them up. Both variables start at zero, so a getter that writes nothing
    // fails the check.
    f.video->GetOutputWidth(&width);
    f.video->GetFPS(&fps);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(fps, 25.0f);
}

TEST_F(Negotiation, AFormatTheConnectedFilterRefusesChangesNothing) {
    Region(0, 0, 640, 480);
    // Handed to Build as the one type the grabber takes, which makes it turn down the 32-bit
    // format when SetFormat is called.
    AM_MEDIA_TYPE only{};
    only.majortype = MEDIATYPE_Video;
    only.subtype = MEDIASUBTYPE_RGB24;
    ASSERT_EQ(g.Build(f.filter.Get(), &only), S_OK);
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
    EXPECT_EQ(config->SetFormat(&wanted), VFW_E_INVALIDMEDIATYPE);
    ExpectUnchanged(Connected(), f);
    // The refused format must not have narrowed or replaced the list that a new connection would
    // go through.
    EXPECT_EQ(Offers(pin.Get()).size(), 9u) << "the pin's own offers";

    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    // The graph is run as well, since a connection can report the old type and still deliver
    // nothing: 640 * 480 * 3 = 921600 bytes.
    EXPECT_EQ(Frame(1).data.size(), 640u * 480 * 3);
}

// A renderer that says yes when asked about a type and then takes only
// 24-bit connections, as a filter whose answer depends on more than the
// type can.
class CPickyRenderer final : public dshow::CBaseFilter {
    class Input final : public dshow::CBasePin, public IMemInputPin {
    public:
        Input(CPickyRenderer* filter, HRESULT* result)
            : CBasePin(filter, &filter->lock_, result, L"In", PINDIR_INPUT), owner_(filter) {}
        ~Input() override {
            if (allocator_) allocator_->Release();
        }
        DSHOW_DECLARE_IUNKNOWN
        HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
            if (!ppv) return E_POINTER;
            if (riid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
            return CBasePin::NonDelegatingQueryInterface(riid, ppv);
        }
        HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
        HRESULT CheckMediaType(const dshow::CMediaType* type) override {
            // Counts each type put to the pin, accepted or not; the test reads from it that a
            // reconnection was really attempted.
            owner_->connections_.fetch_add(1);
            // S_FALSE is a refusal here even though it is not a failure code: CheckMediaType
            // accepts with S_OK alone.
            return type->subtype == MEDIASUBTYPE_RGB24 ? S_OK : S_FALSE;
        }
        HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
        HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
        // With no allocator offered by this side, the output pin has to bring its own and announce
        // it through NotifyAllocator.
        HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
        HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override {
            // The new reference is taken before the old one is released, so being given the same
            // allocator again cannot destroy it. The pointer must not be null.
            allocator->AddRef();
            if (allocator_) allocator_->Release();
            allocator_ = allocator;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE Receive(IMediaSample*) override {
            // Runs on the stream's thread while the test reads the count, hence the atomic.
            owner_->received_.fetch_add(1);
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* done) override {
            // The caller's counter serves as the loop variable, so it holds the number of samples
            // taken when the loop ends. Receive cannot fail here, so its result needs no check.
            for (*done = 0; *done < count; ++*done) Receive(samples[*done]);
            return S_OK;
        }
        // S_FALSE promises that Receive does not block.
        HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

    private:
        CPickyRenderer* const owner_;
        IMemAllocator* allocator_ = nullptr;
    };

public:
    CPickyRenderer() : CBaseFilter(nullptr, &lock_, GUID_NULL), input_(this, &result_) {}
    int GetPinCount() override { return 1; }
    dshow::CBasePin* GetPin(int index) override { return index == 0 ? &input_ : nullptr; }
    int Received() const { return received_.load(); }
    int Connections() const { return connections_.load(); }

private:
    // The order of the members matters: the pin gets the addresses of the lock and of the result
    // in its constructor, so both stand before it and are constructed first, and the lock outlives
    // the pin.
    dshow::CCritSec lock_;
    HRESULT result_ = S_OK;
    Input input_;
    std::atomic<int> received_{0};
    std::atomic<int> connections_{0};
};

TEST_F(Negotiation, AFailedReconnectionRestoresTheConnection) {
    Region(0, 0, 640, 480);
    auto* picky = new CPickyRenderer();
    // The first reference is taken by hand and handed over to the smart pointer, which adds none
    // of its own. The raw pointer stays usable for the counters as long as that reference lives.
    picky->NonDelegatingAddRef();
    const ComPtr<IBaseFilter> renderer = dshow::AdoptReference(static_cast<IBaseFilter*>(picky));
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph.GetAddressOf())),
              S_OK);
    ASSERT_EQ(graph->AddFilter(f.filter.Get(), L"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.Get(), L"Picky"), S_OK);
    const ComPtr<IPin> input = FindPin(renderer.Get(), PINDIR_INPUT);
    // Connects the two pins without filters in between; a converter placed there would take the
    // 32-bit type and hide the refusal.
    ASSERT_EQ(graph->ConnectDirect(pin.Get(), input.Get(), nullptr), S_OK);
    const int connections = picky->Connections();

    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
    // The same code as for an early refusal, so a host cannot tell the two apart; the count of
    // tried types shows which path was taken.
    EXPECT_EQ(config->SetFormat(&wanted), VFW_E_INVALIDMEDIATYPE);
    EXPECT_GT(picky->Connections(), connections) << "the new type was tried";
    AM_MEDIA_TYPE now{};
    ASSERT_EQ(pin->ConnectionMediaType(&now), S_OK) << "connected again";
    ExpectUnchanged(dshow::CMediaType(now), f);
    dshow::FreeMediaType(now);

    ComPtr<IMediaControl> control;
    ASSERT_EQ(graph.As(&control), S_OK);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    const DWORD start = GetTickCount();
    while (picky->Received() < 3 && GetTickCount() - start < 5000) PumpMessages(10);
    control->Stop();
    EXPECT_GE(picky->Received(), 3) << "frames through the restored connection";
    graph->RemoveFilter(renderer.Get());
}

TEST_F(Negotiation, NotWhileRunningOrPaused) {
    Region(0, 0, 640, 480);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
    EXPECT_EQ(config->SetFormat(&wanted), VFW_E_NOT_STOPPED);
    // Letting go of a format would change the connection as well, so it is refused on the same
    // terms.
    EXPECT_EQ(config->SetFormat(nullptr), VFW_E_NOT_STOPPED);
    ExpectUnchanged(Connected(), f);
    const int seen = g.callback.Count();
    // WaitFor takes a total, not a number of further frames, hence the count read just before.
    EXPECT_TRUE(g.callback.WaitFor(seen + 3, 5000)) << "frames keep coming";

    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    // Paused is refused too: the rule is that the filter is stopped, not merely that it is not
    // running.
    EXPECT_EQ(config->SetFormat(&wanted), VFW_E_NOT_STOPPED);
    g.Stop();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    const int again = g.callback.Count();
    EXPECT_TRUE(g.callback.WaitFor(again + 3, 5000)) << "and again after a stop";
    ExpectUnchanged(Connected(), f);
}

// Hosts' threads choosing formats, letting go and changing settings at once
// on a stopped, connected pin: every reconnection runs under the settings
// lock, outside the state lock, and the graph runs afterwards.
TEST_F(Negotiation, FormatsChosenFromSeveralThreadsAtOnce) {
    Region(0, 0, 640, 480);
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    // One more 32-bit and one more 24-bit type, differing in size and period, so that each switch
    // between them needs a real reconnection.
    dshow::CMediaType formats[] = {HostType(config.Get(), MEDIASUBTYPE_RGB32, 640, 360, 166666),
                                   HostType(config.Get(), MEDIASUBTYPE_RGB24, 800, 600, 333333)};
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    {
        // Threads that lock each other out would hang the join below for good; the time limit
        // covers the pumping and the joining.
        Deadline deadline("formats chosen from several threads", 60000);
        for (int t = 0; t < 4; ++t) {
            // The index is copied because the loop goes on changing it. The rest is captured by
            // reference, which holds since all threads are joined before this test's variables go.
            threads.emplace_back([&, t] {
                CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                for (int i = 0; !stop.load(); ++i) {
                    HRESULT hr = S_OK;
                    if (t < 2) {
                        // Both threads alternate between the formats and start with different
                        // ones, so they keep undoing each other's choice.
                        hr = config->SetFormat(&formats[(t + i) % 2]);
                        if (hr == S_OK) taken.fetch_add(1);
                    } else if (t == 2) {
                        hr = config->SetFormat(nullptr);
                    } else {
                        int count = 0, size = 0;
                        hr = config->GetNumberOfCapabilities(&count, &size);
                        // Widths from 320 to 639, odd ones included. Each call is made only if the
                        // one before succeeded, so one result stands for all three.
                        if (SUCCEEDED(hr)) hr = f.video->SetOutputWidth(320 + i % 320);
                        if (SUCCEEDED(hr)) hr = f.video->SetFPS(i % 2 ? 25.0f : 50.0f);
                    }
                    // The threads just count; the checks are made on the main thread once they
                    // have ended.
                    if (FAILED(hr)) unexpected.fetch_add(1);
                }
                CoUninitialize();
            });
        }
        PumpMessages(2000);
        stop = true;
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(unexpected.load(), 0) << "the grabber takes every one of these formats";
    // Guards against a run in which hardly any SetFormat got through and the test would pass
    // without having tried anything.
    EXPECT_GT(taken.load(), 5);
    const dshow::CMediaType connected = Connected();
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    const GrabbedSample frame = Frame(2);
    // Which format won depends on timing, so the frame is measured against the connection and not
    // against a fixed size.
    EXPECT_EQ(frame.data.size(), VideoHeader(connected).bmiHeader.biSizeImage) << "frames of the connection's size";
}

// The dynamic reconnection the stream loop asks for after a setting changed
// while running. Wine's IGraphConfig::Reconnect is a stub: it changes
// nothing, so under Wine such a change reaches the connection only through
// a stop and SetFormat, or a new connection.
TEST_F(Negotiation, WhatTheGraphsDynamicReconnectionDoes) {
    Region(0, 0, 640, 480);
    ASSERT_EQ(g.Build(f.filter.Get()), S_OK);
    ComPtr<IGraphConfig> graphConfig;
    ASSERT_EQ(g.graph->QueryInterface(IID_IGraphConfig, reinterpret_cast<void**>(graphConfig.GetAddressOf())), S_OK);
    dshow::CMediaType rgb32;
    // Built by the filter's own function, so the type is one the pin offers; at this index it is
    // the 32-bit one.
    ASSERT_EQ(lumaren::BuildOfferedMediaType(5, 640, 480, 400000, &rgb32), S_OK);
    // No input pin and no filter to put in between are named, so the graph finds the other end
    // itself and must connect it directly. The event lets a stop of the filter abort the wait.
    const HRESULT hr = graphConfig->Reconnect(pin.Get(), nullptr, &rgb32, nullptr, f.object->StopEvent(),
                                              AM_GRAPH_CONFIG_RECONNECT_DIRECTCONNECT);
    // Recorded ahead of the branches, so the result is in the report whichever way the checks go.
    RecordProperty("GraphConfigReconnect", std::to_string(hr));
    if (RunningOnWine()) {
        EXPECT_EQ(hr, E_NOTIMPL) << "Wine now implements IGraphConfig::Reconnect: drop this branch";
        EXPECT_EQ(Connected().subtype, MEDIASUBTYPE_RGB24) << "nothing changed";
    } else {
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(Connected().subtype, MEDIASUBTYPE_RGB32);
    }
}

// Connects the pin straight to a new filter of the class in a graph of its
// own; the result, and the depth connected with.
struct DirectConnection {
    HRESULT created = E_FAIL;
    HRESULT connected = E_FAIL;
    int bits = 0;
};

DirectConnection ConnectStraightTo(LocalFilter& f, IPin* pin, REFCLSID clsid) {
    DirectConnection result;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> renderer;
    result.created = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(graph.GetAddressOf()));
    if (SUCCEEDED(result.created))
        result.created = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                          reinterpret_cast<void**>(renderer.GetAddressOf()));
    if (FAILED(result.created)) return result;
    graph->AddFilter(f.filter.Get(), L"Source");
    graph->AddFilter(renderer.Get(), L"Renderer");
    const ComPtr<IPin> input = FindPin(renderer.Get(), PINDIR_INPUT);
    // A filter without an input pin gets an error of its own in place of a call with a null pin.
    result.connected = input ? graph->ConnectDirect(pin, input.Get(), nullptr) : E_NOINTERFACE;
    AM_MEDIA_TYPE type{};
    // Read while the filters are still in the graph, because removing them breaks the connection.
    if (pin->ConnectionMediaType(&type) == S_OK) {
        result.bits = VideoHeader(type).bmiHeader.biBitCount;
        dshow::FreeMediaType(type);
    }
    graph->RemoveFilter(renderer.Get());
    // Both are taken out again so that the same source and pin are free for the next renderer and
    // a new graph.
    graph->RemoveFilter(f.filter.Get());
    return result;
}

// Before 32-bit frames were offered, Wine's VMR-7 and default renderer
// refused every offered type. Wine's AVI Decompressor takes only types a
// codec decodes, uncompressed ones not.
TEST_F(Negotiation, RenderersThatTakeOnly32BitFramesConnect) {
    Region(0, 0, 640, 480);
    const struct {
        const char* name;
        CLSID clsid;
        // The result expected under Wine. On Windows just the entries with S_OK are checked, and
        // what the decompressor answers there is left open.
        HRESULT onWine;
    } filters[] = {
        {"Video Renderer", CLSID_VideoRenderer, S_OK},
        {"default video renderer", CLSID_VideoRendererDefault, S_OK},
        {"VMR-7", CLSID_VideoMixingRenderer, S_OK},
        {"VMR-9", CLSID_VideoMixingRenderer9, S_OK},
        {"AVI Decompressor", CLSID_AVIDec, VFW_E_TYPE_NOT_ACCEPTED},
    };
    for (const auto& c : filters) {
        const DirectConnection result = ConnectStraightTo(f, pin.Get(), c.clsid);
        ASSERT_EQ(result.created, S_OK) << c.name;
        RecordProperty(c.name, SUCCEEDED(result.connected) ? std::to_string(result.bits) + " bits"
                                                           : "refused " + std::to_string(result.connected));
        if (RunningOnWine()) {
            EXPECT_EQ(result.connected, c.onWine) << c.name;
        } else if (c.onWine == S_OK) {
            EXPECT_EQ(result.connected, S_OK) << c.name;
        }
    }
}

// {FA10746C-9B63-4B6C-BC49-FC300EA5F256}
const CLSID kEnhancedVideoRenderer = {0xFA10746C, 0x9B63, 0x4B6C, {0xBC, 0x49, 0xFC, 0x30, 0x0E, 0xA5, 0xF2, 0x56}};

// Run on its own in a process of its own by the test below.
TEST_F(Negotiation, DISABLED_ConnectsToTheEnhancedVideoRenderer) {
    Region(0, 0, 640, 480);
    const DirectConnection result = ConnectStraightTo(f, pin.Get(), kEnhancedVideoRenderer);
    ASSERT_EQ(result.created, S_OK);
    EXPECT_EQ(result.connected, S_OK);
    EXPECT_EQ(result.bits, 32);
}

// Wine's EVR takes the 32-bit type and then crashes the process (a null
// read under its video processor), so the connection is made in a child.
TEST(EnhancedVideoRenderer, ConnectsInAChildProcess) {
    wchar_t self[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    // The path is quoted because it may contain spaces. The filter must match the disabled test's
    // full name: a filter that selects nothing lets the child end with 0, which would pass for a
    // success.
    const std::wstring command = std::wstring(L"\"") + self +
                                 L"\" --gtest_also_run_disabled_tests"
                                 L" --gtest_filter=Negotiation.DISABLED_ConnectsToTheEnhancedVideoRenderer";
    const std::optional<DWORD> code = RunProgram(command, 60000);
    // An empty result means there is no exit code at all, which is different from a child that
    // ended with an error.
    ASSERT_TRUE(code.has_value()) << "the child did not run or end";
    RecordProperty("EnhancedVideoRendererChild", std::to_string(*code));
    if (RunningOnWine()) {
        // A process ended by an unhandled exception has the exception's code as its exit code.
        EXPECT_EQ(*code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION))
            << "Wine's EVR no longer crashes on the 32-bit type: drop this branch";
    } else {
        // Zero stands for a child whose own checks passed, the 32-bit depth among them.
        EXPECT_EQ(*code, 0u);
    }
}

}  // namespace
