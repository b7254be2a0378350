// A pin's formats as hosts see them: its offers, and its stream
// capabilities changed to the format a host wants.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "directshow/media_type.h"

namespace testing_support {

// The types a pin offers, in order.
std::vector<dshow::CMediaType> Offers(IPin* pin);

// The first entry of GetStreamCaps of the subtype, with the width, height
// and frame period a host wants written into it, as hosts do (the image and
// sample sizes stay as the entry had them). An empty type when no entry has
// the subtype.
dshow::CMediaType HostType(IAMStreamConfig* config, const GUID& subtype, LONG width, LONG height,
                           REFERENCE_TIME period);

inline const VIDEOINFOHEADER& VideoHeader(const AM_MEDIA_TYPE& type) {
    return *reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

}  // namespace testing_support
