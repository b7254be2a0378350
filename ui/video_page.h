// The Video page: frame rate, output size and mouse decorations.
#pragma once

#include <wrl/client.h>

#include "directshow/win32_handles.h"
#include "ui/property_pages.h"

namespace lumaren {

// The settings below are a private copy, so nothing the user changes reaches the filter before
// OnApplyChanges.
class CVideoProperties final : public dshow::CBasePropertyPage {
public:
    explicit CVideoProperties(IUnknown* outer) noexcept;
    ~CVideoProperties() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The custom colours every colour dialog of the module offers.
    static COLORREF* CustomColours() noexcept;

private:
    struct Swatch {
        int control;
        COLORREF CVideoProperties::*colour;
    };

    void Open(HWND dialog);
    void CreateSwatches(HWND dialog);
    void FillFrameRates(HWND dialog);
    void PaintSwatches(HWND dialog);
    void ApplyMouseEnabling(HWND dialog);
    void ApplyOutputSizeEnabling(HWND dialog);
    void Button(HWND dialog, int control);
    void EditChange(HWND dialog, int control);
    // Changes the passed field in place, then repaints all the swatches.
    void ChooseColour(HWND dialog, COLORREF& colour);

    // Set by OnConnect and reset by OnDisconnect; applying or disconnecting without it returns
    // E_UNEXPECTED.
    Microsoft::WRL::ComPtr<IVideoProperties> control_;
    // True only while Open fills the dialog, when EN_CHANGE does not come from the user.
    bool initialising_ = false;
    float frameRate_ = 0;
    bool matchOutputSize_ = false;
    LONG outputWidth_ = 0;
    LONG outputHeight_ = 0;
    bool captureMouseCursor_ = false;
    bool animateMouseButtons_ = false;
    bool animateMouseClicks_ = false;
    COLORREF leftClickColour_ = 0;
    COLORREF rightClickColour_ = 0;
    LONG animationDuration_ = 0;
    // Carried from OnConnect to OnApplyChanges unchanged.
    LONG spotRadius_ = 0;
    bool showMouseHotSpot_ = false;
    COLORREF hotSpotColour_ = 0;
    // Owned here while the static controls show them; an entry is null if its control had no area.
    dshow::UniqueBitmap swatchBitmaps_[3];
};

}  // namespace lumaren
