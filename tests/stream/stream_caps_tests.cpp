// The subtypes the pin delivers, the capability entries hosts read, and the
// check of the formats hosts set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/stored_settings.h"
#include "stream/output_format.h"
#include "stream/stream_caps.h"

namespace {

using namespace lumaren;

// Checks, without a filter or a pin, the functions that decide which video formats are offered,
// listed and taken. The tests go from the table of subtypes to the sizes listed for each one, then
// to the numbered entries and capability records built from both, and on to the check of a type
// that a host sets. One test closes the circle: listed entries are turned into types that the
// check must take, and the limits in their records must be the check's own. Current size, screen
// size and rate are passed in as arguments, so the cases need no display.
std::string Shown(FrameSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// Lists are compared as text so that a failure prints both of them whole. The trailing space does
// no harm because both sides are made the same way.
std::string Shown(const std::vector<FrameSize>& sizes) {
    std::string text;
    for (const FrameSize size : sizes) text += Shown(size) + " ";
    return text;
}

// The subtype must be one that FindOutputSubtype knows. The ASSERT macros cannot be used in a
// function that returns a value, so a miss is recorded here but does not stop the test.
const OutputSubtype& Row(const GUID& subtype) {
    const OutputSubtype* row = FindOutputSubtype(subtype);
    EXPECT_NE(row, nullptr);
    return *row;
}

TEST(OutputSubtypes, OfferedInTheirOrderWithTheFirstTwice) {
    const GUID offered[] = {MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB24, MEDIASUBTYPE_RGB565, MEDIASUBTYPE_RGB555,
                            MEDIASUBTYPE_RGB8,  MEDIASUBTYPE_RGB32};
    // Positions count offers, not subtypes: 0 and 1 both give RGB24, so six positions cover five
    // subtypes. Positions on either side of the range give null and are not clamped to the nearest
    // row.
    for (int position = 0; position < 6; ++position) {
        ASSERT_NE(OfferedSubtype(position), nullptr) << position;
        EXPECT_EQ(OfferedSubtype(position)->subtype, offered[position]) << position;
    }
    EXPECT_EQ(OfferedSubtype(6), nullptr);
    EXPECT_EQ(OfferedSubtype(-1), nullptr);
    EXPECT_EQ(FindOutputSubtype(MEDIASUBTYPE_YUY2), nullptr);
    EXPECT_EQ(FindOutputSubtype(GUID_NULL), nullptr);
    // The lookup has to return the address of the table's own row, not an equal copy. Other tests
    // here compare subtypes by pointer and depend on this. A step below 1 would make no sense as a
    // size granularity.
    for (const OutputSubtype& row : OutputSubtypes()) {
        EXPECT_EQ(FindOutputSubtype(row.subtype), &row);
        EXPECT_GE(row.widthStep, 1);
        EXPECT_GE(row.heightStep, 1);
    }
}

TEST(OutputSubtypes, RowsDescribeTheirHeaders) {
    // Two of the subtypes have 16 bits, and their colour masks tell them apart, so those rows use
    // BI_BITFIELDS and the red mask is checked: 0xF800 is five bits at the top, 0x7C00 five bits
    // one place lower.
    const struct {
        GUID subtype;
        WORD bits;
        DWORD compression;
        DWORD redMask;
        DWORD colours;
        // The odd width brings out the padding of rows to four bytes. 641 pixels take 1923 bytes
        // at 24 bits and become 1924, 1282 become 1284 at 16 bits, and 641 become 644 at 8 bits.
        // At 32 bits 2564 needs none.
        uint32_t bytes641x480;
    } cases[] = {
        {MEDIASUBTYPE_RGB24, 24, BI_RGB, 0, 0, 1924 * 480},
        {MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS, 0xF800, 0, 1284 * 480},
        {MEDIASUBTYPE_RGB555, 16, BI_BITFIELDS, 0x7C00, 0, 1284 * 480},
        {MEDIASUBTYPE_RGB8, 8, BI_RGB, 0, 256, 644 * 480},
        {MEDIASUBTYPE_RGB32, 32, BI_RGB, 0, 0, 2564 * 480},
    };
    for (const auto& c : cases) {
        const OutputSubtype& row = Row(c.subtype);
        EXPECT_EQ(row.bitCount, c.bits);
        EXPECT_EQ(row.compression, c.compression);
        EXPECT_EQ(row.masks[0], c.redMask);
        EXPECT_EQ(row.colourTableSize, c.colours);
        EXPECT_EQ(row.frameBytes(641, 480, row.bitCount), c.bytes641x480) << c.bits;
    }
}

TEST(StreamCaps, SizesPerSubtype) {
    const FrameSize screen{1920, 1080};
    // The common sizes, smallest first.
    const std::vector<FrameSize> common = {{640, 360},   {640, 480},  {800, 600},   {960, 540},
                                           {1024, 768},  {1280, 720}, {1280, 1024}, {1600, 900},
                                           {1920, 1080}, {2560, 1440}, {3840, 2160}};
    // The current size comes first, the others follow by area, and no size appears twice. Area and
    // not width decides: 1280 x 1024 has 1310720 pixels and comes before 1600 x 900 with 1440000.
    // A 2560 x 1080 screen has 2764800 and so falls between 1920 x 1080 and 2560 x 1440. A current
    // or screen size that cannot be delivered is dropped, and the rest of the list stays as it is.
    const struct {
        const char* name;
        FrameSize current;
        FrameSize screen;
        std::vector<FrameSize> expected;
    } cases[] = {
        {"a common current size is listed once, first", {640, 480}, screen,
         {{640, 480}, {640, 360}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900},
          {1920, 1080}, {2560, 1440}, {3840, 2160}}},
        {"an odd current size comes first", {641, 479}, screen,
         {{641, 479}, {640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 1024},
          {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}},
        {"the screen's size where its area falls", {640, 360}, {2560, 1080},
         {{640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 1024}, {1600, 900},
          {1920, 1080}, {2560, 1080}, {2560, 1440}, {3840, 2160}}},
        {"a screen smaller than every common size", {3840, 2160}, {320, 200},
         {{3840, 2160}, {320, 200}, {640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720},
          {1280, 1024}, {1600, 900}, {1920, 1080}, {2560, 1440}}},
        {"a screen larger than every common size", {1280, 720}, {7680, 2160},
         {{1280, 720}, {640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 1024}, {1600, 900},
          {1920, 1080}, {2560, 1440}, {3840, 2160}, {7680, 2160}}},
        {"the current size is the screen's", {2560, 1080}, {2560, 1080},
         {{2560, 1080}, {640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 1024},
          {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}},
        {"a current size past the largest is left out", {16385, 100}, screen, common},
        {"the largest current size is kept", {16384, 16384}, screen,
         {{16384, 16384}, {640, 360}, {640, 480}, {800, 600}, {960, 540}, {1024, 768}, {1280, 720}, {1280, 1024},
          {1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}}},
        {"a screen past the largest is left out", {640, 360}, {20000, 1080}, common},
        {"a current size without area is left out", {0, 480}, screen, common},
    };
    for (const auto& c : cases) {
        // The same list is expected for each row of the table, odd sizes included, which holds
        // only while the rows have steps of 1. A row with larger steps would need expectations of
        // its own.
        for (const OutputSubtype& row : OutputSubtypes()) {
            const CapabilitySizes list = CapabilitySizesFor(row, c.current, c.screen);
            // Only the first count elements of sizes belong to the list, so the comparison stops
            // there.
            const std::vector<FrameSize> got(list.sizes.begin(),
                                             list.sizes.begin() + static_cast<ptrdiff_t>(list.count));
            EXPECT_EQ(Shown(got), Shown(c.expected)) << c.name << ", " << row.bitCount << " bits";
        }
    }
}

TEST(StreamCaps, ASubtypesStepsBoundWhatIsTakenAndListed) {
    // A row of a subtype whose frames need even sizes, as 4:2:0 ones do.
    const OutputSubtype even{MEDIASUBTYPE_NV12, 12, MAKEFOURCC('N', 'V', '1', '2'), {0, 0, 0}, 0, FrameBytes, 2, 2};
    // Both sides must be multiples of their step and lie within the range: 16384 is even and the
    // largest allowed, while 16386 is even but too large. A width of 1 fails because the smallest
    // size is one step, 2.
    const struct {
        int64_t width, height;
        bool taken;
    } cases[] = {
        {640, 480, true}, {641, 480, false}, {640, 479, false}, {2, 2, true},
        {1, 2, false},    {16384, 16384, true}, {16386, 2, false},
    };
    for (const auto& c : cases) EXPECT_EQ(AcceptsFrameSize(even, c.width, c.height), c.taken) << c.width << "x" << c.height;
    // The width of the screen, 1921, is odd, so it is left out just like the current size. That
    // leaves the 11 common sizes, and the list starts with the smallest of them instead of the
    // current size.
    const CapabilitySizes list = CapabilitySizesFor(even, {641, 479}, {1921, 1080});
    EXPECT_EQ(list.count, 11u) << "neither the odd current size nor the odd screen";
    EXPECT_EQ(list.sizes[0], (FrameSize{640, 360}));
    // The record takes its smallest size and its granularity from the row's steps, so a host that
    // counts up from 2 by 2 meets only even sizes.
    const VIDEO_STREAM_CONFIG_CAPS caps = CapabilityRecord({&even, {640, 480}});
    EXPECT_EQ(caps.MinOutputSize.cx, 2);
    EXPECT_EQ(caps.MinOutputSize.cy, 2);
    EXPECT_EQ(caps.OutputGranularityX, 2);
    EXPECT_EQ(caps.OutputGranularityY, 2);
}

TEST(StreamCaps, EntriesGoSubtypeBySubtypeWithTheCurrentSizeFirst) {
    // 800 x 450 is not a common size and the screen's is, so each subtype has 11 + 1 = 12 entries.
    const FrameSize current{800, 450};
    const FrameSize screen{1920, 1080};
    const size_t perSubtype = CapabilitySizesFor(OutputSubtypes()[0], current, screen).count;
    ASSERT_EQ(perSubtype, 12u);
    ASSERT_EQ(CapabilityCount(current, screen), perSubtype * OutputSubtypes().size());
    size_t index = 0;
    // Each subtype fills a block of 12 entries, so entry i belongs to row i / 12 and holds size i
    // % 12. The first and last entry of each block are checked, which would show a block that is
    // shifted or has another length.
    for (const OutputSubtype& row : OutputSubtypes()) {
        const std::optional<StreamCapability> first = CapabilityAt(index, current, screen);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->subtype, &row);
        EXPECT_EQ(first->size, current);
        const std::optional<StreamCapability> last = CapabilityAt(index + perSubtype - 1, current, screen);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->subtype, &row);
        EXPECT_EQ(last->size, (FrameSize{3840, 2160}));
        index += perSubtype;
    }
    // After the loop index equals the full count, the first index without an entry.
    EXPECT_FALSE(CapabilityAt(index, current, screen)) << "past the last entry";
    EXPECT_EQ(CapabilityAt(0, current, screen)->subtype->subtype, MEDIASUBTYPE_RGB24) << "the first offer first";
}

TEST(StreamCaps, RecordsSayWhatAHostCanSet) {
    // The smallest bit rate is one frame in five seconds: 640 * 480 * 24 / 5 = 1474560. The
    // largest uses the shortest period: 7372800 * 10000000 / 83333 = 884739538 with the fraction
    // dropped. For 1280 x 720 at 24 bits that would be over 2.6 billion, more than a LONG holds,
    // so the record gives 2147483647.
    const struct {
        GUID subtype;
        FrameSize size;
        LONG minBits;
        LONG maxBits;
    } cases[] = {
        {MEDIASUBTYPE_RGB24, {640, 480}, 1474560, 884739538},
        {MEDIASUBTYPE_RGB8, {640, 480}, 491520, 294913179},
        {MEDIASUBTYPE_RGB24, {1280, 720}, 4423680, 2147483647},
        {MEDIASUBTYPE_RGB32, {1920, 1080}, 13271040, 2147483647},
    };
    for (const auto& c : cases) {
        const VIDEO_STREAM_CONFIG_CAPS caps = CapabilityRecord({&Row(c.subtype), c.size});
        const std::string name = Shown(c.size);
        EXPECT_EQ(caps.guid, FORMAT_VideoInfo) << name;
        EXPECT_EQ(caps.InputSize.cx, c.size.width) << name;
        EXPECT_EQ(caps.InputSize.cy, c.size.height) << name;
        EXPECT_EQ(caps.MinCroppingSize.cx, c.size.width) << name;
        EXPECT_EQ(caps.MaxCroppingSize.cy, c.size.height) << name;
        // With a step of 1 the smallest output is a single pixel. The range is the same for each
        // entry and is much wider than the sizes listed.
        EXPECT_EQ(caps.MinOutputSize.cx, 1) << name;
        EXPECT_EQ(caps.MinOutputSize.cy, 1) << name;
        EXPECT_EQ(caps.MaxOutputSize.cx, kMaxOutputDimension) << name;
        EXPECT_EQ(caps.MaxOutputSize.cy, kMaxOutputDimension) << name;
        EXPECT_EQ(caps.OutputGranularityX, 1) << name;
        EXPECT_EQ(caps.OutputGranularityY, 1) << name;
        EXPECT_EQ(caps.MinFrameInterval, 83333) << name << ": " << kMaxFrameRate << " frames per second";
        EXPECT_EQ(caps.MaxFrameInterval, 50000000) << name << ": one frame in 5 s";
        EXPECT_EQ(caps.MinBitsPerSecond, c.minBits) << name;
        EXPECT_EQ(caps.MaxBitsPerSecond, c.maxBits) << name << ", saturated to 32 bits";
    }
    // Ties the limit told to hosts to the function that turns a rate into a period. If the two
    // rounded differently, a host could be refused at the highest rate or be given a period that
    // the pacing does not use.
    EXPECT_EQ(ShortestFrameInterval(), FrameDuration(kMaxFrameRate)) << "the pacing's period at the highest rate";
}

// A type as GetStreamCaps gives it, for changing one field at a time.
dshow::CMediaType CapsType(const GUID& subtype, int32_t width, int32_t height, REFERENCE_TIME period) {
    dshow::CMediaType type;
    EXPECT_EQ(BuildVideoType(Row(subtype), width, height, period, &type), S_OK);
    return type;
}

VIDEOINFOHEADER& Info(dshow::CMediaType& type) { return *reinterpret_cast<VIDEOINFOHEADER*>(type.pbFormat); }

TEST(StreamCaps, HostFormatsInsideTheRangesAreTaken) {
    // The rows sit on the limits themselves: both ends of the period range, 1 x 1 and 16384 x
    // 16384. 1366 x 767 shows that a size need not be in the capability list to be taken.
    const struct {
        const char* name;
        GUID subtype;
        int32_t width, height;
        REFERENCE_TIME period;
    } cases[] = {
        {"RGB24 1280x720 at 30", MEDIASUBTYPE_RGB24, 1280, 720, 333333},
        {"RGB32 1920x1080 at 60", MEDIASUBTYPE_RGB32, 1920, 1080, 166666},
        {"the highest rate", MEDIASUBTYPE_RGB565, 640, 480, 83333},
        {"the lowest rate", MEDIASUBTYPE_RGB555, 640, 480, 50000000},
        {"the rate left open", MEDIASUBTYPE_RGB8, 640, 480, 0},
        {"the smallest size", MEDIASUBTYPE_RGB24, 1, 1, 333333},
        {"the largest size", MEDIASUBTYPE_RGB32, 16384, 16384, 333333},
        {"a size of no list", MEDIASUBTYPE_RGB24, 1366, 767, 400000},
    };
    for (const auto& c : cases) {
        dshow::CMediaType type = CapsType(c.subtype, c.width, c.height, c.period);
        const HostFormatCheck check = CheckHostFormat(type);
        EXPECT_EQ(check.result, S_OK) << c.name;
        EXPECT_EQ(check.format.subtype, FindOutputSubtype(c.subtype)) << c.name;
        EXPECT_EQ(check.format.size, (FrameSize{c.width, c.height})) << c.name;
        // A period of 0 comes back as 0 and is not replaced by a default. Whoever uses the result
        // has to treat it as a rate left open.
        EXPECT_EQ(check.format.frameDuration, c.period) << c.name;
    }
}

TEST(StreamCaps, HostFormatsOutsideAreRefused) {
    using Change = void (*)(dshow::CMediaType&);
    // The S_OK rows show what the check passes over: the image size, the sample size and the
    // fixed-size flag may be stale. VFW_E_INVALIDMEDIATYPE means that the block could be read but
    // describes something not delivered; E_INVALIDARG means that it is too short. A bare
    // VIDEOINFOHEADER is enough for RGB24 but not for RGB565, whose masks lie behind the header. A
    // negative height means a top-down picture, which is refused.
    const struct {
        const char* name;
        GUID subtype;
        Change change;
        HRESULT result;
    } cases[] = {
        {"as given", MEDIASUBTYPE_RGB24, [](dshow::CMediaType&) {}, S_OK},
        {"a stale image size", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { Info(t).bmiHeader.biSizeImage = 7; }, S_OK},
        {"a stale sample size", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.lSampleSize = 0; }, S_OK},
        {"variable sample sizes", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.bFixedSizeSamples = FALSE; }, S_OK},
        {"just a VIDEOINFOHEADER", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.cbFormat = sizeof(VIDEOINFOHEADER); }, S_OK},
        {"a period just below the shortest", MEDIASUBTYPE_RGB24,
         [](dshow::CMediaType& t) { Info(t).AvgTimePerFrame = 83332; }, VFW_E_INVALIDMEDIATYPE},
        {"a period just above the longest", MEDIASUBTYPE_RGB24,
         [](dshow::CMediaType& t) { Info(t).AvgTimePerFrame = 50000001; }, VFW_E_INVALIDMEDIATYPE},
        {"a negative period", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { Info(t).AvgTimePerFrame = -333333; },
         VFW_E_INVALIDMEDIATYPE},
        {"a width just past the largest", MEDIASUBTYPE_RGB24,
         [](dshow::CMediaType& t) { Info(t).bmiHeader.biWidth = 16385; }, VFW_E_INVALIDMEDIATYPE},
        {"a height just past the largest", MEDIASUBTYPE_RGB32,
         [](dshow::CMediaType& t) { Info(t).bmiHeader.biHeight = 16385; }, VFW_E_INVALIDMEDIATYPE},
        {"no width", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { Info(t).bmiHeader.biWidth = 0; },
         VFW_E_INVALIDMEDIATYPE},
        {"top-down", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { Info(t).bmiHeader.biHeight = -720; },
         VFW_E_INVALIDMEDIATYPE},
        {"audio", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.majortype = MEDIATYPE_Audio; }, VFW_E_INVALIDMEDIATYPE},
        {"a VIDEOINFOHEADER2 format", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.formattype = FORMAT_VideoInfo2; },
         VFW_E_INVALIDMEDIATYPE},
        {"no format type", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.formattype = GUID_NULL; },
         VFW_E_INVALIDMEDIATYPE},
        {"a subtype not delivered", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.subtype = MEDIASUBTYPE_MJPG; },
         VFW_E_INVALIDMEDIATYPE},
        {"a depth not the subtype's", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { Info(t).bmiHeader.biBitCount = 32; },
         VFW_E_INVALIDMEDIATYPE},
        {"a compression not the subtype's", MEDIASUBTYPE_RGB32,
         [](dshow::CMediaType& t) { Info(t).bmiHeader.biCompression = BI_BITFIELDS; }, VFW_E_INVALIDMEDIATYPE},
        {"RGB565 with the masks of RGB555", MEDIASUBTYPE_RGB565,
         [](dshow::CMediaType& t) { reinterpret_cast<VIDEOINFO*>(t.pbFormat)->dwBitMasks[0] = 0x7C00; },
         VFW_E_INVALIDMEDIATYPE},
        {"RGB565 without room for its masks", MEDIASUBTYPE_RGB565,
         [](dshow::CMediaType& t) { t.cbFormat = sizeof(VIDEOINFOHEADER); }, E_INVALIDARG},
        {"a short format block", MEDIASUBTYPE_RGB24, [](dshow::CMediaType& t) { t.cbFormat = sizeof(BITMAPINFOHEADER); },
         E_INVALIDARG},
    };
    for (const auto& c : cases) {
        // Each case starts from a new type that is acceptable, as the first row proves, so a
        // refusal comes from the one change made to it.
        dshow::CMediaType type = CapsType(c.subtype, 1280, 720, 333333);
        c.change(type);
        EXPECT_EQ(CheckHostFormat(type).result, c.result) << c.name;
        type.cbFormat = sizeof(VIDEOINFO);  // the block's real size, for freeing
    }
    // Kept out of the table because the loop ends by setting cbFormat to the size of a real block,
    // which would be wrong for a type that has none.
    dshow::CMediaType noBlock = CapsType(MEDIASUBTYPE_RGB24, 1280, 720, 333333);
    noBlock.ResetFormatBuffer();
    EXPECT_EQ(CheckHostFormat(noBlock).result, E_POINTER) << "no format block";
}

TEST(StreamCaps, EveryEntryIsAFormatAHostCanSet) {
    // An odd current size and a screen size outside the common list give 13 entries per subtype,
    // so both kinds of added entry are tried as well.
    const FrameSize current{641, 479};
    const FrameSize screen{2560, 1080};
    for (size_t i = 0; i < CapabilityCount(current, screen); ++i) {
        // The index is below CapabilityCount, so there must be an entry to dereference.
        const StreamCapability entry = *CapabilityAt(i, current, screen);
        dshow::CMediaType type = CapsType(entry.subtype->subtype, entry.size.width, entry.size.height, 417101);
        const HostFormatCheck check = CheckHostFormat(type);
        EXPECT_EQ(check.result, S_OK) << i;
        // Compared by address: both sides point into the table of subtypes.
        EXPECT_EQ(check.format.subtype, entry.subtype) << i;
        EXPECT_EQ(check.format.size, entry.size) << i;
        // The record's bounds are the bounds of what is taken.
        const VIDEO_STREAM_CONFIG_CAPS caps = CapabilityRecord(entry);
        Info(type).AvgTimePerFrame = caps.MinFrameInterval;
        EXPECT_EQ(CheckHostFormat(type).result, S_OK) << i;
        // One unit below the shortest period and one above the longest, 83332 and 50000001, must
        // both be refused. If the check and the record drifted apart, hosts would be told of rates
        // they cannot set.
        Info(type).AvgTimePerFrame = caps.MinFrameInterval - 1;
        EXPECT_EQ(CheckHostFormat(type).result, VFW_E_INVALIDMEDIATYPE) << i;
        Info(type).AvgTimePerFrame = caps.MaxFrameInterval + 1;
        EXPECT_EQ(CheckHostFormat(type).result, VFW_E_INVALIDMEDIATYPE) << i;
        // The period is made valid again first, so the refusals that follow can come only from the
        // width.
        Info(type).AvgTimePerFrame = 417101;
        // One step past the largest width is 16384 + 1 = 16385, and one step below the smallest is
        // 1 - 1 = 0. The width is not put back afterwards because the next pass builds a new type.
        Info(type).bmiHeader.biWidth = caps.MaxOutputSize.cx + caps.OutputGranularityX;
        EXPECT_EQ(CheckHostFormat(type).result, VFW_E_INVALIDMEDIATYPE) << i;
        Info(type).bmiHeader.biWidth = caps.MinOutputSize.cx - caps.OutputGranularityX;
        EXPECT_EQ(CheckHostFormat(type).result, VFW_E_INVALIDMEDIATYPE) << i;
    }
}

TEST(StreamCaps, TheHeldPeriodWhileTheRateIsTheOneSet) {
    // The host's period of 166667 is one unit longer than the 166666 computed for 60 frames per
    // second, so the result shows which of the two was used.
    const HeldFormat held{&Row(MEDIASUBTYPE_RGB24), 60.0f, 166667};
    const struct {
        float fps;
        std::optional<HeldFormat> held;
        REFERENCE_TIME period;
    } cases[] = {
        {60.0f, held, 166667},             // exactly what the host set
        {30.0f, held, 333333},             // the rate changed since: its own period
        {60.0f, std::nullopt, 166666},     // nothing held
        {23.976f, std::nullopt, 417101},
    };
    // The held period counts only while the rate still equals the one stored with it. At 30 frames
    // per second the held format no longer applies and the period is computed from the rate,
    // 10000000 / 30 = 333333.
    for (const auto& c : cases) EXPECT_EQ(PinFrameDuration(c.fps, c.held), c.period) << c.fps;
}

}  // namespace
