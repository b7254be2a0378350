// What the pin asks of the filter that owns it beyond what every filter
// answers (state, start time, clock, events, graph: dshow::CBaseFilter).
#pragma once

#include <windows.h>

#include "stream/stream_caps.h"

namespace lumaren {

class PinOwner {
public:
    // The pin's SetFormat once the format is checked; null goes back to the
    // filter's own format.
    virtual HRESULT ChooseStreamFormat(const HostFormat* format) = 0;
    // Called by the stream thread between frames: the settings are applied
    // again when the display layout is no longer the one they were applied
    // with. Waits for no lock and searches no window.
    virtual void FollowDisplayLayout() = 0;

protected:
    ~PinOwner() = default;
};

}  // namespace lumaren
