/*
 * Checks who owns the memory and the reference behind a media type, and how types are classified
 * and compared. CountedUnknown makes reference changes visible as numbers, and VideoType builds
 * fully specified RGB24 types to copy, free and match. Copies must be deep, and freeing must leave
 * a type that can be destroyed afterwards.
 */
#include <gtest/gtest.h>

#include "directshow/media_type.h"

namespace {

using dshow::CMediaType;

// Counts references so copies can be checked for taking one.
class CountedUnknown : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Does not delete at zero: the object lives on the test's stack, and refs is read after the
    // last release.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;
};

CMediaType VideoType(LONG width, LONG height) {
    CMediaType type;
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    type.majortype = MEDIATYPE_Video;
    type.subtype = MEDIASUBTYPE_RGB24;
    type.formattype = FORMAT_VideoInfo;
    return type;
}

TEST(MediaType, CopyOwnsItsOwnFormatBlockAndReference) {
    CountedUnknown unknown;
    CMediaType source = VideoType(640, 480);
    source.pUnk = &unknown;
    // Assigning pUnk by hand takes no reference, so source's own is added here. The count goes
    // from 1 to 2, to 3 while the copy exists, and back to 2 when the copy is destroyed.
    unknown.AddRef();
    {
        CMediaType copy(source);
        ASSERT_NE(copy.pbFormat, source.pbFormat);
        EXPECT_EQ(copy.cbFormat, source.cbFormat);
        EXPECT_TRUE(dshow::MediaTypesEqual(copy, source));
        EXPECT_EQ(unknown.refs, 3u);
        // Changing the copy leaves the source alone.
        copy.VideoInfo()->bmiHeader.biWidth = 320;
        EXPECT_EQ(source.VideoInfo()->bmiHeader.biWidth, 640);
    }
    EXPECT_EQ(unknown.refs, 2u);
    dshow::FreeMediaType(source);
    EXPECT_EQ(unknown.refs, 1u);
    // The fields have to be cleared as well as freed, because source's destructor still runs at
    // the end of the test and would free the block twice.
    EXPECT_EQ(source.pbFormat, nullptr);
    EXPECT_EQ(source.cbFormat, 0u);
}

TEST(MediaType, CreateAndDeleteInTaskMemory) {
    CMediaType source = VideoType(32, 16);
    AM_MEDIA_TYPE* created = dshow::CreateMediaType(&source);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(dshow::MediaTypesEqual(*created, source));
    dshow::DeleteMediaType(created);
    // Null is accepted and ignored, so callers need no check of their own.
    dshow::DeleteMediaType(nullptr);
}

TEST(MediaType, CopyWithoutFormatBlock) {
    CMediaType source;
    source.majortype = MEDIATYPE_Video;
    CMediaType copy(source);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(copy.VideoInfo(), nullptr);
    EXPECT_EQ(dshow::CopyMediaType(nullptr, &source), E_POINTER);
}

TEST(MediaType, FormatBufferIsReusedOnlyAtTheSameSize) {
    CMediaType type;
    BYTE* first = type.AllocFormatBuffer(88);
    first[0] = 7;
    BYTE* again = type.AllocFormatBuffer(88);
    EXPECT_EQ(first, again);
    EXPECT_EQ(again[0], 0) << "a reused block is zeroed";
    // The old block may be gone after a change of size, so first and again must not be read from
    // here on.
    BYTE* bigger = type.AllocFormatBuffer(1128);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(type.cbFormat, 1128u);
}

struct SubtypeCase {
    WORD bits;
    DWORD compression;
    // Red, green and blue masks, which tell the 16-bit layouts apart under BI_BITFIELDS: green
    // 0x07E0 has six bits and gives RGB565, while 0x03E0 has five and gives RGB555.
    DWORD masks[3];
    GUID expected;
};

TEST(MediaType, BitmapSubtypeByDepthAndMasks) {
    const SubtypeCase cases[] = {
        {32, BI_RGB, {0, 0, 0}, MEDIASUBTYPE_RGB32},
        {24, BI_RGB, {0, 0, 0}, MEDIASUBTYPE_RGB24},
        {16, BI_RGB, {0, 0, 0}, MEDIASUBTYPE_RGB555},
        {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, MEDIASUBTYPE_RGB565},
        {16, BI_BITFIELDS, {0x7C00, 0x03E0, 0x001F}, MEDIASUBTYPE_RGB555},
        {8, BI_RGB, {0, 0, 0}, MEDIASUBTYPE_RGB8},
        {12, BI_RGB, {0, 0, 0}, GUID_NULL},
    };
    for (const SubtypeCase& c : cases) {
        BITMAPINFOHEADER header{};
        header.biSize = sizeof(header);
        header.biBitCount = c.bits;
        header.biCompression = c.compression;
        // A depth without a matching subtype, 12 bits here, yields GUID_NULL instead of a nearby
        // guess.
        EXPECT_EQ(dshow::GetBitmapSubtype(header, c.masks), c.expected) << "bits " << c.bits;
    }
}

TEST(MediaType, PartialMatching) {
    CMediaType full = VideoType(640, 480);
    // Only the major type is set. The fields left unset act as wildcards, so this matches the
    // RGB24 type, while rgb32 below names another subtype and does not.
    CMediaType anyVideo;
    anyVideo.majortype = MEDIATYPE_Video;
    CMediaType audio;
    audio.majortype = MEDIATYPE_Audio;
    CMediaType rgb32;
    rgb32.majortype = MEDIATYPE_Video;
    rgb32.subtype = MEDIASUBTYPE_RGB32;

    EXPECT_TRUE(dshow::IsPartiallySpecified(anyVideo));
    EXPECT_FALSE(dshow::IsPartiallySpecified(full));
    EXPECT_TRUE(dshow::MatchesPartial(full, anyVideo));
    EXPECT_FALSE(dshow::MatchesPartial(full, audio));
    EXPECT_FALSE(dshow::MatchesPartial(full, rgb32));
    EXPECT_TRUE(dshow::MatchesPartial(full, full));
}

}  // namespace
