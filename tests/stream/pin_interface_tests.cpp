// The output pin's own interfaces, its formats and its frame copy, without a graph.
#include <gtest/gtest.h>

#include "stream/output_format.h"

#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/memory_sample.h"

namespace {

using namespace testing_support;
using Microsoft::WRL::ComPtr;

class PinInterfaces : public ::testing::Test {
protected:
    void SetUp() override {
        pin = FindPin(f.filter.Get(), PINDIR_OUTPUT);
        ASSERT_TRUE(pin);
        ASSERT_EQ(pin->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf())), S_OK);
        ASSERT_EQ(pin->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(properties.GetAddressOf())),
                  S_OK);
    }
    LocalFilter f;
    ComPtr<IPin> pin;
    ComPtr<IAMStreamConfig> config;
    ComPtr<IKsPropertySet> properties;
};

TEST_F(PinInterfaces, OffersTheRgbTypesThenTheYuvOnes) {
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(&types), S_OK);
    AM_MEDIA_TYPE* list[12] = {};
    ULONG fetched = 0;
    EXPECT_EQ(types->Next(12, list, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 8u);
    const GUID expected[8] = {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555,
                              MEDIASUBTYPE_RGB8,  MEDIASUBTYPE_YUY2,  MEDIASUBTYPE_NV12,   lumaren::MEDIASUBTYPE_I420};
    for (ULONG i = 0; i < fetched && i < 8; ++i) {
        EXPECT_EQ(list[i]->subtype, expected[i]) << i;
        EXPECT_EQ(pin->QueryAccept(list[i]), S_OK) << i;
        dshow::DeleteMediaType(list[i]);
    }
}

TEST_F(PinInterfaces, ReportsACapturePin) {
    GUID category{};
    DWORD returned = 0;
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 0, &returned), S_OK);
    EXPECT_EQ(returned, 16u) << "a size query";
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 8, &returned),
              E_UNEXPECTED);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16, &returned), S_OK);
    EXPECT_EQ(category, PIN_CATEGORY_CAPTURE);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16, nullptr), S_OK);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, nullptr, 16, nullptr),
              E_POINTER);
    EXPECT_EQ(properties->Get(AMPROPSETID_Pin, 1, nullptr, 0, &category, 16, &returned), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(properties->Get(PIN_CATEGORY_CAPTURE, 0, nullptr, 0, &category, 16, &returned),
              E_PROP_SET_UNSUPPORTED);
    DWORD support = 0;
    EXPECT_EQ(properties->QuerySupported(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, &support), S_OK);
    EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
    EXPECT_EQ(properties->QuerySupported(AMPROPSETID_Pin, 1, &support), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(properties->Set(AMPROPSETID_Pin, AMPROPERTY_PIN_CATEGORY, nullptr, 0, &category, 16), E_NOTIMPL);
}

TEST_F(PinInterfaces, StreamCapsAreTheSameAtEveryIndex) {
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(size, 128);
    VIDEO_STREAM_CONFIG_CAPS first{}, seventh{};
    AM_MEDIA_TYPE* a = nullptr;
    AM_MEDIA_TYPE* b = nullptr;
    ASSERT_EQ(config->GetStreamCaps(0, &a, reinterpret_cast<BYTE*>(&first)), S_OK);
    ASSERT_EQ(config->GetStreamCaps(7, &b, reinterpret_cast<BYTE*>(&seventh)), S_OK);
    EXPECT_EQ(memcmp(&first, &seventh, sizeof(first)), 0);
    EXPECT_TRUE(dshow::MediaTypesEqual(*a, *b));
    EXPECT_EQ(first.MinBitsPerSecond, 1474560);
    EXPECT_EQ(first.MaxBitsPerSecond, 368640000);
    EXPECT_EQ(a->subtype, MEDIASUBTYPE_RGB32);
    EXPECT_EQ(a->cbFormat, sizeof(VIDEOINFOHEADER));
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(a->pbFormat);
    EXPECT_EQ(info->bmiHeader.biWidth, 640);
    EXPECT_EQ(info->bmiHeader.biHeight, 480);
    EXPECT_EQ(info->AvgTimePerFrame, 417101);
    dshow::DeleteMediaType(a);
    dshow::DeleteMediaType(b);
    EXPECT_EQ(config->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&first)), E_POINTER);
    EXPECT_EQ(config->GetStreamCaps(0, &a, nullptr), E_POINTER);
}

TEST_F(PinInterfaces, CurrentTypeFollowsTheSettings) {
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_RGB32) << "the screen's depth under the test display";
    EXPECT_EQ(info->bmiHeader.biBitCount, 32);
    EXPECT_EQ(info->dwBitRate, static_cast<DWORD>(float(640 * 480 * 24) * 23.976f));
    dshow::DeleteMediaType(type);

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

TEST_F(PinInterfaces, SetFormatWhileUnconnectedChangesOnlyTheFormat) {
    dshow::CMediaType small;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(small.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->bmiHeader.biWidth = 320;
    info->bmiHeader.biHeight = 240;
    small.majortype = MEDIATYPE_Video;
    small.subtype = MEDIASUBTYPE_RGB24;
    ASSERT_EQ(config->SetFormat(&small), S_OK);
    AM_MEDIA_TYPE* type = nullptr;
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth, 320);
    dshow::DeleteMediaType(type);
    LONG width = 0;
    f.video->GetOutputWidth(&width);
    EXPECT_EQ(width, 640) << "the settings stay";

    f.video->SetCaptionText(nullptr);
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    EXPECT_EQ(reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader.biWidth, 640)
        << "the next setting change rebuilds the type";
    dshow::DeleteMediaType(type);
    EXPECT_EQ(config->SetFormat(nullptr), E_POINTER);
    EXPECT_EQ(config->GetFormat(nullptr), E_POINTER);
}

// A connected 24-bit 640 x 480 format without a graph.
void Connect24(lumaren::CVirtualCameraPin& pin) {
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

    MemorySample longer(921600 + 5000, 0, 0xAB);
    ASSERT_EQ(f.Pin().FillBuffer(&longer), S_OK);
    for (size_t i = 921600; i < longer.Memory().size(); ++i)
        ASSERT_EQ(longer.Memory()[i], 0xAB) << "no more than the bitmap holds, at " << i;
    EXPECT_EQ(longer.GetActualDataLength(), 921600) << "the data length is the frame's";
    EXPECT_TRUE(longer.SyncPoint());
    EXPECT_EQ(longer.Stop() - longer.Start(), 417101);

    EXPECT_EQ(f.Pin().FillBuffer(nullptr), E_POINTER);
}

TEST_F(PinInterfaces, FramesWithoutAConnectionOrWithBadFormatsStaySafe) {
    MemorySample unconnected(921600);
    EXPECT_EQ(f.Pin().FillBuffer(&unconnected), S_OK) << "no bitmap yet: nothing copied";
    EXPECT_TRUE(unconnected.GuardIntact());

    dshow::CMediaType odd;
    lumaren::BuildOfferedMediaType(0, 640, 480, 400000, &odd);
    reinterpret_cast<VIDEOINFOHEADER*>(odd.pbFormat)->bmiHeader.biBitCount = 48;
    EXPECT_EQ(f.Pin().SetMediaType(&odd), E_INVALIDARG);
    MemorySample sample(921600);
    EXPECT_EQ(f.Pin().FillBuffer(&sample), S_OK);
    EXPECT_TRUE(sample.GuardIntact());
}

TEST_F(PinInterfaces, DegenerateCaptureSizesDoNotCrash) {
    Connect24(f.Pin());
    f.area->SetCaptureAreaSource(lumaren::Region);
    for (const LONG size : {0L, -5L, 1L, 100000L}) {
        f.area->SetCaptureRectWidth(size);
        f.area->SetCaptureRectHeight(size);
        Connect24(f.Pin());
        MemorySample sample(921600);
        EXPECT_EQ(f.Pin().FillBuffer(&sample), S_OK) << size;
        EXPECT_TRUE(sample.GuardIntact()) << size;
    }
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
    ALLOCATOR_PROPERTIES request{};
    request.cbAlign = 1;
    ASSERT_EQ(f.Pin().DecideBufferSize(allocator.Get(), &request), S_OK);
    ALLOCATOR_PROPERTIES actual{};
    allocator->GetProperties(&actual);
    EXPECT_EQ(actual.cBuffers, 2) << "two, so that a filter copying into the same allocator can";
    EXPECT_EQ(actual.cbBuffer, 921600);
    request.cBuffers = 5;
    allocator->Decommit();
    ASSERT_EQ(f.Pin().DecideBufferSize(allocator.Get(), &request), S_OK);
    allocator->GetProperties(&actual);
    EXPECT_EQ(actual.cBuffers, 5) << "what downstream asks for, when it asks for more";
    EXPECT_EQ(f.Pin().DecideBufferSize(nullptr, &request), E_POINTER);
}

}  // namespace
