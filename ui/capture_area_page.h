// The Capture area page: capture mode, region and window to capture.
#pragma once

#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "directshow/win32_handles.h"
#include "ui/monitor_choice.h"
#include "ui/escape_key_filter.h"
#include "ui/property_pages.h"

namespace lumaren {

// Holds a working copy of the filter's capture settings while the user edits them, along with the
// state of a finder drag.
class CCaptureAreaProperties final : public dshow::CBasePropertyPage {
public:
    explicit CCaptureAreaProperties(IUnknown* outer) noexcept;
    ~CCaptureAreaProperties() override;

    HRESULT OnConnect(IUnknown* object) override;
    HRESULT OnDisconnect() override;
    HRESULT OnApplyChanges() override;
    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Open(HWND dialog);
    void ShowRegion(HWND dialog);
    void FillWindowList(HWND dialog);
    void ShowMode(HWND dialog);
    void ModeClick(HWND dialog, int control);
    void EditChange(HWND dialog, int control);
    void ListChoice(HWND dialog);
    void FinderStart(HWND dialog);
    void FinderTrack(HWND dialog);
    void FinderEnd(HWND dialog);
    // Escape or a lost mouse capture: the drag ends as if it never began.
    void FinderCancel(HWND dialog);
    // Shared end of FinderEnd and FinderCancel; call it before changing pickedWindow_.
    void StopDragging(HWND dialog);
    void PickRegion(HWND dialog);
    void FillMonitorList(HWND dialog);
    void PickMonitor(HWND dialog);
    void Highlight(HWND window);
    static void RemoveHighlight(HWND window);

    Microsoft::WRL::ComPtr<ICaptureAreaProperties> control_;
    // This field, the four region values and windowTitle_ are the working copy: read in OnConnect,
    // written in OnApplyChanges.
    LONG source_ = 0;
    LONG left_ = 0;
    LONG top_ = 0;
    LONG width_ = 0;
    LONG height_ = 0;
    std::wstring windowTitle_;
    bool initialising_ = false;
    // Set from FinderStart to StopDragging; mouse messages are ignored while it is false.
    bool dragging_ = false;
    dshow::UniqueBitmap finderPicture_;
    dshow::UniqueBitmap emptyFinderPicture_;
    dshow::UniqueCursor finderCursor_;
    // The cursor to put back after the drag; not owned by the page.
    HCURSOR cursorBeforeDrag_ = nullptr;
    dshow::UniquePen highlightPen_;
    // The window last picked with the finder, not owned. It can close at any time, so FinderEnd
    // checks it with IsWindow.
    HWND pickedWindow_ = nullptr;
    std::vector<MonitorChoice> monitors_;  // as listed when the dialog opened
    HWND pickedBeforeDrag_ = nullptr;
    // Tells the Escape callback, which receives only the page, which dialog the drag belongs to.
    HWND dragDialog_ = nullptr;
    std::unique_ptr<EscapeKeyFilter> dragEscape_;
};

}  // namespace lumaren
