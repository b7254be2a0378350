// The Video page hosted for real: the frame-rate list, the output size, the
// mouse settings and their enabling, the colour swatches and dialogs, and
// what apply writes to the filter.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>
#include <colordlg.h>

#include <atomic>
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "resources/resource.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"
#include "tests/support/stream_config.h"
#include "tests/ui/page_host.h"
#include "ui/frame_rate_choices.h"
#include "ui/property_pages.h"
#include "ui/video_page.h"

namespace {

using namespace testing_support;

// Fixture for the page that CreateVideoPage makes. A test gives the filter its values through
// Video() first and then calls Host(), because the page shows, and later writes back, what it read
// on opening. A value set afterwards goes unnoticed by the page, which the spot radius test relies
// on.
class VideoPageTest : public PageTest {
protected:
    VideoPageTest() : PageTest(&lumaren::CreateVideoPage) {}
    void SetUp() override {
        PageTest::SetUp();
        // Video() dereferences this pointer without a check. A fatal failure in SetUp keeps the
        // test body from running, so a filter without the interface fails here.
        ASSERT_TRUE(filter_->video);
    }
    IVideoProperties& Video() { return *filter_->video.Get(); }
    float Fps() {
        float fps = 0;
        Video().GetFPS(&fps);
        return fps;
    }
    // Takes the getter as a member pointer, so one helper serves the different VARIANT_BOOL
    // settings. VARIANT_TRUE is -1 and the comparison is exact, so a getter that answered 1 would
    // count as false.
    bool Flag(HRESULT (STDMETHODCALLTYPE IVideoProperties::*getter)(VARIANT_BOOL*)) {
        VARIANT_BOOL value = VARIANT_FALSE;
        (Video().*getter)(&value);
        return value == VARIANT_TRUE;
    }
    LONG Number(HRESULT (STDMETHODCALLTYPE IVideoProperties::*getter)(LONG*)) {
        // A start value no test expects, so a getter that writes nothing makes the comparison
        // fail.
        LONG value = -12345;
        (Video().*getter)(&value);
        return value;
    }
    // The colour of the picture a swatch control shows.
    COLORREF SwatchColour(int id) {
        auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(Host().Item(id), STM_GETIMAGE, IMAGE_BITMAP, 0));
        // RGB() leaves the top byte zero and CLR_INVALID has it set, so a swatch without a picture
        // can't equal an expected colour.
        if (!bitmap) return CLR_INVALID;
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(dc, bitmap);
        // Reads two pixels in from the left and top edges, so a thin border would not be taken for
        // the colour.
        const COLORREF colour = GetPixel(dc, 2, 2);
        // A bitmap can be selected into one device context at a time, so it has to be let go
        // before others can draw with it.
        SelectObject(dc, previous);
        DeleteDC(dc);
        return colour;
    }

};

// A rate the filter holds before the page opens, with the text the box should show and the length
// of the list. Nine rates are listed; a stored rate that is not among them adds a tenth, written
// with three decimals. 29.97 is 0.006 away from the listed 29.976, so it gets its own item.
struct FrameRateCase {
    float stored;
    const wchar_t* selected;
    int items;
};

class VideoFrameRateList : public VideoPageTest, public ::testing::WithParamInterface<FrameRateCase> {};

TEST_P(VideoFrameRateList, OffersTheChoicesAndSelectsTheStoredRate) {
    const FrameRateCase& c = GetParam();
    ASSERT_EQ(Video().SetFPS(c.stored), S_OK);
    HostedPage& host = Host();
    EXPECT_EQ(host.ComboCount(IDC_FRAME_RATE), c.items);
    EXPECT_EQ(host.ComboSelection(IDC_FRAME_RATE), c.selected);
    EXPECT_EQ(host.Text(IDC_FRAME_RATE), c.selected);
    EXPECT_FALSE(host.IsDirty());
}

// One item per rate: 25 selects the listed "25.0", not an added "25.000".
INSTANTIATE_TEST_SUITE_P(Rates, VideoFrameRateList,
                         ::testing::Values(FrameRateCase{25.0f, L"25.0", 9},
                                           FrameRateCase{29.976f, L"29.976", 9},
                                           FrameRateCase{23.976f, L"23.976", 9},
                                           FrameRateCase{10.0f, L"10.0", 9},
                                           FrameRateCase{30.0f, L"30.0", 9},
                                           FrameRateCase{60.0f, L"60.0", 9},
                                           FrameRateCase{29.97f, L"29.970", 10},
                                           FrameRateCase{7.5f, L"7.500", 10}));

TEST_F(VideoPageTest, TheListIsInNumericOrder) {
    // The rate's own item takes its place among the choices.
    ASSERT_EQ(Video().SetFPS(12.5f), S_OK);
    HostedPage& host = Host();
    std::vector<std::wstring> items;
    for (int i = 0; i < host.ComboCount(IDC_FRAME_RATE); ++i) items.push_back(host.ComboItem(IDC_FRAME_RATE, i));
    const std::vector<std::wstring> sorted = {L"10.0", L"12.500", L"15.0", L"20.0", L"23.976",
                                              L"25.0", L"29.976", L"30.0",   L"50.0", L"60.0"};
    EXPECT_EQ(items, sorted);
}

// Calls FrameRateListFor without a page. 5 and 120 show that the order is by value: sorted as
// text, "5.000" would come last and "120.000" second. 25.0004 counts as the listed 25.0 while
// 25.002 gets an item, so the tolerance lies somewhere between 0.0004 and 0.002.
TEST(FrameRateList, ChoicesAndTheRatesOwnItem) {
    const struct {
        float rate;
        std::vector<std::wstring> items;
        size_t selected;
    } cases[] = {
        {25.0f, {L"10.0", L"25.0", L"30.0"}, 1},
        {30.0f, {L"10.0", L"25.0", L"30.0"}, 2},
        {5.0f, {L"5.000", L"10.0", L"25.0", L"30.0"}, 0},
        {120.0f, {L"10.0", L"25.0", L"30.0", L"120.000"}, 3},
        {25.0004f, {L"10.0", L"25.0", L"30.0"}, 1},
        {25.002f, {L"10.0", L"25.0", L"25.002", L"30.0"}, 2},
    };
    for (const auto& c : cases) {
        // The doubled semicolon leaves an empty entry, which must not become an item.
        const lumaren::FrameRateList list = lumaren::FrameRateListFor(L"10.0;25.0;;30.0", c.rate);
        EXPECT_EQ(list.items, c.items) << c.rate;
        EXPECT_EQ(list.selected, c.selected) << c.rate;
    }
}

TEST_F(VideoPageTest, ATypedRateIsAppliedAndAnEmptyBoxKeepsThePreviousOne) {
    ASSERT_EQ(Video().SetFPS(20.0f), S_OK);
    HostedPage& host = Host();
    SetDlgItemTextW(host.Dialog(), IDC_FRAME_RATE, L"12.5");
    // Setting the text from code does not stand for typing, so the test sends the notification a
    // user's edit would cause, with the control id and code in wParam and the combo's window in
    // lParam.
    SendMessageW(host.Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FRAME_RATE, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(host.Item(IDC_FRAME_RATE)));
    EXPECT_TRUE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_FLOAT_EQ(Fps(), 12.5f);

    // The first Apply wrote 12.5, so that is the rate to keep, not the 20 the test began with.
    SetDlgItemTextW(host.Dialog(), IDC_FRAME_RATE, L"");
    SendMessageW(host.Dialog(), WM_COMMAND, MAKEWPARAM(IDC_FRAME_RATE, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(host.Item(IDC_FRAME_RATE)));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_FLOAT_EQ(Fps(), 12.5f);
}

TEST_F(VideoPageTest, AChosenRateIsApplied) {
    ASSERT_EQ(Video().SetFPS(20.0f), S_OK);
    HostedPage& host = Host();
    host.Choose(IDC_FRAME_RATE, L"29.976");
    EXPECT_TRUE(host.IsDirty());
    ASSERT_EQ(host.Apply(), S_OK);
    // The tolerance leaves room for rounding on the way, yet 29.97 and 30 would still fail.
    EXPECT_NEAR(Fps(), 29.976f, 1e-4);
}

TEST_F(VideoPageTest, ATypedRateNotAppliedIsLostOnReactivation) {
    ASSERT_EQ(Video().SetFPS(15.0f), S_OK);
    HostedPage& host = Host();
    // No edit notification follows and nothing is applied, so the filter still has 15 when the
    // page is activated again and fills the box from it.
    SetDlgItemTextW(host.Dialog(), IDC_FRAME_RATE, L"12.5");
    host.Type(IDC_OUTPUT_WIDTH, L"800");
    host.Deactivate();
    host.Activate();
    EXPECT_EQ(host.Text(IDC_FRAME_RATE), L"15.0") << "the listed item of the filter's rate";
    EXPECT_EQ(host.Text(IDC_OUTPUT_WIDTH), L"800") << "other edits stay in the page";
}

TEST_F(VideoPageTest, OpensWithTheFilterValues) {
    // Values that could be mixed up differ: 800 against 600, and the three colours have their 200
    // in red, green and blue in turn.
    ASSERT_EQ(Video().SetMatchOutputSizeToSourceSize(VARIANT_FALSE), S_OK);
    ASSERT_EQ(Video().SetOutputWidth(800), S_OK);
    ASSERT_EQ(Video().SetOutputHeight(600), S_OK);
    ASSERT_EQ(Video().SetCaptureMouseCursor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Video().SetAnimateMouseButtons(VARIANT_FALSE), S_OK);
    ASSERT_EQ(Video().SetAnimateMouseClicks(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Video().SetMouseAnimationDuration(750), S_OK);
    ASSERT_EQ(Video().SetShowMouseHotSpot(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Video().SetMouseCursorLeftClickAnimationColor(RGB(200, 10, 20)), S_OK);
    ASSERT_EQ(Video().SetMouseCursorRightClickAnimationColor(RGB(10, 200, 20)), S_OK);
    ASSERT_EQ(Video().SetMouseHotSpotColor(RGB(10, 20, 200)), S_OK);
    HostedPage& host = Host();
    EXPECT_EQ(host.Text(IDC_OUTPUT_WIDTH), L"800");
    EXPECT_EQ(host.Text(IDC_OUTPUT_HEIGHT), L"600");
    EXPECT_FALSE(host.Checked(IDC_RESIZE_CAPTURED));
    EXPECT_TRUE(host.Checked(IDC_CAPTURE_MOUSE_CURSOR));
    EXPECT_FALSE(host.Checked(IDC_ANIMATE_MOUSE_BUTTONS));
    EXPECT_TRUE(host.Checked(IDC_ANIMATE_MOUSE_CLICKS));
    EXPECT_EQ(host.Text(IDC_ANIMATION_DURATION), L"750");
    EXPECT_TRUE(host.Checked(IDC_SHOW_MOUSE_HOT_SPOT));
    EXPECT_EQ(SwatchColour(IDC_LEFT_CLICK_SWATCH), RGB(200, 10, 20));
    EXPECT_EQ(SwatchColour(IDC_RIGHT_CLICK_SWATCH), RGB(10, 200, 20));
    EXPECT_EQ(SwatchColour(IDC_HOT_SPOT_SWATCH), RGB(10, 20, 200));
    EXPECT_FALSE(host.IsDirty());
}

// A host's stream format is the filter's live output size and rate.
TEST_F(VideoPageTest, OpensWithTheFormatAHostSet) {
    ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(FindPin(filter_->filter.Get(), PINDIR_OUTPUT).As(&config), S_OK);
    // 333333 units of 100 ns give 10000000 / 333333 = 30.00003 frames a second. That is close
    // enough to the listed 30.0 to select it, so no "30.000" is added.
    dshow::CMediaType wanted = HostType(config.Get(), MEDIASUBTYPE_RGB24, 1280, 720, 333333);
    ASSERT_EQ(config->SetFormat(&wanted), S_OK);
    HostedPage& host = Host();
    EXPECT_EQ(host.Text(IDC_OUTPUT_WIDTH), L"1280");
    EXPECT_EQ(host.Text(IDC_OUTPUT_HEIGHT), L"720");
    EXPECT_EQ(host.Text(IDC_FRAME_RATE), L"30.0") << "the listed rate";
}

TEST_F(VideoPageTest, ClearingCaptureMouseCursorDisablesWhatDependsOnIt) {
    ASSERT_EQ(Video().SetCaptureMouseCursor(VARIANT_TRUE), S_OK);
    HostedPage& host = Host();
    const int dependent[] = {IDC_ANIMATE_MOUSE_BUTTONS, IDC_ANIMATE_MOUSE_CLICKS, IDC_LEFT_CLICK_CHOOSE,
                             IDC_RIGHT_CLICK_CHOOSE,    IDC_ANIMATION_DURATION,   IDC_SHOW_MOUSE_HOT_SPOT,
                             IDC_HOT_SPOT_CHOOSE};
    // The swatches just show a colour, so they stay enabled even while their choose buttons are
    // disabled.
    const int independent[] = {IDC_LEFT_CLICK_SWATCH, IDC_RIGHT_CLICK_SWATCH, IDC_HOT_SPOT_SWATCH,
                               IDC_CAPTURE_MOUSE_CURSOR, IDC_FRAME_RATE};
    // Has to hold before the click, or the checks after it would also pass on a page that never
    // enables these.
    for (int id : dependent) EXPECT_TRUE(host.Enabled(id)) << id;
    host.Click(IDC_CAPTURE_MOUSE_CURSOR);
    EXPECT_TRUE(host.IsDirty());
    for (int id : dependent) EXPECT_FALSE(host.Enabled(id)) << id;
    for (int id : independent) EXPECT_TRUE(host.Enabled(id)) << id;
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_FALSE(Flag(&IVideoProperties::GetCaptureMouseCursor));

    // Reactivating involves no click on the box, so the enabling has to follow the loaded value as
    // well.
    host.Deactivate();
    host.Activate();
    for (int id : dependent) EXPECT_FALSE(host.Enabled(id)) << "after reopening: " << id;
    host.Click(IDC_CAPTURE_MOUSE_CURSOR);
    for (int id : dependent) EXPECT_TRUE(host.Enabled(id)) << id;
}

TEST_F(VideoPageTest, ResizeCapturedIsWrittenAndDecidesWhetherTheSizeEditsMatter) {
    ASSERT_EQ(Video().SetMatchOutputSizeToSourceSize(VARIANT_FALSE), S_OK);
    HostedPage& host = Host();
    EXPECT_TRUE(host.Enabled(IDC_OUTPUT_WIDTH)) << "the frames are scaled to the typed size";
    EXPECT_TRUE(host.Enabled(IDC_OUTPUT_HEIGHT));
    // Checking this box disables the size edits at once, before anything is applied. It maps to
    // the match-source flag in the same sense, checked for true.
    host.Click(IDC_RESIZE_CAPTURED);
    EXPECT_FALSE(host.Enabled(IDC_OUTPUT_WIDTH)) << "the size follows the captured size";
    EXPECT_FALSE(host.Enabled(IDC_OUTPUT_HEIGHT));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_TRUE(Flag(&IVideoProperties::GetMatchOutputSizeToSourceSize));
    host.Click(IDC_RESIZE_CAPTURED);
    EXPECT_TRUE(host.Enabled(IDC_OUTPUT_WIDTH));
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_FALSE(Flag(&IVideoProperties::GetMatchOutputSizeToSourceSize));
}

TEST_F(VideoPageTest, TypedNumbersAreAppliedAndTextThatIsNoNumberKeepsTheValue) {
    ASSERT_EQ(Video().SetOutputWidth(640), S_OK);
    ASSERT_EQ(Video().SetOutputHeight(480), S_OK);
    ASSERT_EQ(Video().SetMouseAnimationDuration(500), S_OK);
    HostedPage& host = Host();
    // Leading digits count and the rest is dropped, so "800x" gives 800; "tall" has no digits and
    // leaves 480; the blank before 250 is skipped.
    host.Type(IDC_OUTPUT_WIDTH, L"800x");
    host.Type(IDC_OUTPUT_HEIGHT, L"tall");
    host.Type(IDC_ANIMATION_DURATION, L" 250");
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(Number(&IVideoProperties::GetOutputWidth), 800);
    EXPECT_EQ(Number(&IVideoProperties::GetOutputHeight), 480);
    EXPECT_EQ(Number(&IVideoProperties::GetMouseAnimationDuration), 250);
}

TEST_F(VideoPageTest, CheckBoxesAreApplied) {
    // The three boxes clicked below are disabled while this is off, so it has to be on for the
    // clicks to work.
    ASSERT_EQ(Video().SetCaptureMouseCursor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Video().SetAnimateMouseButtons(VARIANT_FALSE), S_OK);
    ASSERT_EQ(Video().SetAnimateMouseClicks(VARIANT_FALSE), S_OK);
    ASSERT_EQ(Video().SetShowMouseHotSpot(VARIANT_FALSE), S_OK);
    HostedPage& host = Host();
    host.Click(IDC_ANIMATE_MOUSE_BUTTONS);
    host.Click(IDC_ANIMATE_MOUSE_CLICKS);
    host.Click(IDC_SHOW_MOUSE_HOT_SPOT);
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_TRUE(Flag(&IVideoProperties::GetAnimateMouseButtons));
    EXPECT_TRUE(Flag(&IVideoProperties::GetAnimateMouseClicks));
    EXPECT_TRUE(Flag(&IVideoProperties::GetShowMouseHotSpot));
    EXPECT_TRUE(Flag(&IVideoProperties::GetCaptureMouseCursor));
}

TEST_F(VideoPageTest, EveryApplyWritesTheSpotRadiusItRead) {
    ASSERT_EQ(Video().SetMouseSpotRadius(17), S_OK);
    HostedPage& host = Host();
    // Changed behind the open page, which read 17. The click below touches another setting, yet
    // Apply writes the 17 back over the 9.
    ASSERT_EQ(Video().SetMouseSpotRadius(9), S_OK);
    host.Click(IDC_SHOW_MOUSE_HOT_SPOT);
    ASSERT_EQ(host.Apply(), S_OK);
    EXPECT_EQ(Number(&IVideoProperties::GetMouseSpotRadius), 17);
}

TEST_F(VideoPageTest, ARefusedValueIsNotAppliedAndTheOthersAre) {
    ASSERT_EQ(Video().SetFPS(15.0f), S_OK);
    HostedPage& host = Host();
    // This is a number, so unlike an empty box it gets as far as the filter, which turns it down.
    // Apply goes on after that, so the duration still arrives.
    SetDlgItemTextW(host.Dialog(), IDC_FRAME_RATE, L"0.0001");
    host.Type(IDC_ANIMATION_DURATION, L"300");
    EXPECT_EQ(host.Apply(), S_OK) << "the page ignores the setters' results";
    EXPECT_FLOAT_EQ(Fps(), 15.0f) << "a rate the filter refuses";
    EXPECT_EQ(Number(&IVideoProperties::GetMouseAnimationDuration), 300);
}

// Drives the colour dialog that a "..." button opens on the page's thread.
class ColourDialogTest : public VideoPageTest {
protected:
    // Clicks the button and lets answer work on the dialog from another thread.
    void RunColourDialog(int button, std::function<void(HWND)> answer) {
        const DWORD pageThread = GetCurrentThreadId();
        std::atomic<bool> done{false};
        std::atomic<bool> found{false};
        // The dialog is modal and holds the page's thread until it closes, so the answer has to
        // come from a second thread, started before the click. It uses the locals by reference,
        // which is why join comes before any return.
        std::thread user([&] {
            HWND dialog = nullptr;
            // Tries up to 500 times with 10 ms between, about five seconds, then gives up with a
            // null dialog.
            for (int i = 0; i < 500 && !dialog; ++i, Sleep(10)) dialog = FindColourDialog(pageThread);
            if (dialog) {
                found = true;
                Sleep(100);
                answer(dialog);
            }
            // Set even if no dialog came, so that the loop below can end early.
            done = true;
        });
        // Posted, so that the click is handled inside PumpMessages below; that call then lasts as
        // long as the dialog is open.
        PostMessageW(Host().Item(button), BM_CLICK, 0, 0);
        for (int i = 0; i < 800 && !done; ++i) PumpMessages(10);
        user.join();
        PumpMessages(50);
        ASSERT_TRUE(found) << "the colour dialog opened";
        EXPECT_EQ(FindColourDialog(pageThread), nullptr) << "and closed";
    }
    static BOOL CALLBACK IsColourDialog(HWND window, LPARAM found) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        // #32770 is the class of ordinary dialogs in general, so the edit for red is what tells
        // the colour dialog apart. Waiting until it is visible keeps the answer from reaching a
        // dialog that is still being set up.
        if (std::wstring(name) == L"#32770" && IsWindowVisible(window) && GetDlgItem(window, COLOR_RED)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    // Null when no window matches, which RunColourDialog uses twice: to keep waiting for the
    // dialog and to see that it has closed.
    static HWND FindColourDialog(DWORD thread) {
        HWND result = nullptr;
        EnumThreadWindows(thread, IsColourDialog, reinterpret_cast<LPARAM>(&result));
        return result;
    }
    // Posts what a click on the button would send. Posted messages keep their order, so COLOR_ADD
    // followed by IDOK adds the colour before the dialog closes.
    static void Command(HWND dialog, int id) {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
};

TEST_F(ColourDialogTest, CancellingKeepsTheColourButStillMarksDirty) {
    ASSERT_EQ(Video().SetMouseCursorLeftClickAnimationColor(RGB(1, 2, 3)), S_OK);
    HostedPage& host = Host();
    RunColourDialog(IDC_LEFT_CLICK_CHOOSE, [](HWND dialog) { Command(dialog, IDCANCEL); });
    EXPECT_TRUE(host.IsDirty());
    EXPECT_GT(host.Site().DirtyReports(), 0);
    ASSERT_EQ(host.Apply(), S_OK);
    COLORREF colour = 0;
    Video().GetMouseCursorLeftClickAnimationColor(&colour);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(SwatchColour(IDC_LEFT_CLICK_SWATCH), RGB(1, 2, 3));
}

TEST_F(ColourDialogTest, AChosenColourFillsTheSwatchAndIsAppliedAndAddedCustomColoursStay) {
    // The choose button depends on this setting and would be disabled without it.
    ASSERT_EQ(Video().SetCaptureMouseCursor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(Video().SetMouseHotSpotColor(RGB(0, 0, 0)), S_OK);
    HostedPage& host = Host();
    RunColourDialog(IDC_HOT_SPOT_CHOOSE, [](HWND dialog) {
        // Setting text in another thread's window returns after that thread has taken it, so the
        // three numbers are in place before the posted commands are handled.
        SetDlgItemTextW(dialog, COLOR_RED, L"40");
        SetDlgItemTextW(dialog, COLOR_GREEN, L"90");
        SetDlgItemTextW(dialog, COLOR_BLUE, L"160");
        Command(dialog, COLOR_ADD);
        Command(dialog, IDOK);
    });
    EXPECT_EQ(SwatchColour(IDC_HOT_SPOT_SWATCH), RGB(40, 90, 160));
    ASSERT_EQ(host.Apply(), S_OK);
    COLORREF colour = 0;
    Video().GetMouseHotSpotColor(&colour);
    EXPECT_EQ(colour, RGB(40, 90, 160));
    const COLORREF* custom = lumaren::CVideoProperties::CustomColours();
    EXPECT_NE(std::find(custom, custom + 16, RGB(40, 90, 160)), custom + 16)
        << "the next colour dialog of the module offers it";
}

}  // namespace
