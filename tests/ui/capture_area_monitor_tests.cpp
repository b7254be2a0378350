// The Capture area page's monitor list on this display, and the Finder
// Tool's coordinates: a host that is not DPI-aware still gets physical ones.
#include <gtest/gtest.h>

#include "display/display_layout.h"
#include "resources/resource.h"
#include "tests/support/dpi_context.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/input.h"
#include "tests/support/test_windows.h"
#include "tests/ui/page_host.h"
#include "ui/monitor_choice.h"
#include "ui/property_pages.h"

namespace {

using namespace testing_support;

// The page reads the filter when it is opened, so tests store values through Area() first, then
// call Host(), act on the page, and read the filter back through Area() after Apply().
class MonitorListTest : public PageTest {
protected:
    MonitorListTest() : PageTest(&lumaren::CreateCaptureAreaPage) {}
    ICaptureAreaProperties& Area() { return *filter_->area.Get(); }
};

TEST_F(MonitorListTest, ListsTheMonitorsAsTheSystemNamesThem) {
    HostedPage& host = Host();
    const std::vector<lumaren::MonitorChoice> choices = lumaren::MonitorChoices(lumaren::ReadDisplayLayout());
    // The title takes index 0, so monitor i sits at index i + 1; one monitor gives two items.
    ASSERT_EQ(host.ComboCount(IDC_MONITOR_LIST), static_cast<int>(choices.size()) + 1);
    EXPECT_EQ(host.ComboItem(IDC_MONITOR_LIST, 0), L"Pick a monitor");
    for (size_t i = 0; i < choices.size(); ++i)
        EXPECT_EQ(host.ComboItem(IDC_MONITOR_LIST, static_cast<int>(i) + 1), choices[i].label);
    // Wine shows one monitor, the whole test display.
    ASSERT_EQ(choices.size(), 1u);
    const std::wstring expected = L"Monitor 1: " + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L" \u00D7 " +
                                  std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) + L" (primary)";
    EXPECT_EQ(choices[0].label, expected);
    EXPECT_EQ(host.ComboSelection(IDC_MONITOR_LIST), L"Pick a monitor") << "nothing is picked on opening";
    EXPECT_FALSE(host.IsDirty());
    host.Choose(IDC_MONITOR_LIST, L"Pick a monitor");
    EXPECT_FALSE(host.IsDirty()) << "the title picks nothing";
}

TEST_F(MonitorListTest, PickingAMonitorMakesItTheRegion) {
    // Starting in window mode (1) means that the region mode seen below can only come from the
    // pick.
    ASSERT_EQ(Area().SetCaptureAreaSource(1), S_OK);
    HostedPage& host = Host();
    EXPECT_TRUE(host.Enabled(IDC_MONITOR_LIST)) << "available in every mode";
    const lumaren::MonitorChoice monitor = lumaren::MonitorChoices(lumaren::ReadDisplayLayout()).at(0);
    host.Choose(IDC_MONITOR_LIST, monitor.label);
    EXPECT_EQ(host.Text(IDC_REGION_LEFT), std::to_wstring(monitor.area.left));
    EXPECT_EQ(host.Text(IDC_REGION_TOP), std::to_wstring(monitor.area.top));
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), std::to_wstring(monitor.area.width));
    EXPECT_EQ(host.Text(IDC_REGION_HEIGHT), std::to_wstring(monitor.area.height));
    EXPECT_TRUE(host.Checked(IDC_MODE_REGION));
    EXPECT_FALSE(host.Checked(IDC_MODE_WINDOW));
    EXPECT_TRUE(host.Enabled(IDC_REGION_LEFT));
    EXPECT_TRUE(host.IsDirty());
    EXPECT_EQ(host.ComboSelection(IDC_MONITOR_LIST), L"Pick a monitor") << "ready to be picked again";

    ASSERT_EQ(host.Apply(), S_OK);
    // A getter that wrote nothing would leave -1, which cannot pass for source 0 or for a
    // monitor's width.
    LONG source = -1, left = -1, top = -1, width = -1, height = -1;
    Area().GetCaptureAreaSource(&source);
    Area().GetCaptureRectLeft(&left);
    Area().GetCaptureRectTop(&top);
    Area().GetCaptureRectWidth(&width);
    Area().GetCaptureRectHeight(&height);
    EXPECT_EQ(source, 0);
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((lumaren::ScreenArea{left, top, width, height}), monitor.area);
}

TEST_F(MonitorListTest, TheFinderToolTracksInsideTheScopeOnThePagesThread) {
    ASSERT_EQ(Area().SetCaptureAreaSource(1), S_OK);
    TestWindow target(L"Lumaren Finder DPI Target", 900, 150, 300, 200, L"LumarenTestWindow", kPopupStyle);
    target.Fill(RGB(0, 160, 0));
    // The target goes to the top so that no other window covers the point the drag ends on. The
    // zero coordinates are ignored because of the NOMOVE and NOSIZE flags.
    SetWindowPos(target.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    HostedPage& host = Host();
    // From here on this thread stands for a host that is not DPI-aware. The log must exist before
    // the drag starts to collect its scopes.
    const UnawareThread pageThread;
    const DpiScopeLog log;
    // This is the notification a static control sends its parent when clicked. Sending it starts
    // the drag without a button press, so only the release is simulated later.
    SendMessageW(host.Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FINDER_TOOL, STN_CLICKED),
                 reinterpret_cast<LPARAM>(host.Item(IDC_FINDER_TOOL)));
    // The target covers x 900 to 1200 and y 150 to 350, so this point is well inside it.
    MovePointerTo(1000, 250);
    PumpMessages(100);
    SendMouse(MOUSEEVENTF_LEFTUP);
    PumpMessages(100);
    const auto entries = log.Of("finder tool");
    ASSERT_FALSE(entries.empty()) << "the drag was tracked";
    for (const auto& e : entries) {
        EXPECT_EQ(e.thread, GetCurrentThreadId());
        EXPECT_TRUE(IsPerMonitorContext(e.context));
    }
    // The per-monitor context must last only as long as the tracking: the host's thread gets its
    // own context back.
    EXPECT_TRUE(SameDpiContext(ThreadDpiContext(), DPI_AWARENESS_CONTEXT_UNAWARE));
    // A list entry holds more than the title, hence a search and not a comparison.
    EXPECT_NE(host.ComboSelection(IDC_WINDOW_LIST).find(L"Lumaren Finder DPI Target"), std::wstring::npos)
        << "the window under the pointer was picked";
}

}  // namespace
