/*
 * Reads a pin's formats through the COM interfaces a host would use, copying each into a
 * CMediaType and freeing the original.
 */
#include "tests/support/stream_config.h"

#include <wrl/client.h>

namespace testing_support {

std::vector<dshow::CMediaType> Offers(IPin* pin) {
    std::vector<dshow::CMediaType> offers;
    Microsoft::WRL::ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(&types)) || !types) return offers;
    for (;;) {
        AM_MEDIA_TYPE* type = nullptr;
        ULONG fetched = 0;
        // Next gives S_OK only for a full batch, so the end of the list and an error both stop the
        // loop here.
        if (types->Next(1, &type, &fetched) != S_OK || fetched != 1 || !type) break;
        offers.emplace_back(*type);
        // The caller owns the type that Next returned; the copy in offers stays.
        dshow::DeleteMediaType(type);
    }
    return offers;
}

dshow::CMediaType HostType(IAMStreamConfig* config, const GUID& subtype, LONG width, LONG height,
                           REFERENCE_TIME period) {
    int count = 0, size = 0;
    if (FAILED(config->GetNumberOfCapabilities(&count, &size))) return dshow::CMediaType();
    for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        VIDEO_STREAM_CONFIG_CAPS caps{};
        if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK || !type) break;
        dshow::CMediaType copy(*type);
        dshow::DeleteMediaType(type);
        // Entries without a video header are skipped too, since the fields below are written into
        // it.
        if (copy.subtype != subtype || !copy.VideoInfo()) continue;
        VIDEOINFOHEADER* info = copy.VideoInfo();
        info->bmiHeader.biWidth = width;
        info->bmiHeader.biHeight = height;
        info->AvgTimePerFrame = period;
        return copy;
    }
    return dshow::CMediaType();
}

}  // namespace testing_support
