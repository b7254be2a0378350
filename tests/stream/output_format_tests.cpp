// The numbers of the pin's formats, and the per-frame placement arithmetic.
#include <gtest/gtest.h>

#include "stream/frame_geometry.h"
#include "stream/output_format.h"

namespace {

using namespace lumaren;

// Rows are padded to whole 4-byte units: 641 pixels at 24 bits take 1923 bytes and so a stride of
// 1924, which over 480 rows makes 923520. A negative height counts by its magnitude.
TEST(OutputFormat, StridesAndFrameSizes) {
    const struct {
        int64_t width, height;
        int bits;
        int64_t stride;
        // Empty where no size can be given: 400000 bytes times 100000 rows is more than 32 bits
        // hold, and a width of 0 has no frame although its stride is a plain 0.
        std::optional<uint32_t> bytes;
    } cases[] = {
        {640, 480, 24, 1920, 921600},   {641, 480, 24, 1924, 923520}, {640, 480, 16, 1280, 614400},
        {640, 480, 8, 640, 307200},     {640, 480, 32, 2560, 1228800}, {1, 1, 24, 4, 4},
        {3, 2, 8, 4, 8},                {640, -480, 24, 1920, 921600},
        {100000, 100000, 32, 400000, std::nullopt}, {0, 480, 24, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DibStride(c.width, c.bits), c.stride) << c.width << "x" << c.height << "@" << c.bits;
        EXPECT_EQ(FrameBytes(c.width, c.height, c.bits), c.bytes) << c.width << "x" << c.height << "@" << c.bits;
    }
    EXPECT_TRUE(IsRepresentableFrame(1920, 1080));
    EXPECT_FALSE(IsRepresentableFrame(100000, 100000));
    EXPECT_FALSE(IsRepresentableFrame(-5, 480));
}

TEST(OutputFormat, FrameDurationFromTheRate) {
    // Durations count in REFERENCE_TIME units of 100 ns: 10000000 / 25 = 400000. At 30 the
    // fraction is dropped, leaving 333333.
    EXPECT_EQ(FrameDuration(25.0f), 400000);
    // 417101 is 10000000 / 23.975; dividing by 23.976 itself would give 417083, so this number
    // can't be recomputed by the plain quotient.
    EXPECT_EQ(FrameDuration(23.976f), 417101);
    EXPECT_EQ(FrameDuration(30.0f), 333333);
    EXPECT_EQ(FrameDuration(0.0f), FrameDuration(23.976f)) << "an unusable rate paces as the default";
}

TEST(OutputFormat, BitRates) {
    // Counted at 24 bits per pixel: 640 * 480 * 24 * 25 = 184320000.
    EXPECT_EQ(CurrentBitRate(640, 480, 25.0f), 184320000u);
    EXPECT_EQ(CurrentBitRate(30000, 30000, 1000.0f), 0xFFFFFFFFu) << "saturated, not wrapped";
}

TEST(OutputFormat, FrameRateOfAPeriod) {
    const struct {
        REFERENCE_TIME period;
        float fps;
    } cases[] = {
        {333333, 30.0f}, {166666, 60.0f}, {166667, 60.0f}, {417083, 23.976f}, {83333, 120.0f},
        {50000000, 0.2f}, {400000, 25.0f}, {0, 0.0f}, {-5, 0.0f},
    };
    // The floats are compared exactly, so the quotient has to be rounded: 10000000 / 166666 is
    // about 60.0002 and 10000000 / 166667 about 59.9999, yet both must come out as 60. Periods of
    // 0 or less give a rate of 0.
    for (const auto& c : cases) EXPECT_EQ(FrameRateOfPeriod(c.period), c.fps) << c.period;
    // Holds for 30, but not for every rate: 417083 becomes 23.976 above, and that rate paces at
    // 417101.
    EXPECT_EQ(FrameDuration(FrameRateOfPeriod(333333)), 333333) << "a whole rate comes back to the unit";
}

TEST(OutputFormat, OfferedTypesByPosition) {
    const struct {
        int position;
        GUID subtype;
        WORD bits;
        DWORD compression;
        LONG sampleSize;
    } cases[] = {
        {0, MEDIASUBTYPE_RGB24, 24, BI_RGB, 921600},       {1, MEDIASUBTYPE_RGB24, 24, BI_RGB, 921600},
        {2, MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, 614400}, {3, MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, 614400},
        {4, MEDIASUBTYPE_RGB8, 8, BI_RGB, 307200},        {5, MEDIASUBTYPE_RGB32, 32, BI_RGB, 1228800},
    };
    for (const auto& c : cases) {
        dshow::CMediaType type;
        ASSERT_EQ(BuildOfferedMediaType(c.position, 640, 480, 400000, &type), S_OK);
        EXPECT_EQ(type.majortype, MEDIATYPE_Video);
        EXPECT_EQ(type.subtype, c.subtype) << c.position;
        EXPECT_EQ(type.formattype, FORMAT_VideoInfo);
        EXPECT_EQ(type.cbFormat, sizeof(VIDEOINFO));
        EXPECT_TRUE(type.bFixedSizeSamples);
        EXPECT_EQ(type.lSampleSize, static_cast<ULONG>(c.sampleSize));
        const auto* info = reinterpret_cast<const VIDEOINFO*>(type.pbFormat);
        EXPECT_EQ(info->bmiHeader.biBitCount, c.bits);
        EXPECT_EQ(info->bmiHeader.biCompression, c.compression);
        EXPECT_EQ(info->bmiHeader.biSizeImage, static_cast<DWORD>(c.sampleSize));
        EXPECT_EQ(info->bmiHeader.biHeight, 480) << "bottom-up";
        EXPECT_EQ(info->AvgTimePerFrame, 400000);
        EXPECT_EQ(info->dwBitRate, 0u);
        // The two 16-bit formats share depth and compression, so only the colour masks after the
        // header tell 565 from 555. Deriving the subtype back from the block proves that the masks
        // were written.
        EXPECT_EQ(dshow::GetBitmapSubtype(info->bmiHeader, info->dwBitMasks), c.subtype);
    }
    dshow::CMediaType zero, one;
    BuildOfferedMediaType(0, 640, 480, 400000, &zero);
    BuildOfferedMediaType(1, 640, 480, 400000, &one);
    EXPECT_TRUE(dshow::MediaTypesEqual(zero, one));
    dshow::CMediaType beyond;
    // The end of the list is a success code, so a caller that enumerates with SUCCEEDED alone
    // would run past it. A negative position is an error instead.
    EXPECT_EQ(BuildOfferedMediaType(6, 640, 480, 400000, &beyond), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(BuildOfferedMediaType(-1, 640, 480, 400000, &beyond), E_INVALIDARG);
    EXPECT_EQ(BuildOfferedMediaType(0, 640, 480, 400000, nullptr), E_POINTER);
}

TEST(OutputFormat, CheckedTypes) {
    // Each case below starts from an acceptable type and spoils one property, so a refusal can
    // only come from that property.
    auto offered = [](int position) {
        dshow::CMediaType type;
        BuildOfferedMediaType(position, 640, 480, 400000, &type);
        return type;
    };
    EXPECT_EQ(CheckOutputMediaType(offered(0), 640, 480), S_OK);
    EXPECT_EQ(CheckOutputMediaType(offered(4), 640, 480), S_OK);

    dshow::CMediaType topDown = offered(0);
    // Only the sign changes; the frame keeps its size in bytes, so a check by size alone would let
    // this through.
    reinterpret_cast<VIDEOINFOHEADER*>(topDown.pbFormat)->bmiHeader.biHeight = -480;
    EXPECT_EQ(CheckOutputMediaType(topDown, 640, 480), E_INVALIDARG);

    // Consistent in itself and offered for another size: the type has to match the size the check
    // is given.
    dshow::CMediaType small;
    BuildOfferedMediaType(0, 320, 240, 400000, &small);
    EXPECT_EQ(CheckOutputMediaType(small, 640, 480), E_INVALIDARG);

    dshow::CMediaType variable = offered(0);
    variable.bFixedSizeSamples = FALSE;
    EXPECT_EQ(CheckOutputMediaType(variable, 640, 480), E_INVALIDARG);

    dshow::CMediaType yuv = offered(0);
    yuv.subtype = MEDIASUBTYPE_YUY2;
    EXPECT_EQ(CheckOutputMediaType(yuv, 640, 480), E_INVALIDARG);

    dshow::CMediaType audio = offered(0);
    audio.majortype = MEDIATYPE_Audio;
    EXPECT_EQ(CheckOutputMediaType(audio, 640, 480), E_INVALIDARG);

    dshow::CMediaType noFormat = offered(0);
    // The format type still names a VIDEOINFO while the block is gone, so the check must look at
    // the block before reading a header from it.
    noFormat.ResetFormatBuffer();
    EXPECT_EQ(CheckOutputMediaType(noFormat, 640, 480), E_INVALIDARG);

    dshow::CMediaType rgb32 = offered(0);
    // The header still says 24 bits under an RGB32 subtype, and the type is accepted all the same.
    rgb32.subtype = MEDIASUBTYPE_RGB32;
    rgb32.formattype = GUID_NULL;
    EXPECT_EQ(CheckOutputMediaType(rgb32, 640, 480), S_OK) << "format type and depth are not examined";
}

TEST(OutputFormat, SampleBytesForHeadersThatLeaveTheSizeOpen) {
    BITMAPINFOHEADER header{};
    header.biWidth = 641;
    header.biHeight = 480;
    header.biBitCount = 24;
    // With biSizeImage at 0 the size comes from the padded stride; once it is set, as below, it is
    // taken as it stands, even where it disagrees with the dimensions.
    EXPECT_EQ(SampleBytes(header), 1924u * 480u);
    header.biSizeImage = 12345;
    EXPECT_EQ(SampleBytes(header), 12345u);
}

TEST(FrameGeometry, AroundMouseStaysOnTheScreen) {
    const ScreenArea screen{0, 0, 1920, 1080};
    const struct {
        POINT cursor;
        POINT origin;
    } cases[] = {
        {{5, 5}, {0, 0}},        {{1915, 1075}, {1600, 840}}, {{960, 540}, {800, 420}},
        {{-50, 2000}, {0, 840}}, {{160, 120}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The region is centred on the cursor, then pushed back inside the screen: for x = 1915,
        // 1915 - 160 = 1755 is cut to 1920 - 320 = 1600.
        const POINT origin = FollowMouseOrigin(c.cursor, 320, 240, screen);
        EXPECT_EQ(origin.x, c.origin.x) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(origin.y, c.origin.y) << c.cursor.x << "," << c.cursor.y;
    }
    // The lower bound is the area's own left edge, not 0: -1900 - 160 = -2060 is raised to -1920.
    const POINT left = FollowMouseOrigin({-1900, 10}, 320, 240, {-1920, 0, 3840, 1080});
    EXPECT_EQ(left.x, -1920) << "a monitor left of the primary";
}

TEST(FrameGeometry, ScalingKeepsTheAspect) {
    // The height limits here: 800 * 360 / 600 = 480 wide, with (640 - 480) / 2 = 80 left free on
    // each side.
    EXPECT_EQ(FitKeepingAspect(800, 600, 640, 360), (StretchTarget{80, 0, 480, 360}));
    EXPECT_EQ(FitKeepingAspect(320, 240, 640, 480), (StretchTarget{0, 0, 640, 480}));
    EXPECT_EQ(FitKeepingAspect(1920, 1080, 640, 480), (StretchTarget{0, 60, 640, 360}));
    // An empty source yields an empty target, as its aspect would need a division by zero.
    EXPECT_EQ(FitKeepingAspect(0, 480, 640, 480), (StretchTarget{0, 0, 0, 0}));
}

TEST(FrameGeometry, UnscaledPicturesAreCentred) {
    const POINT shrunk = CenteredOffset(640, 480, 500, 400);
    EXPECT_EQ(shrunk.x, 70);
    EXPECT_EQ(shrunk.y, 40);
    const POINT larger = CenteredOffset(640, 480, 643, 481);
    // -3 / 2 is -1 and -1 / 2 is 0; a right shift instead of the division would give -2 and -1.
    EXPECT_EQ(larger.x, -1);
    EXPECT_EQ(larger.y, 0) << "halving truncates toward zero";
}

TEST(FrameGeometry, WindowCopySizeWithCrop) {
    EXPECT_EQ(WindowCopySize(500, 400, true, 200, 100), (CopySize{200, 100}));
    // Each side of the crop is limited to the window separately: 800 is cut to 500 while 100
    // stays.
    EXPECT_EQ(WindowCopySize(500, 400, true, 800, 100), (CopySize{500, 100}));
    EXPECT_EQ(WindowCopySize(500, 400, true, 0, 100), (CopySize{500, 400})) << "a crop without size is ignored";
    EXPECT_EQ(WindowCopySize(500, 400, false, 200, 100), (CopySize{500, 400}));
}

TEST(FrameGeometry, PreviewPlacementAndFrames) {
    const POINT at = PreviewOrigin(RECT{10, 10, 330, 250}, 320, 180);
    // The picture is centred in the rectangle: as wide as its 320, but 60 rows lower than its 240,
    // hence 10 + 30 = 40 from the top.
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 40);
    EXPECT_TRUE(IsPreviewFrame(0, 30));
    EXPECT_FALSE(IsPreviewFrame(1, 30));
    EXPECT_TRUE(IsPreviewFrame(30, 30));
    EXPECT_TRUE(IsPreviewFrame(7, 0)) << "an interval below 1 never divides by zero";
}

}  // namespace
