// The output pin's own interfaces, its formats and its frame copy, without a graph.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "stream/output_format.h"

#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/memory_sample.h"
#include "tests/support/module_helpers.h"
#include "tests/support/stream_config.h"

namespace {

using namespace testing_support;
using Microsoft::WRL::ComPtr;

// Calls the output pin directly, as a host and a downstream filter would, and checks its answers.
// The fixture makes a filter, finds its output pin and takes the stream configuration and property
// set interfaces from it. The format tests compare several views of one state: what config
// returns, what the pin offers and accepts, and what the filter's own getters report. A setting
// made through f.video must show in the formats, and a format set through config must show in the
// settings. The frame tests mostly give the pin a type with Connect24 first, then pass
// MemorySample objects to FillBuffer.
class PinInterfaces : public ::testing::Test {
protected:
    void SetUp() override {
        // The pin is checked before the two queries go through it. A failed ASSERT in SetUp also
        // keeps the test body from running, so the tests use pin, config and properties without
        // checking them again.
        pin = FindPin(f.filter.Get(), PINDIR_OUTPUT);
        ASSERT_TRUE(pin);
        ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf())), S_OK);
        ASSERT_EQ(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(properties.GetAddressOf())),
                  S_OK);
    }
    // Declared before the interface pointers so that it is destroyed after them: members go in
    // reverse order, and the pin's references are released while the filter's holder still exists.
    LocalFilter f;
    ComPtr<IPin> pin;
    ComPtr<IAMStreamConfig> config;
    ComPtr<IKsPropertySet> properties;
};

const VIDEOINFOHEADER& Info(const AM_MEDIA_TYPE& type) { return VideoHeader(type); }

// The position of each type is checked, not just its presence. RGB24 stands at positions 0 and 1,
// so the nine offers carry eight distinct subtypes, the number the capability test below counts
// on.
TEST_F(PinInterfaces, OffersTheRgbTypesThenTheYuvOnes) {
    const std::vector<dshow::CMediaType> offers = Offers(pin.Get());
    const GUID expected[] = {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555,
                             MEDIASUBTYPE_RGB8,  MEDIASUBTYPE_RGB32, MEDIASUBTYPE_YUY2,   MEDIASUBTYPE_NV12,
                             lumaren::MEDIASUBTYPE_I420};
    // The loop indexes expected by the offer's position, so a longer list has to stop the test
    // here before it reads past the array.
    ASSERT_EQ(offers.size(), std::size(expected));
    for (size_t i = 0; i < offers.size(); ++i) {
        EXPECT_EQ(offers[i].subtype, expected[i]) << i;
        EXPECT_EQ(Info(offers[i]).bmiHeader.biWidth, 640) << i;
        EXPECT_EQ(Info(offers[i]).AvgTimePerFrame, 417101) << i;
        EXPECT_EQ(pin->QueryAccept(&offers[i]), S_OK) << i;
    }
}

TEST_F(PinInterfaces, ReportsACapturePin) {
    GUID category{};
    DWORD returned = 0;
    // With no buffer and a size of 0 the call just reports the room needed: 16 bytes, the size of
    // a GUID. A buffer of 8 bytes is too small and fails. The byte count pointer may be null as
    // long as there is a buffer; with both pointers null there is nowhere to put an answer.
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, 16u) << "a size query";
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 8, &returned),
              E_UNEXPECTED);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16, &returned), S_OK);
    EXPECT_EQ(category, PIN_CATEGORY_CAPTURE);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16, nullptr), S_OK);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 16, nullptr),
              E_POINTER);
    // An unknown property in a known set and an unknown set give different errors.
    // PIN_CATEGORY_CAPTURE serves below as a GUID that is not a property set.
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, 1, nullptr, 0, &category, 16, &returned), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(properties->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &category, 16, &returned),
              E_PROP_SET_UNSUPPORTED);
    // The flags name reading alone, and Set agrees with them by returning E_NOTIMPL.
    DWORD support = 0;
    EXPECT_EQ(properties->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(properties->QuerySupported(AMPROPSETID_Pin, 1, &support), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(properties->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16), E_NOTIMPL);
}

TEST_F(PinInterfaces, StreamCapsListEverySubtypeAtEverySize) {
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 8 * 11) << "eight subtypes at 640 x 480 and the ten other common sizes (the screen's is one)";
    EXPECT_EQ(size, 128);
    // A GUID has no operator<, so the set orders them by their bytes. The order itself means
    // nothing; the set is there to count distinct subtypes and look them up.
    std::set<GUID, bool (*)(const GUID&, const GUID&)> subtypes(
        [](const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) < 0; });
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        // The caller owns the type it gets, so each pass ends with DeleteMediaType. The call is
        // asserted because type may still be null after a failure, and the next line reads through
        // it.
        ASSERT_EQ(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)), S_OK) << i;
        subtypes.insert(type->subtype);
        const BITMAPINFOHEADER& header = Info(*type).bmiHeader;
        EXPECT_EQ(caps.InputSize.cx, header.biWidth) << i;
        EXPECT_EQ(Info(*type).AvgTimePerFrame, 417101) << i << ": at the current rate";
        EXPECT_EQ(type->lSampleSize, header.biSizeImage) << i;
        EXPECT_LE(caps.MinOutputSize.cx, header.biWidth) << i;
        EXPECT_GE(caps.MaxOutputSize.cy, header.biHeight) << i;
        // In units of 100 ns, about 120 frames per second. The limit is the same for each size and
        // subtype.
        EXPECT_EQ(caps.MinFrameInterval, 83333) << i;
        // What the pin accepts at its current size, it lists there too.
        if (header.biWidth == 640 && header.biHeight == 480) {
            EXPECT_EQ(pin->QueryAccept(type), S_OK) << i;
        }
        dshow::DeleteMediaType(type);
    }
    EXPECT_EQ(subtypes.size(), 8u);
    for (const dshow::CMediaType& offer : Offers(pin.Get()))
        EXPECT_EQ(subtypes.count(offer.subtype), 1u) << "every offered subtype has entries";

    AM_MEDIA_TYPE* first = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps{};
    ASSERT_EQ(config->GetStreamCaps(0, &first, reinterpret_cast<BYTE*>(&caps)), S_OK);
    EXPECT_EQ(first->subtype, MEDIASUBTYPE_RGB24) << "the first offer, at the current size";
    EXPECT_EQ(Info(*first).bmiHeader.biWidth, 640);
    // The bit rate at the slowest rate, one frame in five seconds: 640 * 480 * 24 = 7372800 bits a
    // frame, and a fifth of that is 1474560.
    EXPECT_EQ(caps.MinBitsPerSecond, 1474560);
    dshow::DeleteMediaType(first);

    // Starts as a pointer that is neither null nor valid, so the null found after the call can
    // only have been written by GetStreamCaps. One index past the end is S_FALSE, the end of the
    // list, while a negative index is an error.
    AM_MEDIA_TYPE* past = reinterpret_cast<AM_MEDIA_TYPE*>(1);
    EXPECT_EQ(config->GetStreamCaps(count, &past, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
    EXPECT_EQ(past, nullptr);
    EXPECT_EQ(config->GetStreamCaps(-1, &past, reinterpret_cast<BYTE*>(&caps)), E_INVALIDARG);
    EXPECT_EQ(config->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&caps)), E_POINTER);
    EXPECT_EQ(config->GetStreamCaps(0, &past, nullptr), E_POINTER);
    EXPECT_EQ(config->GetNumberOfCapabilities(nullptr, &size), E_POINTER);

    // 1366 x 768 is not a common size, so each subtype gets 12 entries instead of 11. Entries 0 to
    // 11 are RGB24's, which makes entry 12 the first one of RGB565.
    ASSERT_EQ(f.video->SetOutputWidth(1366), S_OK);
    ASSERT_EQ(f.video->SetOutputHeight(768), S_OK);
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 8 * 12) << "a new current size joins the list (even, so for YUV too)";
    ASSERT_EQ(config->GetStreamCaps(12, &first, reinterpret_cast<BYTE*>(&caps)), S_OK);
    EXPECT_EQ(first->subtype, MEDIASUBTYPE_RGB565);
    EXPECT_EQ(Info(*first).bmiHeader.biWidth, 1366) << "each subtype's list starts at the current size";
    dshow::DeleteMediaType(first);
}

TEST_F(PinInterfaces, CurrentTypeFollowsTheSettings) {
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32) << "the screen's depth under the test display";
    EXPECT_EQ(info->bmiHeader.biBitCount, 32);
    EXPECT_EQ(info->dwBitRate, static_cast<DWORD>(float(640 * 480 * 24) * 23.976f));
    dshow::DeleteMediaType(type);

    // 25 frames per second gives 10000000 / 25 = 400000. The odd width shows that 32-bit rows need
    // no padding: 641 * 4 = 2564 is already a multiple of four, and 2564 * 480 = 1230720 bytes.
    ASSERT_EQ(f.video->SetFPS(25.0f), S_OK);
    ASSERT_EQ(f.video->SetOutputWidth(641), S_OK);
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(info->bmiHeader.biWidth, 641);
    EXPECT_EQ(info->AvgTimePerFrame, 400000);
    EXPECT_EQ(info->bmiHeader.biSizeImage, 641u * 4 * 480);
    EXPECT_EQ(type->lSampleSize, 641u * 4 * 480);
    dshow::DeleteMediaType(type);
}

TEST_F(PinInterfaces, SetFormatBecomesTheOutputAndTheOnlyOffer) {
    // The stored settings are removed first so that the KeyExists check further down can show that
    // SetFormat wrote none.
    DeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
    ASSERT_EQ(config->SetFormat(&wanted), S_OK);

    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(Info(*type).bmiHeader.biWidth, 1280);
    EXPECT_EQ(Info(*type).bmiHeader.biHeight, 720);
    EXPECT_EQ(Info(*type).bmiHeader.biBitCount, 32);
    EXPECT_EQ(Info(*type).bmiHeader.biSizeImage, 1280u * 720 * 4) << "sizes made right";
    EXPECT_EQ(type->lSampleSize, 1280u * 720 * 4);
    EXPECT_EQ(Info(*type).AvgTimePerFrame, 333333);
    dshow::DeleteMediaType(type);

    const std::vector<dshow::CMediaType> offers = Offers(pin.Get());
    ASSERT_EQ(offers.size(), 1u) << "a host's format is offered alone";
    EXPECT_EQ(offers[0].subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(Info(offers[0]).bmiHeader.biWidth, 1280);
    EXPECT_EQ(Info(offers[0]).AvgTimePerFrame, 333333);
    EXPECT_EQ(pin->QueryAccept(&offers[0]), S_OK);
    // Same size and period as the held format, but offer position 0 is RGB24, so the subtype is
    // the one thing that can cause the refusal.
    dshow::CMediaType other;
    lumaren::BuildOfferedMediaType(0, 1280, 720, 333333, &other);
    EXPECT_EQ(pin->QueryAccept(&other), S_FALSE) << "and the others refused";

    LONG width = 0, height = 0;
    float fps = 0;
    f.video->GetOutputWidth(&width);
    f.video->GetOutputHeight(&height);
    f.video->GetFPS(&fps);
    EXPECT_EQ(width, 1280) << "the filter's live size, as the setters would set it";
    EXPECT_EQ(height, 720);
    // 10000000 / 333333 is slightly more than 30, yet the getter has to return exactly 30. The
    // frame duration keeps the host's own 333333.
    EXPECT_EQ(fps, 30.0f);
    EXPECT_EQ(f.Pin().Applied().frameDuration, 333333);
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettingsKey)) << "nothing stored";

    // A later setting keeps the host's subtype at the new value.
    ASSERT_EQ(f.video->SetOutputWidth(800), S_OK);
    const std::vector<dshow::CMediaType> after = Offers(pin.Get());
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(Info(after[0]).bmiHeader.biWidth, 800);

    // Back to the filter's own choice: the rate the host set goes back; the
    // size, changed since, stays.
    ASSERT_EQ(config->SetFormat(nullptr), S_OK);
    EXPECT_EQ(Offers(pin.Get()).size(), 9u);
    f.video->GetOutputWidth(&width);
    f.video->GetFPS(&fps);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(fps, 23.976f);
    EXPECT_EQ(f.Pin().Applied().frameDuration, 417101);
    EXPECT_EQ(config->SetFormat(nullptr), S_OK) << "nothing held: nothing to do";
    EXPECT_EQ(config->GetFormat(nullptr), E_POINTER);
}

TEST_F(PinInterfaces, SetFormatNullRestoresWhatTheHostReplaced) {
    // These two values must come back at the end. Two formats are set in a row: if the second call
    // saved the state again, it would keep matching switched off and 30 frames per second, and the
    // null format would restore those instead of 15.
    ASSERT_EQ(f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE), S_OK);
    ASSERT_EQ(f.video->SetFPS(15.0f), S_OK);
    dshow::CMediaType first = HostType(config.Get(), MEDIASUBTYPE_RGB24, 1280, 720, 333333);
    dshow::CMediaType second = HostType(config.Get(), MEDIASUBTYPE_RGB565, 640, 360, 166666);
    ASSERT_EQ(config->SetFormat(&first), S_OK);
    VARIANT_BOOL match = VARIANT_TRUE;
    f.video->GetMatchOutputSizeToSourceSize(&match);
    EXPECT_EQ(match, VARIANT_FALSE) << "the host's size, not the source's";
    ASSERT_EQ(config->SetFormat(&second), S_OK);
    float fps = 0;
    f.video->GetFPS(&fps);
    EXPECT_EQ(fps, 60.0f);
    EXPECT_EQ(f.Pin().Applied().outputWidth, 640);
    ASSERT_EQ(config->SetFormat(nullptr), S_OK);
    f.video->GetMatchOutputSizeToSourceSize(&match);
    f.video->GetFPS(&fps);
    EXPECT_EQ(match, VARIANT_TRUE) << "the filter's own choice from before the first format";
    EXPECT_EQ(fps, 15.0f);
    // With matching on again the output width follows the capture width, and the 640 of the second
    // format is gone.
    EXPECT_EQ(f.Pin().Applied().outputWidth, f.Pin().Applied().geometry.CaptureWidth);
}

TEST_F(PinInterfaces, SetFormatWithTheRateLeftOpenKeepsTheRate) {
    ASSERT_EQ(f.video->SetFPS(25.0f), S_OK);
    // A period of 0 leaves the rate to the filter. The subtype and size are still taken, and the
    // duration stays that of 25 frames per second.
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB555, 320, 240, 0);
    ASSERT_EQ(config->SetFormat(&wanted), S_OK);
    EXPECT_EQ(f.Pin().Applied().frameDuration, 400000);
    float fps = 0;
    f.video->GetFPS(&fps);
    EXPECT_EQ(fps, 25.0f);
}

TEST_F(PinInterfaces, RefusedFormatsChangeNothing) {
    using Change = void (*)(dshow::CMediaType&);
    // Each row spoils one thing in a type that is otherwise acceptable. The numeric rows go one
    // step past the limits of 16384 pixels and periods of 83333 and 50000000. A block that is too
    // short or absent has an error code of its own.
    const struct {
        const char* name;
        Change change;
        HRESULT result;
    } cases[] = {
        {"a width past the largest",
         [](dshow::CMediaType& t) { reinterpret_cast<VIDEOINFOHEADER*>(t.pbFormat)->bmiHeader.biWidth = 16385; },
         VFW_E_INVALIDMEDIATYPE},
        {"a rate past the highest",
         [](dshow::CMediaType& t) { reinterpret_cast<VIDEOINFOHEADER*>(t.pbFormat)->AvgTimePerFrame = 83332; },
         VFW_E_INVALIDMEDIATYPE},
        {"a rate below the lowest",
         [](dshow::CMediaType& t) { reinterpret_cast<VIDEOINFOHEADER*>(t.pbFormat)->AvgTimePerFrame = 50000001; },
         VFW_E_INVALIDMEDIATYPE},
        {"not video", [](dshow::CMediaType& t) { t.majortype = MEDIATYPE_Audio; }, VFW_E_INVALIDMEDIATYPE},
        {"a short format block", [](dshow::CMediaType& t) { t.cbFormat = 40; }, E_INVALIDARG},
        {"no format block", [](dshow::CMediaType& t) { t.ResetFormatBuffer(); }, E_POINTER},
    };
    dshow::CMediaType held = HostType(config.Get(), MEDIASUBTYPE_RGB24, 800, 600, 400000);
    // The cases run twice because a refusal has to leave two different states alone: first the
    // filter's own choice with its full list of offers, then a held host format that is offered
    // alone. The held format is set once and must outlast the refusals of the second pass.
    for (const bool holding : {false, true}) {
        if (holding) {
            ASSERT_EQ(config->SetFormat(&held), S_OK);
        }
        for (const auto& c : cases) {
            AM_MEDIA_TYPE* before = nullptr;
            // The state is read anew for each case, so a change is reported under the case that
            // caused it and not under those that follow.
            ASSERT_EQ(config->GetFormat(&before), S_OK);
            const lumaren::FilterSettings settings = f.object->SettingsForTesting();
            const size_t offers = Offers(pin.Get()).size();
            dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB32, 1280, 720, 333333);
            c.change(wanted);
            EXPECT_EQ(config->SetFormat(&wanted), c.result) << c.name;
            AM_MEDIA_TYPE* after = nullptr;
            ASSERT_EQ(config->GetFormat(&after), S_OK);
            EXPECT_TRUE(dshow::MediaTypesEqual(*before, *after)) << c.name;
            EXPECT_EQ(f.object->SettingsForTesting().OutputWidth, settings.OutputWidth) << c.name;
            EXPECT_EQ(f.object->SettingsForTesting().FPS, settings.FPS) << c.name;
            EXPECT_EQ(Offers(pin.Get()).size(), offers) << c.name;
            dshow::DeleteMediaType(before);
            dshow::DeleteMediaType(after);
            // Undoes the shortened cbFormat before wanted is destroyed, so that size and pointer
            // agree again. The case without a block has a null pbFormat and keeps a size of 0.
            wanted.cbFormat = wanted.pbFormat ? sizeof(VIDEOINFO) : 0;
        }
    }
}

// A connected 24-bit 640 x 480 format without a graph.
void Connect24(lumaren::CVirtualCameraPin& pin) {
    // Offer position 0 is RGB24. A row is 640 * 3 = 1920 bytes, already a multiple of four, so a
    // frame is 1920 * 480 = 921600 bytes, the size the tests below use.
    dshow::CMediaType type;
    lumaren::BuildOfferedMediaType(0, 640, 480, 400000, &type);
    ASSERT_EQ(pin.SetMediaType(&type), S_OK);
}

TEST_F(PinInterfaces, FrameCopyNeverPassesTheSampleOrTheBitmap) {
    f.video->SetCaptureMouseCursor(VARIANT_FALSE);
    Connect24(f.Pin());
    MemorySample shorter(1000);
    ASSERT_EQ(f.Pin().FillBuffer(&shorter), S_OK);
    EXPECT_TRUE(shorter.GuardIntact()) << "a short buffer gets no more than its size";

    // The 5000 bytes beyond the frame hold the filler 0xAB. A copy that went by the sample's size
    // instead of the bitmap's would read past the bitmap and overwrite them.
    MemorySample longer(921600 + 5000, 0, 0xAB);
    ASSERT_EQ(f.Pin().FillBuffer(&longer), S_OK);
    for (size_t i = 921600; i < longer.Memory().size(); ++i)
        ASSERT_EQ(longer.Memory()[i], 0xAB) << "no more than the bitmap holds, at " << i;
    EXPECT_EQ(longer.GetActualDataLength(), 921600) << "the data length is the frame's";
    EXPECT_TRUE(longer.SyncPoint());
    // Connect24 asked for a period of 400000, but the sample's times span the filter's own period.
    EXPECT_EQ(longer.Stop() - longer.Start(), 417101);

    EXPECT_EQ(f.Pin().FillBuffer(nullptr), E_POINTER);
}

TEST_F(PinInterfaces, FramesWithoutAConnectionOrWithBadFormatsStaySafe) {
    // This part has to come before the SetMediaType call below, while the pin has been given no
    // type.
    MemorySample unconnected(921600);
    EXPECT_EQ(f.Pin().FillBuffer(&unconnected), S_OK) << "no bitmap yet: nothing copied";
    EXPECT_TRUE(unconnected.GuardIntact());

    dshow::CMediaType odd;
    lumaren::BuildOfferedMediaType(0, 640, 480, 400000, &odd);
    // The rest of the type is what Connect24 uses, so the depth alone causes the refusal. A frame
    // asked for after it must still succeed and stay inside the sample.
    reinterpret_cast<VIDEOINFOHEADER*>(odd.pbFormat)->bmiHeader.biBitCount = 48;
    EXPECT_EQ(f.Pin().SetMediaType(&odd), E_INVALIDARG);
    MemorySample sample(921600);
    EXPECT_EQ(f.Pin().FillBuffer(&sample), S_OK);
    EXPECT_TRUE(sample.GuardIntact());
}

TEST_F(PinInterfaces, DegenerateCaptureSizesDoNotCrash) {
    Connect24(f.Pin());
    f.area->SetCaptureAreaSource(lumaren::Region);
    // Connect24 runs again in each pass so that SetMediaType meets the new capture size too, not
    // just FillBuffer. The sample can stay at 921600 bytes because the type is 640 x 480 whatever
    // the capture size.
    for (const LONG size : {0L, -5L, 1L, 100000L}) {
        f.area->SetCaptureRectWidth(size);
        f.area->SetCaptureRectHeight(size);
        Connect24(f.Pin());
        MemorySample sample(921600);
        EXPECT_EQ(f.Pin().FillBuffer(&sample), S_OK) << size;
        EXPECT_TRUE(sample.GuardIntact()) << size;
    }
    // The height is still 100000 from the last pass; the width alone drops to 0. The type set in
    // that pass stays in use.
    f.area->SetCaptureAreaSource(lumaren::AroundMouse);
    f.area->SetCaptureRectWidth(0);
    MemorySample sample(921600);
    EXPECT_EQ(f.Pin().FillBuffer(&sample), S_OK);
}

TEST_F(PinInterfaces, DecideBufferSizeAsksForFrameSizedBuffers) {
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                               reinterpret_cast<void**>(allocator.GetAddressOf())),
              S_OK);
    Connect24(f.Pin());
    // The zeroed count and size stand for a downstream filter that asks for nothing, so the two
    // buffers of one frame each come from the pin.
    ALLOCATOR_PROPERTIES request{};
    request.cbAlign = 1;
    ASSERT_EQ(f.Pin().DecideBufferSize(allocator.Get(), &request), S_OK);
    ALLOCATOR_PROPERTIES actual{};
    allocator->GetProperties(&actual);
    EXPECT_EQ(actual.cBuffers, 2) << "two, so that a filter copying into the same allocator can";
    EXPECT_EQ(actual.cbBuffer, 921600);
    request.cBuffers = 5;
    // An allocator refuses new properties while its buffers are committed, so it is decommitted
    // before the second request.
    allocator->Decommit();
    ASSERT_EQ(f.Pin().DecideBufferSize(allocator.Get(), &request), S_OK);
    allocator->GetProperties(&actual);
    EXPECT_EQ(actual.cBuffers, 5) << "what downstream asks for, when it asks for more";
    EXPECT_EQ(f.Pin().DecideBufferSize(nullptr, &request), E_POINTER);
}

}  // namespace
