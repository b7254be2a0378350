// A host's choice through the pin's stream configuration reaching the
// settings: its format becomes the output size and rate, and a connected
// pin is connected again in it.
#include "filter/virtual_camera_filter.h"

#include "filter/control_pattern.h"
#include "stream/output_format.h"
#include "stream/virtual_camera_pin.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

HRESULT CVirtualCameraFilter::ChooseStreamFormat(const HostFormat* format) {
    dshow::CAutoLock settings(&settingsLock_);
    if (!pin_) return E_UNEXPECTED;
    // Asked of the connected filter before this filter's lock is taken.
    dshow::CMediaType previous;
    const ComPtr<IPin> peer = pin_->Peer(&previous);

    const FormatChoice before = ChoiceOf(settings_);
    const std::optional<HostChoice> hostBefore = hostChoice_;
    std::optional<HeldFormat> heldBefore;
    bool reconnectBefore = false;
    {
        dshow::CAutoLock state(pStateLock());
        if (!IsStopped()) return VFW_E_NOT_STOPPED;
        if (!format && !hostChoice_) return S_OK;
        heldBefore = pin_->Held();
        reconnectBefore = pin_->ReconnectNeeded();
        // Out of memory in here, everything goes back as it was.
        try {
            AllOrNothing([&] {
                if (format) {
                    // A period of 0 keeps the rate the pin has now, to the unit.
                    const REFERENCE_TIME period =
                        format->frameDuration ? format->frameDuration : pin_->Applied().frameDuration;
                    const float fps = format->frameDuration ? FrameRateOfPeriod(period) : settings_.FPS;
                    const FormatChoice chosen{format->size.width, format->size.height, false, fps};
                    hostChoice_ = HostChoice{hostChoice_ ? hostChoice_->own : before, chosen};
                    ApplyChoice(settings_, chosen);
                    pin_->HoldFormat(HeldFormat{format->subtype, fps, period});
                } else {
                    ApplyChoice(settings_, ReleasedChoice(before, *hostChoice_));
                    hostChoice_.reset();
                    pin_->HoldFormat(std::nullopt);
                }
                UpdateCaptureGeometry();
                return S_OK;
            });
        } catch (...) {
            pin_->HoldFormat(heldBefore);
            throw;
        }
    }
    if (!peer) return S_OK;

    // Without the state lock: the graph's calls take the graph's own lock,
    // which a thread changing the graph's state holds while it waits for ours.
    if (SUCCEEDED(pin_->ConnectAgain(peer.Get(), nullptr))) {
        pin_->ClearReconnectNeeded();
        return S_OK;
    }
    {
        dshow::CAutoLock state(pStateLock());
        ApplyChoice(settings_, before);
        hostChoice_ = hostBefore;
        pin_->HoldFormat(heldBefore);
        UpdateCaptureGeometry();
    }
    // The connection as it was, with the type it had rather than the one
    // the settings would build.
    if (pin_->IsConnected())
        pin_->SetMediaType(&previous);
    else
        pin_->ConnectAgain(peer.Get(), &previous);
    if (!reconnectBefore) pin_->ClearReconnectNeeded();
    return VFW_E_INVALIDMEDIATYPE;
}

}  // namespace lumaren
