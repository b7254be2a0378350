// The About page: the filter's name, version and description.
#pragma once

#include <wrl/client.h>

#include "ui/property_pages.h"

namespace lumaren {

// Open copies this text unchanged into the dialog's description control.
inline constexpr wchar_t kAboutDescription[] =
    L"Lumaren Screen Capturing Filter acts like a video capture source. You can use it in Skype, "
    L"gTalk or any other such program.  It will help you to capture a part of your screen or a "
    L"window's contents and transmit it to anyone interested in seeing your screen.";
inline constexpr wchar_t kAboutNotice[] = L"Copyright (C) Lumaren. All rights reserved.";

class CAboutDialog final : public dshow::CBasePropertyPage {
public:
    // The page starts without an object; version_ stays null until OnConnect succeeds.
    explicit CAboutDialog(IUnknown* outer) noexcept;
    ~CAboutDialog() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Can run with version_ null; the version then reads "Version N/A".
    void Open(HWND window);

    // Held from OnConnect to OnDisconnect. While it is null, OnDisconnect and OnApplyChanges
    // answer E_UNEXPECTED.
    Microsoft::WRL::ComPtr<IVersionProperties> version_;
};

}  // namespace lumaren
