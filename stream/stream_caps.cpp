/*
 * Lists the subtype and size pairs a host can choose from, and checks the format it sets against
 * the same limits. AcceptsFrameSize serves both sides, so a listed size also passes the size check
 * in CheckHostFormat. The lists are not stored: CapabilityCount and CapabilityAt each rebuild
 * them, so an index stays meaningful only while the current size and the virtual screen are the
 * same.
 */
#include "stream/stream_caps.h"

#include <limits>

#include "stream/output_format.h"

namespace lumaren {

namespace {

// Smallest first, as listed after the current size.
constexpr FrameSize kCommonSizes[] = {
    {640, 360},   {640, 480},   {800, 600},   {960, 540},   {1024, 768},  {1280, 720},
    {1280, 1024}, {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160},
};

int64_t Area(FrameSize size) noexcept { return static_cast<int64_t>(size.width) * size.height; }

int32_t Saturated32(int64_t value) noexcept {
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

void Add(CapabilitySizes& list, const OutputSubtype& subtype, FrameSize size) noexcept {
    // The 13 places hold the current size, the 11 common ones and the virtual screen's. A size
    // already listed keeps its first place, so a current 1920 x 1080 is not repeated later.
    if (list.count == list.sizes.size() || !AcceptsFrameSize(subtype, size.width, size.height)) return;
    for (size_t i = 0; i < list.count; ++i)
        if (list.sizes[i] == size) return;
    list.sizes[list.count++] = size;
}

}  // namespace

// 10000000000 / 120000 gives 83333 units.
REFERENCE_TIME ShortestFrameInterval() noexcept { return FrameDuration(kMaxFrameRate); }

bool AcceptsFrameSize(const OutputSubtype& subtype, int64_t width, int64_t height) noexcept {
    const int32_t across = subtype.widthStep;
    const int32_t down = subtype.heightStep;
    // Steps are at least 1, so this also refuses zero and negative sizes, and with them top-down
    // heights, before the remainders are taken.
    if (width < across || height < down || width > kMaxOutputDimension || height > kMaxOutputDimension)
        return false;
    if (width % across != 0 || height % down != 0) return false;
    return subtype.frameBytes(width, height, subtype.bitCount).has_value();
}

CapabilitySizes CapabilitySizesFor(const OutputSubtype& subtype, FrameSize current,
                                   FrameSize virtualScreen) noexcept {
    CapabilitySizes list;
    Add(list, subtype, current);
    bool screenListed = false;
    for (const FrameSize size : kCommonSizes) {
        // The screen goes before the first common size of larger area: 1920 x 1200 lands between
        // 1920 x 1080 and 2560 x 1440. One at least as large as 3840 x 2160 is added after the
        // loop.
        if (!screenListed && Area(virtualScreen) < Area(size)) {
            Add(list, subtype, virtualScreen);
            screenListed = true;
        }
        Add(list, subtype, size);
    }
    if (!screenListed) Add(list, subtype, virtualScreen);
    return list;
}

size_t CapabilityCount(FrameSize current, FrameSize virtualScreen) noexcept {
    size_t count = 0;
    for (const OutputSubtype& subtype : OutputSubtypes())
        count += CapabilitySizesFor(subtype, current, virtualScreen).count;
    return count;
}

std::optional<StreamCapability> CapabilityAt(size_t index, FrameSize current,
                                             FrameSize virtualScreen) noexcept {
    for (const OutputSubtype& subtype : OutputSubtypes()) {
        const CapabilitySizes list = CapabilitySizesFor(subtype, current, virtualScreen);
        if (index < list.count) return StreamCapability{&subtype, list.sizes[index]};
        // The index becomes relative to the next subtype: with 12 entries in the first list, 14
        // becomes 2 in the second. It is at least list.count here, so the subtraction cannot wrap.
        index -= list.count;
    }
    return std::nullopt;
}

VIDEO_STREAM_CONFIG_CAPS CapabilityRecord(const StreamCapability& entry) noexcept {
    const OutputSubtype& subtype = *entry.subtype;
    const SIZE size{entry.size.width, entry.size.height};
    VIDEO_STREAM_CONFIG_CAPS caps{};
    caps.guid = FORMAT_VideoInfo;
    caps.VideoStandard = 0;
    caps.InputSize = size;
    // Cropping is not chosen through the format: one crop, the whole frame.
    caps.MinCroppingSize = size;
    caps.MaxCroppingSize = size;
    caps.CropGranularityX = size.cx;
    caps.CropGranularityY = size.cy;
    caps.MinOutputSize = {subtype.widthStep, subtype.heightStep};
    caps.MaxOutputSize = {kMaxOutputDimension, kMaxOutputDimension};
    caps.OutputGranularityX = subtype.widthStep;
    caps.OutputGranularityY = subtype.heightStep;
    caps.MinFrameInterval = ShortestFrameInterval();
    caps.MaxFrameInterval = kLongestFrameInterval;
    const int64_t frameBits =
        static_cast<int64_t>(subtype.frameBytes(size.cx, size.cy, subtype.bitCount).value_or(0)) * 8;
    // Bits per frame times 10^7 units per second, over the period. A frame of 6220800 bytes gives
    // 9953280 at 5 s, while at 83333 units it exceeds 32 bits and saturates at 2147483647.
    caps.MinBitsPerSecond = Saturated32(frameBits * 10000000 / caps.MaxFrameInterval);
    caps.MaxBitsPerSecond = Saturated32(frameBits * 10000000 / caps.MinFrameInterval);
    return caps;
}

HostFormatCheck CheckHostFormat(const AM_MEDIA_TYPE& type) noexcept {
    if (type.majortype != MEDIATYPE_Video || type.formattype != FORMAT_VideoInfo)
        return {VFW_E_INVALIDMEDIATYPE, {}};
    if (!type.pbFormat) return {E_POINTER, {}};
    if (type.cbFormat < sizeof(VIDEOINFOHEADER)) return {E_INVALIDARG, {}};
    const OutputSubtype* subtype = FindOutputSubtype(type.subtype);
    if (!subtype) return {VFW_E_INVALIDMEDIATYPE, {}};
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount != subtype->bitCount || h.biCompression != subtype->compression)
        return {VFW_E_INVALIDMEDIATYPE, {}};
    if (subtype->compression == BI_BITFIELDS) {
        // The three masks directly follow the header, so the block must be long enough before they
        // are read.
        if (type.cbFormat < sizeof(VIDEOINFOHEADER) + sizeof(subtype->masks)) return {E_INVALIDARG, {}};
        const auto* masks = reinterpret_cast<const DWORD*>(type.pbFormat + sizeof(VIDEOINFOHEADER));
        for (size_t i = 0; i < subtype->masks.size(); ++i)
            if (masks[i] != subtype->masks[i]) return {VFW_E_INVALIDMEDIATYPE, {}};
    }
    if (!AcceptsFrameSize(*subtype, h.biWidth, h.biHeight)) return {VFW_E_INVALIDMEDIATYPE, {}};
    const REFERENCE_TIME period = info->AvgTimePerFrame;
    if (period != 0 && (period < ShortestFrameInterval() || period > kLongestFrameInterval))
        return {VFW_E_INVALIDMEDIATYPE, {}};
    return {S_OK, {subtype, {h.biWidth, h.biHeight}, period}};
}

REFERENCE_TIME PinFrameDuration(float fps, const std::optional<HeldFormat>& held) noexcept {
    // The held period is kept because a rate does not carry it exactly: FrameRateOfPeriod turns
    // 417083 into 23.976, which FrameDuration turns into 417101. Once the rate differs, the period
    // is worked out from the new rate.
    return held && held->fps == fps ? held->frameDuration : FrameDuration(fps);
}

}  // namespace lumaren
