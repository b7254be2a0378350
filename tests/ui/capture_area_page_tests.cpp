// The Capture area page hosted for real: what it shows, what the user's
// clicks, typing, list choices, Finder Tool drags and region picks do, and
// what apply writes to the filter.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "resources/resource.h"
#include "tests/support/device_helpers.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/input.h"
#include "tests/support/module_helpers.h"
#include "tests/support/test_windows.h"
#include "tests/support/x_input.h"
#include "tests/ui/page_host.h"
#include "ui/property_pages.h"
#include "ui/region_selector.h"
#include "display/window_finder.h"

namespace {

using namespace testing_support;

// Tests read these two colours back from the screen: the fill shows where no outline is drawn, the
// highlight where one is. They must stay different for the pixel checks to mean anything.
constexpr COLORREF kTargetColour = RGB(0, 160, 0);
constexpr COLORREF kHighlightColour = RGB(255, 0, 0);

// Tests prepare the filter through Area(), open the page with Host(), work its controls and then
// call Apply(). What the user changes stays in the page until then, so the filter's getters show
// the result only after Apply().
class CaptureAreaPageTest : public PageTest {
protected:
    CaptureAreaPageTest() : PageTest(&lumaren::CreateCaptureAreaPage) {}
    void SetUp() override {
        PageTest::SetUp();
        // Area() dereferences this pointer without a check. A fatal failure in SetUp keeps the
        // test body from running with a null one.
        ASSERT_TRUE(filter_->area);
    }
    ICaptureAreaProperties& Area() { return *filter_->area.Get(); }
    // Starts from -1, which no test expects as a source, so a getter that writes nothing shows up
    // as a mismatch.
    LONG Source() {
        LONG value = -1;
        Area().GetCaptureAreaSource(&value);
        return value;
    }
    std::wstring WindowTitle() {
        Bstr title;
        Area().GetWindowToCapture(title.put());
        return title.str();
    }
    // A failed ASSERT here returns from this helper only; the calling test goes on with the
    // remaining values not set.
    void SetRegion(LONG left, LONG top, LONG width, LONG height) {
        ASSERT_EQ(Area().SetCaptureRectLeft(left), S_OK);
        ASSERT_EQ(Area().SetCaptureRectTop(top), S_OK);
        ASSERT_EQ(Area().SetCaptureRectWidth(width), S_OK);
        ASSERT_EQ(Area().SetCaptureRectHeight(height), S_OK);
    }

};

TEST_F(CaptureAreaPageTest, OpensWithTheFilterValuesAndClean) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    // The negative top checks that the sign survives the way into the edit; coordinates left of or
    // above the primary monitor are negative.
    SetRegion(12, -34, 640, 360);
    HostedPage& host = Host();
    EXPECT_EQ(host.Text(IDC_REGION_LEFT), L"12");
    EXPECT_EQ(host.Text(IDC_REGION_TOP), L"-34");
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), L"640");
    EXPECT_EQ(host.Text(IDC_REGION_HEIGHT), L"360");
    EXPECT_FALSE(host.IsDirty()) << "filling the dialog is not an edit";
    EXPECT_EQ(host.Site().DirtyReports(), 0);
}

// One stored source and what the page must show for it. The flags stand for groups of controls:
// origin for left and top, size for width and height, pick for the "Pick region" button, window
// for the window list and the Finder Tool.
struct ModeDisplayCase {
    LONG source;
    int checked;
    bool origin, size, pick, window;
};

class CaptureAreaModeDisplay : public CaptureAreaPageTest,
                               public ::testing::WithParamInterface<ModeDisplayCase> {};

TEST_P(CaptureAreaModeDisplay, ChecksOneButtonAndEnablesItsControls) {
    const ModeDisplayCase& c = GetParam();
    ASSERT_EQ(Area().SetCaptureAreaSource(c.source), S_OK);
    HostedPage& host = Host();
    // All four buttons are compared, so a second checked button fails the test just as a missing
    // one does.
    for (int button : {IDC_MODE_REGION, IDC_MODE_WINDOW, IDC_MODE_AROUND_MOUSE, IDC_MODE_ENTIRE_SCREEN})
        EXPECT_EQ(host.Checked(button), button == c.checked) << "button " << button;
    EXPECT_EQ(host.Enabled(IDC_REGION_LEFT), c.origin);
    EXPECT_EQ(host.Enabled(IDC_REGION_TOP), c.origin);
    EXPECT_EQ(host.Enabled(IDC_REGION_WIDTH), c.size);
    EXPECT_EQ(host.Enabled(IDC_REGION_HEIGHT), c.size);
    EXPECT_EQ(host.Enabled(IDC_PICK_REGION), c.pick);
    EXPECT_EQ(host.Enabled(IDC_WINDOW_LIST), c.window);
    EXPECT_EQ(host.Enabled(IDC_FINDER_TOOL), c.window);
}

// Mode 2 leaves only the size editable. Source 4 is shown as window mode like 1, and 7, which has
// no button of its own, is shown as region mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, CaptureAreaModeDisplay,
    ::testing::Values(ModeDisplayCase{0, IDC_MODE_REGION, true, true, true, false},
                      ModeDisplayCase{1, IDC_MODE_WINDOW, false, false, false, true},
                      ModeDisplayCase{2, IDC_MODE_AROUND_MOUSE, false, true, false, false},
                      ModeDisplayCase{3, IDC_MODE_ENTIRE_SCREEN, false, false, false, false},
                      ModeDisplayCase{4, IDC_MODE_WINDOW, false, false, false, true},
                      ModeDisplayCase{7, IDC_MODE_REGION, true, true, true, false}));

// The field applied counts only when dirty is true; for a clean page the test expects the stored
// source to be unchanged.
struct ModeClickCase {
    LONG stored;
    int button;
    bool dirty;
    LONG applied;
};

class CaptureAreaModeClick : public CaptureAreaPageTest,
                             public ::testing::WithParamInterface<ModeClickCase> {};

TEST_P(CaptureAreaModeClick, MarksDirtyOnlyForAChangeOrTheWindowButton) {
    const ModeClickCase& c = GetParam();
    ASSERT_EQ(Area().SetCaptureAreaSource(c.stored), S_OK);
    HostedPage& host = Host();
    host.Click(c.button);
    EXPECT_EQ(host.IsDirty(), c.dirty);
    // The page must also tell its site about the change, and must not report one when it stays
    // clean.
    EXPECT_EQ(host.Site().DirtyReports() > 0, c.dirty);
    EXPECT_TRUE(host.Checked(c.button));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(Source(), c.dirty ? c.applied : c.stored) << "a clean page writes nothing";
    EXPECT_FALSE(host.IsDirty());
}

// The window button marks the page dirty even when it is already checked. With 4 stored, the page
// opens with that button checked, the click makes it dirty, and Apply() replaces 4 with 1. The
// other buttons do nothing when their mode is already the stored one.
INSTANTIATE_TEST_SUITE_P(
    Clicks, CaptureAreaModeClick,
    ::testing::Values(ModeClickCase{3, IDC_MODE_ENTIRE_SCREEN, false, 3},
                      ModeClickCase{0, IDC_MODE_REGION, false, 0},
                      ModeClickCase{2, IDC_MODE_AROUND_MOUSE, false, 2},
                      ModeClickCase{1, IDC_MODE_WINDOW, true, 1},
                      ModeClickCase{4, IDC_MODE_WINDOW, true, 1},
                      ModeClickCase{3, IDC_MODE_REGION, true, 0},
                      ModeClickCase{0, IDC_MODE_AROUND_MOUSE, true, 2},
                      ModeClickCase{1, IDC_MODE_ENTIRE_SCREEN, true, 3}));

// The arrow keys move through a group (GetNextDlgGroupItem is what the
// dialog manager uses for them): the four modes, and nothing after them.
TEST_F(CaptureAreaPageTest, ArrowKeysStayWithinTheModeButtons) {
    HostedPage& host = Host();
    // This is the order of the controls in the dialog, not that of the source numbers: entire
    // screen comes first although its source is 3.
    const int modes[] = {IDC_MODE_ENTIRE_SCREEN, IDC_MODE_REGION, IDC_MODE_WINDOW, IDC_MODE_AROUND_MOUSE};
    // The group wraps at both ends: after index 3 comes (3 + 1) % 4 = 0, and before index 0 comes
    // (0 + 4 - 1) % 4 = 3. Adding the size before subtracting keeps the unsigned index from going
    // below zero.
    for (size_t i = 0; i < std::size(modes); ++i) {
        HWND next = GetNextDlgGroupItem(host.Dialog(), host.Item(modes[i]), FALSE);
        EXPECT_EQ(next, host.Item(modes[(i + 1) % std::size(modes)])) << "after mode " << i;
        HWND previous = GetNextDlgGroupItem(host.Dialog(), host.Item(modes[i]), TRUE);
        EXPECT_EQ(previous, host.Item(modes[(i + std::size(modes) - 1) % std::size(modes)])) << "before mode " << i;
    }
    EXPECT_TRUE(GetWindowLongW(host.Item(IDC_MODE_ENTIRE_SCREEN), GWL_STYLE) & WS_TABSTOP) << "Tab reaches the group";
}

TEST_F(CaptureAreaPageTest, ModeClickUpdatesTheEnabling) {
    // In entire screen mode the region and window controls are all disabled, so whatever is
    // enabled below was enabled by a click.
    ASSERT_EQ(Area().SetCaptureAreaSource(3), S_OK);
    HostedPage& host = Host();
    EXPECT_FALSE(host.Enabled(IDC_REGION_WIDTH));
    host.Click(IDC_MODE_REGION);
    EXPECT_TRUE(host.Enabled(IDC_REGION_LEFT));
    EXPECT_TRUE(host.Enabled(IDC_PICK_REGION));
    EXPECT_FALSE(host.Checked(IDC_MODE_ENTIRE_SCREEN));
    host.Click(IDC_MODE_WINDOW);
    EXPECT_FALSE(host.Enabled(IDC_REGION_LEFT));
    EXPECT_TRUE(host.Enabled(IDC_WINDOW_LIST));
}

TEST_F(CaptureAreaPageTest, TypedRegionValuesReachTheFilterOnApply) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(0, 0, 640, 480);
    HostedPage& host = Host();
    // Each edit gets another form of input. Leading blanks are skipped, so "  25" gives 25, and
    // the minus sign is kept. The empty height holds no number at all, so the 480 stored above
    // stands.
    host.Type(IDC_REGION_LEFT, L"  25");
    host.Type(IDC_REGION_TOP, L"-40");
    host.Type(IDC_REGION_WIDTH, L"300px");
    host.Type(IDC_REGION_HEIGHT, L"");
    EXPECT_TRUE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    LONG left = 0, top = 0, width = 0, height = 0;
    Area().GetCaptureRectLeft(&left);
    Area().GetCaptureRectTop(&top);
    Area().GetCaptureRectWidth(&width);
    Area().GetCaptureRectHeight(&height);
    EXPECT_EQ(left, 25);
    EXPECT_EQ(top, -40);
    EXPECT_EQ(width, 300) << "the number before the letters";
    EXPECT_EQ(height, 480) << "an emptied edit keeps the value";
    EXPECT_FALSE(host.IsDirty());
}

TEST_F(CaptureAreaPageTest, ApplyWritesEveryRegionValueWhateverTheMode) {
    ASSERT_EQ(Area().SetCaptureAreaSource(3), S_OK);
    SetRegion(10, 20, 320, 240);
    HostedPage& host = Host();
    // The page read 10, 20, 320 and 240 when it opened. Apply() writes those back over the new
    // values, although the mode clicked below does not use the origin.
    SetRegion(1, 2, 33, 44);  // changed behind the page's back
    // The click is needed to make the page dirty; Apply() on a clean page would write nothing and
    // leave 1 and 33 in the filter.
    host.Click(IDC_MODE_AROUND_MOUSE);
    ASSERT_EQ(host.Apply(), S_OK);
    LONG left = 0, width = 0;
    Area().GetCaptureRectLeft(&left);
    Area().GetCaptureRectWidth(&width);
    EXPECT_EQ(Source(), 2);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(width, 320);
}

TEST_F(CaptureAreaPageTest, ThePageLeavesRangeChecksToTheFilter) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(0, 0, 640, 480);
    HostedPage& host = Host();
    // The edit accepts the sign, Apply() reports success and the filter stores -5 as it is, so
    // code that uses the width must expect such values.
    host.Type(IDC_REGION_WIDTH, L"-5");
    EXPECT_EQ(host.Apply(), S_OK);
    LONG width = 0;
    Area().GetCaptureRectWidth(&width);
    EXPECT_EQ(width, -5) << "the capture geometry falls back for such a region, not the page";
}

// As members, both windows exist before a test calls Host(), so the list filled on opening
// contains them. Entry() gives the full text of a window's list item, which is longer than its
// title.
class CaptureAreaWindowListTest : public CaptureAreaPageTest {
protected:
    TestWindow first_{L"Lumaren List Target One", 700, 100, 200, 120};
    TestWindow second_{L"Lumaren List Target Two", 700, 300, 200, 120};
    std::wstring Entry(const TestWindow& w) { return lumaren::WindowFinder::ListEntry(w.Handle()); }
};

TEST_F(CaptureAreaWindowListTest, AChosenWindowReachesTheFilterOnApply) {
    HostedPage& host = Host();
    host.Choose(IDC_WINDOW_LIST, Entry(second_));
    EXPECT_TRUE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren List Target Two") << "without the program's name";
}

TEST_F(CaptureAreaWindowListTest, OpenSelectsTheStoredWindow) {
    // Only a part of the full title "Lumaren List Target One" is stored, so the page has to find
    // the window by a partial match.
    Bstr title(L"List Target One");
    ASSERT_EQ(Area().SetWindowToCapture(title.get()), S_OK);
    HostedPage& host = Host();
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), Entry(first_));
    EXPECT_FALSE(host.IsDirty());
}

TEST_F(CaptureAreaWindowListTest, OffersOnlyWindowsAUserCanSee) {
    TestWindow hidden(L"Lumaren List Hidden", 700, 500, 200, 120);
    // The window still exists and keeps its title; only its visibility may keep it out of the
    // list.
    ShowWindow(hidden.Handle(), SW_HIDE);
    HostedPage& host = Host();
    const int count = host.ComboCount(IDC_WINDOW_LIST);
    ASSERT_GT(count, 1);
    for (int i = 0; i < count; ++i) {
        const std::wstring item = host.ComboItem(IDC_WINDOW_LIST, i);
        EXPECT_EQ(item.find(L"Lumaren List Hidden"), std::wstring::npos) << item;
        // "Default IME" is the title of a hidden window that the system's input method support
        // creates for threads with windows.
        EXPECT_EQ(item.find(L"Default IME"), std::wstring::npos) << item;
    }
    // Finding a visible window shows that the list is not merely missing everything. A start index
    // of -1 searches from the first item, and the match must cover the whole text.
    EXPECT_NE(SendMessageW(host.Item(IDC_WINDOW_LIST), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(Entry(first_).c_str())),
              CB_ERR);
}

TEST_F(CaptureAreaWindowListTest, AnEmptyStoredTitleShowsNoWindowChosenAndWritesNoTitle) {
    HostedPage& host = Host();
    ASSERT_GT(host.ComboCount(IDC_WINDOW_LIST), 1);
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), L"<none>") << "nothing looks chosen that is not";
    // Clicking the window button always makes the page dirty, so Apply() really writes here.
    // Without it the empty title below would prove nothing.
    host.Click(IDC_MODE_WINDOW);
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"") << "the shown item was never chosen";
    EXPECT_EQ(Source(), 1);
}

TEST_F(CaptureAreaWindowListTest, AnUnappliedChoiceIsForgottenOnReactivationButTypedValuesStay) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(0, 0, 640, 480);
    Bstr title(L"List Target One");
    ASSERT_EQ(Area().SetWindowToCapture(title.get()), S_OK);
    HostedPage& host = Host();
    host.Choose(IDC_WINDOW_LIST, Entry(second_));
    host.Type(IDC_REGION_WIDTH, L"800");
    // Activating again refreshes the window list from the filter but leaves the edits alone. The
    // page also stays dirty, since the 800 typed before still reaches the filter on Apply().
    host.Deactivate();
    host.Activate();
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), Entry(first_)) << "read from the filter again";
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), L"800");
    ASSERT_EQ(host.Apply(), S_OK);
    // The stored text comes back exactly as it was, not widened to the full title of the window it
    // matched.
    EXPECT_EQ(WindowTitle(), L"List Target One");
    LONG width = 0;
    Area().GetCaptureRectWidth(&width);
    EXPECT_EQ(width, 800);
}

// The Finder Tool, dragged with real mouse input from its control.
class FinderToolTest : public CaptureAreaPageTest {
protected:
    // The Finder Tool is enabled only in window mode, hence source 1. Both targets are painted in
    // a known colour and raised to the top, so that the pixels read later are theirs and the
    // pointer really meets them.
    void SetUp() override {
        CaptureAreaPageTest::SetUp();
        ASSERT_EQ(Area().SetCaptureAreaSource(1), S_OK);
        titled_.Fill(kTargetColour);
        untitled_.Fill(kTargetColour);
        SetWindowPos(titled_.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        SetWindowPos(untitled_.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        PumpMessages(100);
    }

    // Presses the left button at the middle of the control and leaves it down; Release() or a
    // cancelled drag must follow. The input reaches the page only while messages are pumped, so
    // the move is handled before the press, and the press before the caller goes on.
    void PressOnFinder(HostedPage& host) {
        RECT tool{};
        GetWindowRect(host.Item(IDC_FINDER_TOOL), &tool);
        finderTool_ = tool;
        MovePointerTo((tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2);
        PumpMessages(20);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        PumpMessages(50);
    }
    // The pumping lets the page handle the movement and draw or remove the outline before a test
    // reads pixels.
    void MoveOver(int x, int y) {
        MovePointerTo(x, y);
        PumpMessages(80);
    }
    void Release() {
        SendMouse(MOUSEEVENTF_LEFTUP);
        PumpMessages(150);
    }
    // Reads what is visible at a screen position, whichever window drew it. A point off the screen
    // yields CLR_INVALID, which equals neither test colour. The device context has to be released
    // after each read.
    static COLORREF ScreenPixel(int x, int y) {
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return colour;
    }
    // A point on the highlight's 5-pixel outline of the titled target.
    COLORREF TitledOutline() { return ScreenPixel(kTitledX + 2, kTitledY + 60); }

    // With these values TitledOutline() reads (702, 210), 2 pixels in from the left edge and so
    // within the 5-pixel outline.
    static constexpr int kTitledX = 700, kTitledY = 150;
    TestWindow titled_{L"Lumaren Finder Target", kTitledX, kTitledY, 300, 200, L"LumarenTestWindow", kPopupStyle};
    // The empty title forces the page to identify this window by its handle. It starts at y 500,
    // clear of the titled one, which ends at 350.
    TestWindow untitled_{L"", 700, 500, 300, 200, L"LumarenTestWindow", kPopupStyle};
    // Where the control was at the last press, in screen coordinates; all zero until
    // PressOnFinder() has run.
    RECT finderTool_{};
};

TEST_F(FinderToolTest, DraggingOntoAWindowHighlightsItAndApplyWritesItsTitle) {
    HostedPage& host = Host();
    PressOnFinder(host);
    POINT pointer{};
    GetCursorPos(&pointer);
    EXPECT_EQ(pointer.x, finderTool_.left + 15) << "the pointer jumps to the bullseye";
    EXPECT_EQ(pointer.y, finderTool_.top + 18);
    EXPECT_EQ(GetCapture(), host.Dialog()) << "the page follows the pointer everywhere";

    // Pressing alone must not outline anything; this reading is also the baseline for the change
    // after the move.
    EXPECT_EQ(TitledOutline(), kTargetColour);
    MoveOver(850, 250);
    EXPECT_EQ(TitledOutline(), kHighlightColour) << "the window under the pointer is outlined";

    // Over the page itself and one of its controls: the highlight stays.
    RECT dialog{};
    GetWindowRect(host.Dialog(), &dialog);
    // This spot belongs to the dialog itself. A window that may not be picked does not clear the
    // last good one, so the target keeps its outline.
    MoveOver(dialog.left + 200, dialog.top + 8);
    RECT edit{};
    GetWindowRect(host.Item(IDC_REGION_LEFT), &edit);
    MoveOver((edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2);
    EXPECT_EQ(TitledOutline(), kHighlightColour);

    // The pointer returns to the middle of the target, so the release happens over the window that
    // is to be picked.
    MoveOver(850, 250);
    Release();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(TitledOutline(), kTargetColour) << "the highlight is removed at the end";
    EXPECT_TRUE(host.IsDirty());
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), lumaren::WindowFinder::ListEntry(titled_.Handle()));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren Finder Target");
}

TEST_F(FinderToolTest, AWindowWithoutATitleIsWrittenByHandle) {
    HostedPage& host = Host();
    PressOnFinder(host);
    MoveOver(850, 600);
    Release();
    const std::wstring selected = host.ComboSelection(IDC_WINDOW_LIST);
    // An entry ends with the window's title, so without one it ends with the separator. The size
    // is checked first because size() - 2 on a shorter string would wrap to a huge position.
    ASSERT_GE(selected.size(), 2u);
    EXPECT_EQ(selected.substr(selected.size() - 2), L": ") << selected;
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"");
    DWORD handle = 0;
    Area().GetWindowHandleToCapture(&handle);
    // The filter keeps the handle as a DWORD, so the pointer-sized HWND is cut to 32 bits for the
    // comparison. Window handles use no more than that, even in 64-bit programs.
    EXPECT_EQ(handle, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(untitled_.Handle())));
}

TEST_F(FinderToolTest, ADragOverNothingEligibleChangesNothingButMarksDirty) {
    Bstr title(L"Lumaren Finder Target");
    ASSERT_EQ(Area().SetWindowToCapture(title.get()), S_OK);
    HostedPage& host = Host();
    const std::wstring before = host.ComboSelection(IDC_WINDOW_LIST);
    const int count = host.ComboCount(IDC_WINDOW_LIST);
    PressOnFinder(host);
    RECT dialog{};
    GetWindowRect(host.Dialog(), &dialog);
    // The pointer never leaves the page during this drag, so there is no window to pick. The
    // release still marks the page dirty, and Apply() then leaves the same title in the filter.
    MoveOver(dialog.left + 200, dialog.top + 8);
    Release();
    EXPECT_TRUE(host.IsDirty());
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), before);
    EXPECT_EQ(host.ComboCount(IDC_WINDOW_LIST), count);
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren Finder Target");
}

TEST_F(FinderToolTest, ALaterEmptyDragTakesThePreviouslyPickedWindowAgain) {
    HostedPage& host = Host();
    PressOnFinder(host);
    MoveOver(850, 250);
    Release();
    // Replaces the selection left by the first drag, so the last checks depend on what the second
    // drag does.
    host.Choose(IDC_WINDOW_LIST, host.ComboItem(IDC_WINDOW_LIST, 0));
    // A second press this soon would be a double click, which is no drag.
    PumpMessages(GetDoubleClickTime() + 50);
    // Pressed and released without a movement, so the pointer meets only the page. The page then
    // falls back on the window it remembers from the first drag.
    PressOnFinder(host);
    Release();
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), lumaren::WindowFinder::ListEntry(titled_.Handle()));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren Finder Target");
}

class FinderOtherProgramTest : public FinderToolTest {
protected:
    // The base class runs first, so this window ends up above the other targets. The longer wait
    // gives the helper process, which paints its own window, time to do so after the move.
    void SetUp() override {
        FinderToolTest::SetUp();
        ASSERT_NE(other_.Handle(), nullptr);
        SetWindowPos(other_.Handle(), HWND_TOP, kOtherX, kOtherY, 300, 200, SWP_SHOWWINDOW);
        PumpMessages(300);
    }
    // The window covers x 1200 to 1500, well to the right of the titled target, which ends at
    // 1000.
    static constexpr int kOtherX = 1200, kOtherY = 150;
    HelperProcessWindow other_{L"Lumaren Finder Other Program", L"LumarenFinderOther"};
};

// The mouse capture brings the page every movement and the release, over
// any program's window: the Finder's main use.
TEST_F(FinderOtherProgramTest, ADragOntoAnotherProgramsWindowPicksIt) {
    HostedPage& host = Host();
    PressOnFinder(host);
    // Two movements inside the window, to (1300, 240) and (1350, 250), show that tracking goes on
    // after the pointer has entered it. The pixel read next, (1202, 250), lies on the left side of
    // the outline.
    MoveOver(kOtherX + 100, kOtherY + 90);
    MoveOver(kOtherX + 150, kOtherY + 100);
    EXPECT_EQ(ScreenPixel(kOtherX + 2, kOtherY + 100), kHighlightColour);
    Release();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), lumaren::WindowFinder::ListEntry(other_.Handle()));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren Finder Other Program");
}

// Wine does not grab the X pointer for a mouse capture: once a user's own
// mouse (X input, unlike SendInput above) is over another program's window,
// that program gets the movements and the release, and the page holding the
// capture hears nothing. Over a window of the page's own program the drag
// goes on. Escape ends the drag that cannot end.
TEST_F(FinderOtherProgramTest, UnderWineAUsersMouseOverAnotherProgramNoLongerReachesTheDrag) {
    if (!XInputAvailable()) GTEST_SKIP() << "needs Wine and xdotool";
    HostedPage& host = Host();
    RECT tool{};
    GetWindowRect(host.Item(IDC_FINDER_TOOL), &tool);
    ASSERT_TRUE(XMovePointerTo((tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2));
    PumpMessages(100);
    XLeftButton(true);
    PumpMessages(200);
    ASSERT_EQ(GetCapture(), host.Dialog()) << "the drag began";
    // The program's own target comes first: its outline proves that X input does reach the drag,
    // so the missing outline further on is due to the other program's window.
    ASSERT_TRUE(XMovePointerTo(850, 250));
    PumpMessages(200);
    EXPECT_EQ(TitledOutline(), kHighlightColour) << "a window of this program is tracked";
    ASSERT_TRUE(XMovePointerTo(kOtherX + 100, kOtherY + 90));
    PumpMessages(100);
    ASSERT_TRUE(XMovePointerTo(kOtherX + 150, kOtherY + 100));
    PumpMessages(200);
    EXPECT_NE(ScreenPixel(kOtherX + 2, kOtherY + 100), kHighlightColour) << "the other program is not tracked";
    XLeftButton(false);
    PumpMessages(200);
    // The button is up by now, but the page still holds the capture and its drag is still open.
    EXPECT_EQ(GetCapture(), host.Dialog()) << "the release went to the other program";
    EXPECT_FALSE(host.IsDirty());

    PressKey(VK_ESCAPE);
    PumpMessages(100);
    EXPECT_EQ(GetCapture(), nullptr) << "Escape ends the drag";
    EXPECT_EQ(TitledOutline(), kTargetColour);
    EXPECT_FALSE(host.IsDirty());
    // The page is clean, so Apply() writes nothing and the title stays empty.
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"");
}

// The frame's own buttons are part of the frame: the Finder never picks them.
TEST_F(FinderToolTest, ADragEndingOnTheFramesOwnButtonPicksNothing) {
    Bstr title(L"Lumaren Finder Target");
    ASSERT_EQ(Area().SetWindowToCapture(title.get()), S_OK);
    HostedPage& host = Host();
    // The page is kept to a height of 480 so that it does not cover the button, which is placed
    // below it in the frame at y 500 to 528.
    RECT page{0, 0, 440, 480};
    ASSERT_EQ(host.Page()->Move(&page), S_OK);
    HWND ok = host.Frame().AddChild(L"BUTTON", L"OK", 300, 500, 90, 28);
    ASSERT_NE(ok, nullptr);
    PumpMessages(50);
    const std::wstring before = host.ComboSelection(IDC_WINDOW_LIST);
    const int count = host.ComboCount(IDC_WINDOW_LIST);
    PressOnFinder(host);
    RECT button{};
    GetWindowRect(ok, &button);
    // The drag goes from button to caption and back to the button, so it meets both a child of the
    // frame and the frame itself, and ends on the child.
    MoveOver((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    RECT frame{};
    GetWindowRect(host.Frame().Handle(), &frame);
    MoveOver(frame.left + 150, frame.top + 8);  // the frame's caption
    MoveOver((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    Release();
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), before);
    EXPECT_EQ(host.ComboCount(IDC_WINDOW_LIST), count) << "no entry for the button or the frame";
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"Lumaren Finder Target");
    DWORD handle = 0;
    Area().GetWindowHandleToCapture(&handle);
    // The title alone would not show a wrong pick here, since a window can also be written by its
    // handle.
    EXPECT_NE(handle, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(ok)));
}

// Escape ends the drag as if it never began: no pick, nothing to apply.
TEST_F(FinderToolTest, EscapeCancelsTheDragOnly) {
    HostedPage& host = Host();
    const std::wstring before = host.ComboSelection(IDC_WINDOW_LIST);
    PressOnFinder(host);
    MoveOver(850, 250);
    ASSERT_EQ(TitledOutline(), kHighlightColour);
    PressKey(VK_ESCAPE);
    PumpMessages(100);
    EXPECT_EQ(GetCapture(), nullptr) << "the page lets the mouse go";
    EXPECT_EQ(TitledOutline(), kTargetColour) << "the highlight is removed";
    // Still inside the target, but 10 pixels lower, so this is a real movement. If the page were
    // still tracking, the outline would come back.
    MoveOver(850, 260);
    EXPECT_EQ(TitledOutline(), kTargetColour) << "the drag is over";
    // The button has been down since PressOnFinder(). This late release must not be taken for the
    // end of a drag.
    Release();
    EXPECT_FALSE(host.IsDirty());
    EXPECT_EQ(host.ComboSelection(IDC_WINDOW_LIST), before);
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"");
}

TEST_F(FinderToolTest, LosingTheMouseCaptureEndsTheDragCleanly) {
    HostedPage& host = Host();
    TestWindow other(L"Lumaren Capture Taker", 100, 700, 200, 100);
    PressOnFinder(host);
    MoveOver(850, 250);
    ASSERT_EQ(TitledOutline(), kHighlightColour);
    // The window that loses the capture is told so with WM_CAPTURECHANGED, even within one thread.
    // The page has to end the drag on that, because it can no longer count on seeing the release.
    SetCapture(other.Handle());  // as another window of the thread may
    PumpMessages(100);
    EXPECT_EQ(TitledOutline(), kTargetColour) << "the highlight is removed";
    // Frees the mouse from the other window, so that the movement below goes to whatever lies
    // under the pointer.
    ReleaseCapture();
    MoveOver(850, 260);
    EXPECT_EQ(TitledOutline(), kTargetColour) << "the page no longer tracks the pointer";
    Release();
    EXPECT_FALSE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(WindowTitle(), L"");
}

// "Pick region" runs the region selector modally on the page's thread; the
// clicks come from another thread.
class PickRegionTest : public CaptureAreaPageTest {
protected:
    // Runs the gesture on a second thread while this one pumps messages: the selector's modal loop
    // occupies the page's thread until the selection ends. If no selector appears within about 3
    // seconds (300 tries of 10 ms), the gesture is skipped and done is still set, so the wait ends
    // and the caller's checks fail instead of hanging.
    template <typename Gesture>
    void PickWith(HostedPage& host, Gesture gesture) {
        // Written by the user thread and read by this one, hence atomic.
        std::atomic<bool> done{false};
        // Fetched before the thread starts, so that the thread works with a plain handle and does
        // not touch the host.
        HWND dialog = host.Dialog();
        std::thread user([&] {
            HWND selector = nullptr;
            for (int i = 0; i < 300 && !selector; ++i, Sleep(10))
                selector = FindWindowW(lumaren::kRegionSelectorClass, nullptr);
            // The selector listens once it has disabled its owner.
            for (int i = 0; i < 300 && selector && IsWindowEnabled(dialog); ++i) Sleep(10);
            Sleep(100);
            if (selector) gesture();
            done = true;
        });
        // Posting returns at once; the click, and with it the whole modal selection, is then
        // handled inside PumpMessages() below.
        PostMessageW(host.Item(IDC_PICK_REGION), BM_CLICK, 0, 0);
        for (int i = 0; i < 500 && !done; ++i) PumpMessages(10);
        // The thread uses done, dialog and gesture by reference, so it has to end before this
        // function returns.
        user.join();
        PumpMessages(50);
    }
    // Runs on the user thread and pumps nothing: the selector gets its input on the page's thread.
    static void Click(int x, int y) {
        MovePointerTo(x, y);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
    }
};

TEST_F(PickRegionTest, TheMarkedRectangleFillsTheEditsAndIsApplied) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(0, 0, 640, 480);
    HostedPage& host = Host();
    // The second corner lies above and to the left of the first, so the corners have to be sorted:
    // left 600, top 500, width 1200 - 600 = 600, height 900 - 500 = 400.
    PickWith(host, [] {
        Click(1200, 900);
        Click(600, 500);
    });
    EXPECT_EQ(host.Text(IDC_REGION_LEFT), L"600");
    EXPECT_EQ(host.Text(IDC_REGION_TOP), L"500");
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), L"600");
    EXPECT_EQ(host.Text(IDC_REGION_HEIGHT), L"400");
    EXPECT_TRUE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    LONG left = 0, top = 0, width = 0, height = 0;
    Area().GetCaptureRectLeft(&left);
    Area().GetCaptureRectTop(&top);
    Area().GetCaptureRectWidth(&width);
    Area().GetCaptureRectHeight(&height);
    EXPECT_EQ(left, 600);
    EXPECT_EQ(top, 500);
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);
}

TEST_F(PickRegionTest, ADragMarksTheRectangleToo) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(0, 0, 640, 480);
    HostedPage& host = Host();
    // The corners (200, 150) and (840, 630) give 640 by 480. That equals the stored size, so it is
    // the new origin and the dirty flag that show the pick arrived.
    PickWith(host, [] {
        MovePointerTo(200, 150);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        MovePointerTo(500, 400);
        MovePointerTo(840, 630);
        SendMouse(MOUSEEVENTF_LEFTUP);
    });
    EXPECT_EQ(host.Text(IDC_REGION_LEFT), L"200");
    EXPECT_EQ(host.Text(IDC_REGION_TOP), L"150");
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), L"640");
    EXPECT_EQ(host.Text(IDC_REGION_HEIGHT), L"480");
    EXPECT_TRUE(host.IsDirty());
}

TEST_F(PickRegionTest, CancellingLeavesTheEditsAsTheyWere) {
    ASSERT_EQ(Area().SetCaptureAreaSource(0), S_OK);
    SetRegion(5, 6, 320, 200);
    HostedPage& host = Host();
    // Escape comes before any corner is marked, so there is no rectangle to hand back and the page
    // must stay clean.
    PickWith(host, [] {
        MovePointerTo(400, 400);
        PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(host.Text(IDC_REGION_LEFT), L"5");
    EXPECT_EQ(host.Text(IDC_REGION_WIDTH), L"320");
    EXPECT_FALSE(host.IsDirty());
    // The selector disables its owner while it is open, so cancelling has to enable the dialog
    // again as well.
    EXPECT_TRUE(IsWindowEnabled(host.Dialog())) << "the page is usable again";
}

}  // namespace
