// The settings program as a user runs it: its own sheet in its own process,
// edited and closed; what it saved is what a new filter in another process
// (this one) starts with. Escape in the region selector and during a Finder
// Tool drag comes as real key input and must leave the sheet open.
#include <windows.h>
#include <commctrl.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "resources/resource.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/input.h"
#include "tests/support/module_helpers.h"
#include "tools/page_sheet.h"
#include "tools/property_frame_driver.h"
#include "ui/region_selector.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;

constexpr int kApplyButton = 0x3021;  // the sheet's Apply

// Takes the program from the folder of the module under test. Cutting after the last separator
// keeps that separator; a path without one becomes empty, since npos + 1 is 0, and leaves the bare
// program name.
std::wstring ProgramPath() {
    std::wstring path = ModuleDllPath();
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"lumaren-properties.exe";
}

// Every value of the settings key, as type and bytes.
std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> StoredValues() {
    // The map is ordered by name, so two snapshots compare equal whatever order the registry lists
    // the values in.
    std::map<std::wstring, std::pair<DWORD, std::vector<BYTE>>> values;
    HKEY key = nullptr;
    // A missing key and a key without values both give an empty map, so a caller that compares
    // snapshots should first check that there is something in them.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, bytes = 0;
        // The first call passes no data buffer and asks for the name, type and size; the second
        // fetches the data.
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(bytes);
        // The call above replaced the buffer's capacity with the length of the name, so the
        // capacity is set again.
        nameLength = 256;
        RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data.data(), &bytes);
        values[name] = {type, data};
    }
    RegCloseKey(key);
    return values;
}

// A filter as any program creates it, with what it started with.
struct NewFilter {
    NewFilter() {
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        if (!filter) return;
        filter.As(&area);
        filter.As(&video);
        filter.As(&storage);
    }
    LONG Width() const {
        LONG value = 0;
        video->GetOutputWidth(&value);
        return value;
    }
    float Fps() const {
        float value = 0;
        video->GetFPS(&value);
        return value;
    }
    LONG Source() const {
        // Starts at -1 because 0 is a real answer, the region source; a call that sets nothing is
        // then not taken for it.
        LONG value = -1;
        area->GetCaptureAreaSource(&value);
        return value;
    }
    LONG Left() const {
        LONG value = 0;
        area->GetCaptureRectLeft(&value);
        return value;
    }
    ComPtr<IBaseFilter> filter;
    ComPtr<ICaptureAreaProperties> area;
    ComPtr<IVideoProperties> video;
    ComPtr<IStorageProperties> storage;
};

// lumaren-properties started as a user starts it, its sheet found.
class SettingsProgram {
public:
    explicit SettingsProgram(const std::wstring& arguments = {}) {
        // The path is quoted because it may contain spaces. The string is not const, since
        // CreateProcessW may write into the command line it is given.
        std::wstring command = L"\"" + ProgramPath() + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process_))
            return;
        // With arguments no sheet is looked for: --restore-defaults does its work and ends, and
        // waiting for a window would cost the full time limit.
        if (arguments.empty()) FindSheet();
    }
    // Also runs when an ASSERT leaves a test early. It first cancels an open sheet, then waits up
    // to ten seconds and ends the process by force, so that no program is left over for the next
    // test.
    ~SettingsProgram() {
        if (!process_.hProcess) return;
        if (Running() && sheet_) lumaren_tools::CancelFrame(sheet_);
        if (!WaitForExit(10000)) TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }

    HWND Sheet() const { return sheet_; }
    // A wait of zero milliseconds just asks for the state; a timeout means that the process has
    // not ended.
    bool Running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
    // No value means that the process did not end in time. Comparing the result with 0u therefore
    // checks both the end and the exit code.
    std::optional<DWORD> WaitForExit(DWORD milliseconds) const {
        DWORD code = 0;
        if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process_.hProcess, &code))
            return std::nullopt;
        return code;
    }
    // Waits for the sheet to be shown again (after "Restore defaults").
    void FindSheet() {
        // The sheet is looked for among the windows of the program's first thread, so sheets of
        // other programs are not picked up. Sheet() stays null if none is found.
        sheet_ = lumaren_tools::WaitForPropertyFrame(process_.dwThreadId, 15000);
        Sleep(200);
    }

    // The page dialog that holds the control, with its tab brought forward.
    HWND Page(int tab, int controlId) const {
        if (!lumaren_tools::SelectTab(sheet_, tab)) return nullptr;
        return lumaren_tools::FindPageControl(sheet_, controlId);
    }
    static void Click(HWND dialog, int id) {
        // The message is sent, so this returns after the program has handled the click. A button
        // whose handler stays in a loop of its own needs a posted click instead, as the region
        // selector test does.
        SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        Sleep(50);
    }
    static void Type(HWND dialog, int id, const std::wstring& text) {
        HWND edit = GetDlgItem(dialog, id);
        // Selects the whole text, clears it and sends the new one character by character, so the
        // edit control and its page react as they do to typing.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_CLEAR, 0, 0);
        for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 0);
        Sleep(50);
    }
    static std::wstring Text(HWND dialog, int id) {
        wchar_t text[256] = {};
        GetDlgItemTextW(dialog, id, text, 256);
        return text;
    }
    static void Choose(HWND dialog, int comboId, const std::wstring& item) {
        HWND combo = GetDlgItem(dialog, comboId);
        // The search starts at -1, the top of the list, and needs the whole item to match. The
        // text can be passed to another process because Windows carries the strings of standard
        // control messages across.
        const LRESULT index = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>(item.c_str()));
        // This ASSERT leaves Choose alone; the calling test goes on with the selection unchanged.
        ASSERT_NE(index, CB_ERR) << "no item " << item;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        // CB_SETCURSEL does not notify the parent, so the page is told of the change by hand;
        // without this it would not react to the new item.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        Sleep(50);
    }
    // OK, Cancel, Apply and the sheet's own buttons, as their click does.
    void Press(int id) const {
        HWND button = GetDlgItem(sheet_, id);
        // Posted and not sent, because the button may close the sheet or open a question, and a
        // sent message would hold the test until that is over. The pause stands in for the missing
        // reply, so slower effects must be waited for by the caller.
        PostMessageW(sheet_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        Sleep(300);
    }
    bool ButtonEnabled(int id) const { return IsWindowEnabled(GetDlgItem(sheet_, id)) != FALSE; }

private:
    PROCESS_INFORMATION process_{};
    HWND sheet_ = nullptr;
};

class SettingsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings left from an earlier run would change what a filter starts with, so they go
        // before the test as well as after it.
        DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
        // Filters are created by class ID, here and in the program's process, which needs the
        // module registered.
        ASSERT_EQ(module_.Register(), S_OK);
    }
    void TearDown() override {
        module_.Unregister();
        DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
    }
    // Settings a user saved before, loaded by every new filter.
    static void StoreWidth(LONG width) {
        // Saves through a filter's own interface and then sets the value that makes new filters
        // load what was saved. The size passed for the text includes its terminating zero, as
        // REG_SZ data should.
        NewFilter before;
        ASSERT_EQ(before.video->SetOutputWidth(width), S_OK);
        ASSERT_EQ(before.storage->SaveSettingsToRegistry(), S_OK);
        const wchar_t one[] = L"1";
        ASSERT_TRUE(WriteValue(HKEY_CURRENT_USER, kSettingsKey, L"AutoLoadSettingsFromRegistry", REG_SZ, one,
                               sizeof(one)));
    }
    LoadedModule module_;
};

TEST_F(SettingsProgramTest, OkSavesWhatANewFilterInAnotherProcessStartsWith) {
    {
        // In a block of its own, so that this filter is released before the program starts.
        NewFilter untouched;
        ASSERT_EQ(untouched.Width(), 640) << "the built-in settings at first";
    }
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr) << "the sheet opened";
    // (The titles' text cannot be read from another process.)
    EXPECT_EQ(lumaren_tools::TabTitles(program.Sheet()).size(), 3u) << "the three pages";
    EXPECT_FALSE(program.ButtonEnabled(kApplyButton)) << "nothing to apply yet";

    HWND area = program.Page(0, IDC_MODE_REGION);
    ASSERT_NE(area, nullptr);
    SettingsProgram::Click(area, IDC_MODE_REGION);
    SettingsProgram::Type(area, IDC_REGION_LEFT, L"24");
    // Together with the check before the edits this shows that the edit itself enabled the button.
    EXPECT_TRUE(program.ButtonEnabled(kApplyButton)) << "a page's change enables Apply";
    HWND video = program.Page(1, IDC_OUTPUT_WIDTH);
    ASSERT_NE(video, nullptr);
    SettingsProgram::Type(video, IDC_OUTPUT_WIDTH, L"800");
    SettingsProgram::Choose(video, IDC_FRAME_RATE, L"60.0");
    program.Press(IDOK);
    // The registry is read after the process has ended, so the save is finished by then.
    ASSERT_EQ(program.WaitForExit(10000), 0u) << "OK closes the program";

    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kSettingsKey, L"AutoLoadSettingsFromRegistry"), L"1");
    NewFilter after;
    EXPECT_EQ(after.Width(), 800);
    EXPECT_FLOAT_EQ(after.Fps(), 60.0f);
    EXPECT_EQ(after.Source(), 0) << "a region";
    EXPECT_EQ(after.Left(), 24);
}

TEST_F(SettingsProgramTest, ApplySavesAndTheSheetStaysOpen) {
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr);
    HWND video = program.Page(1, IDC_OUTPUT_WIDTH);
    ASSERT_NE(video, nullptr);
    SettingsProgram::Type(video, IDC_OUTPUT_WIDTH, L"720");
    program.Press(kApplyButton);
    EXPECT_TRUE(program.Running());
    EXPECT_FALSE(program.ButtonEnabled(kApplyButton));
    {
        // A filter created while the program still runs shows that Apply itself saved the width,
        // not the closing of the sheet.
        NewFilter meanwhile;
        EXPECT_EQ(meanwhile.Width(), 720) << "saved while the sheet is open";
    }
    program.Press(IDCANCEL);
    ASSERT_EQ(program.WaitForExit(10000), 0u);
    NewFilter after;
    EXPECT_EQ(after.Width(), 720) << "Cancel takes back nothing that was applied";
}

TEST_F(SettingsProgramTest, CancelSavesNothing) {
    // 700 differs from the built-in 640, so the test can tell saved settings from defaults.
    StoreWidth(700);
    const auto before = StoredValues();
    // Two empty snapshots would be equal and prove nothing.
    ASSERT_FALSE(before.empty());
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr);
    HWND video = program.Page(1, IDC_OUTPUT_WIDTH);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(SettingsProgram::Text(video, IDC_OUTPUT_WIDTH), L"700") << "the sheet shows the saved settings";
    SettingsProgram::Type(video, IDC_OUTPUT_WIDTH, L"900");
    program.Press(IDCANCEL);
    ASSERT_EQ(program.WaitForExit(10000), 0u);
    EXPECT_EQ(StoredValues(), before) << "the registry is as it was";
    NewFilter after;
    EXPECT_EQ(after.Width(), 700);
}

TEST_F(SettingsProgramTest, RestoreDefaultsFromTheCommandLine) {
    StoreWidth(700);
    SettingsProgram program(L"--restore-defaults");
    ASSERT_EQ(program.WaitForExit(10000), 0u);
    // The key itself must be gone, not just its values; a new filter then has the built-in width
    // of 640 again.
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kSettingsKey));
    NewFilter after;
    EXPECT_EQ(after.Width(), 640);
}

TEST_F(SettingsProgramTest, RestoreDefaultsInTheSheetAsksThenShowsTheBuiltInSettings) {
    StoreWidth(700);
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr);
    ASSERT_NE(GetDlgItem(program.Sheet(), lumaren_tools::kExtraButtonId), nullptr);
    program.Press(lumaren_tools::kExtraButtonId);
    // The question is a message box of the program's thread.
    HWND question = nullptr;
    for (int i = 0; i < 200 && !question; ++i, Sleep(20)) {
        // FindWindowW gives one window of this class and title, which may be the sheet itself. A
        // window counts as the question if it is not the sheet and has a Yes button; otherwise the
        // search repeats, up to 200 times 20 ms.
        HWND found = FindWindowW(L"#32770", L"Lumaren Screen Capturing Filter settings");
        if (found && found != program.Sheet() && GetDlgItem(found, IDYES)) question = found;
    }
    ASSERT_NE(question, nullptr) << "the program asks first";
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(question, IDYES)));
    // Gives the old sheet time to close, so that the search below does not find it in place of the
    // new one.
    Sleep(500);
    program.FindSheet();
    ASSERT_NE(program.Sheet(), nullptr) << "the sheet opens again";
    HWND video = program.Page(1, IDC_OUTPUT_WIDTH);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(SettingsProgram::Text(video, IDC_OUTPUT_WIDTH), L"640");
    // After a restore, new filters must not be told to load saved settings.
    EXPECT_NE(ReadString(HKEY_CURRENT_USER, kSettingsKey, L"AutoLoadSettingsFromRegistry"), L"1");
    program.Press(IDCANCEL);
    ASSERT_EQ(program.WaitForExit(10000), 0u);
    NewFilter after;
    EXPECT_EQ(after.Width(), 640);
}

// Escape cancels the selector; before, the key then reached the sheet,
// which closed as if Cancel were pressed.
TEST_F(SettingsProgramTest, EscapeInTheRegionSelectorLeavesTheSheetOpenAndItsEdits) {
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr);
    HWND area = program.Page(0, IDC_PICK_REGION);
    ASSERT_NE(area, nullptr);
    SettingsProgram::Click(area, IDC_MODE_REGION);
    SettingsProgram::Type(area, IDC_REGION_WIDTH, L"320");
    // Run 0 presses Escape before any click, run 1 after the first click has been made and the
    // pointer moved on. The second run also shows that the selector can be opened again after a
    // cancel.
    for (int before : {0, 1}) {
        // Posted, because the button's handler may not return until the selector ends, and the
        // test has to send it input meanwhile.
        PostMessageW(GetDlgItem(area, IDC_PICK_REGION), BM_CLICK, 0, 0);
        HWND selector = nullptr;
        for (int i = 0; i < 300 && !selector; ++i, Sleep(10))
            selector = FindWindowW(lumaren::kRegionSelectorClass, nullptr);
        ASSERT_NE(selector, nullptr) << "the selector runs";
        // The page is disabled while the selector runs, so this waits up to about three seconds
        // for that state before sending input.
        for (int i = 0; i < 300 && IsWindowEnabled(area); ++i) Sleep(10);
        Sleep(100);
        MovePointerTo(500, 400);
        if (before == 1) {  // after the first click
            SendMouse(MOUSEEVENTF_LEFTDOWN);
            SendMouse(MOUSEEVENTF_LEFTUP);
            MovePointerTo(700, 600);
        }
        PressKey(VK_ESCAPE);
        for (int i = 0; i < 300 && IsWindow(selector); ++i) Sleep(10);
        EXPECT_FALSE(IsWindow(selector)) << "Escape ends the selector";
        // Leaves time for an Escape that wrongly reached the sheet to close it; checking at once
        // could miss that.
        Sleep(400);
        ASSERT_TRUE(program.Running()) << "the sheet is still open (run " << before << ")";
        EXPECT_TRUE(IsWindow(program.Sheet()));
        EXPECT_TRUE(IsWindowEnabled(area));
        EXPECT_EQ(SettingsProgram::Text(area, IDC_REGION_WIDTH), L"320");
    }
    // The edit was not applied so far, so the saved 320 shows that it outlived both cancels.
    program.Press(IDOK);
    ASSERT_EQ(program.WaitForExit(10000), 0u);
    NewFilter after;
    LONG width = 0;
    after.area->GetCaptureRectWidth(&width);
    EXPECT_EQ(width, 320);
}

TEST_F(SettingsProgramTest, EscapeDuringAFinderDragLeavesTheSheetOpen) {
    SettingsProgram program;
    ASSERT_NE(program.Sheet(), nullptr);
    HWND area = program.Page(0, IDC_FINDER_TOOL);
    ASSERT_NE(area, nullptr);
    SettingsProgram::Click(area, IDC_MODE_WINDOW);
    // Real mouse input needs screen coordinates, so the drag starts at the centre of the tool's
    // rectangle on the screen.
    RECT tool{};
    GetWindowRect(GetDlgItem(area, IDC_FINDER_TOOL), &tool);
    MovePointerTo((tool.left + tool.right) / 2, (tool.top + tool.bottom) / 2);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Sleep(200);
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // GetCapture knows just the calling thread's windows; the capture in another process is read
    // through the state of the sheet's thread. The page dialog holds it, not the tool control.
    GetGUIThreadInfo(GetWindowThreadProcessId(program.Sheet(), nullptr), &info);
    EXPECT_EQ(info.hwndCapture, area) << "the drag began";
    MovePointerTo(1300, 700);
    PressKey(VK_ESCAPE);
    Sleep(200);
    GetGUIThreadInfo(GetWindowThreadProcessId(program.Sheet(), nullptr), &info);
    EXPECT_EQ(info.hwndCapture, nullptr) << "Escape ends the drag";
    // The button is still down as far as the system knows, although the drag is over; releasing it
    // keeps later input from looking like a drag.
    SendMouse(MOUSEEVENTF_LEFTUP);
    Sleep(400);
    ASSERT_TRUE(program.Running()) << "the sheet is still open";
    EXPECT_TRUE(IsWindow(program.Sheet()));
    // This also shows that real key input reaches the sheet, so its staying open above was not due
    // to a lost key.
    PressKey(VK_ESCAPE);  // with no drag, Escape is the sheet's Cancel again
    ASSERT_EQ(program.WaitForExit(10000), 0u);
}

}  // namespace
