// The Capture area page's monitor list: picking a monitor makes its
// rectangle the region to capture.
#include "filter/filter_settings.h"
#include "resources/resource.h"
#include "ui/capture_area_page.h"

namespace lumaren {

namespace {

// The list's first item names what the list is for and picks nothing.
constexpr wchar_t kMonitorListTitle[] = L"Pick a monitor";

}  // namespace

void CCaptureAreaProperties::FillMonitorList(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_MONITOR_LIST);
    if (!combo) return;
    monitors_ = MonitorChoices(ReadDisplayLayout());
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kMonitorListTitle));
    for (const MonitorChoice& choice : monitors_)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice.label.c_str()));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

void CCaptureAreaProperties::PickMonitor(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IDC_MONITOR_LIST);
    const LRESULT index = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (index == CB_ERR || index < 1 || static_cast<size_t>(index) > monitors_.size()) return;
    const ScreenArea area = monitors_[static_cast<size_t>(index) - 1].area;
    // The title shows again, so the same monitor can be picked again after
    // the edits have changed.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    left_ = area.left;
    top_ = area.top;
    width_ = area.width;
    height_ = area.height;
    source_ = Region;
    ShowRegion(dialog);
    ShowMode(dialog);
    MarkDirty();
}

}  // namespace lumaren
