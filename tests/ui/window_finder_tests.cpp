// Searching and listing windows by title, class and program.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "directshow/win32_handles.h"
#include "tests/support/deadline.h"
#include "tests/support/test_windows.h"
#include "display/window_finder.h"

namespace {

using lumaren::WindowFinder;
using testing_support::HelperProcessWindow;
using testing_support::TestWindow;

// Takes what follows the last separator. Without one, npos + 1 wraps to 0 and the whole path is
// kept.
std::wstring OwnProgramName() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path);
    return name.substr(name.find_last_of(L"\\/") + 1);
}

size_t CountEntries(const std::vector<std::wstring>& list, const std::wstring& entry) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), entry));
}

TEST(WindowFinder, TitleSearchIsAnExactCaseSensitivePart) {
    // The search covers other programs' windows too, so the titles use words no other window is
    // likely to have.
    TestWindow window(L"Lumaren Finder Alpha Quartz", 10, 10, 200, 100);
    ASSERT_NE(window.Handle(), nullptr);
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Quartz"), window.Handle()) << "its last word";
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Finder Alpha"), window.Handle());
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"lumaren finder alpha quartz"), nullptr);
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Lumaren Finder Alpha Quartz "), nullptr)
        << "no trimming";
}

TEST(WindowFinder, EmptyPatternsFindNothing) {
    // An empty text is part of any title, so without a rule of its own the search would return
    // some window, such as this one.
    TestWindow window(L"Lumaren Finder Anything", 10, 10, 200, 100);
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L""), nullptr);
    EXPECT_EQ(WindowFinder::FindWindowByClass(L""), nullptr);
}

TEST(WindowFinder, AControlThatCarriesThePatternIsFoundItself) {
    TestWindow dialog(L"Lumaren Finder Dialog", 10, 10, 300, 200);
    // The search goes into child windows and returns the child whose text matches, not the window
    // around it.
    HWND button = dialog.AddChild(L"BUTTON", L"Unique Button Zeppelin", 10, 10, 150, 30);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Button Zeppelin"), button);
}

TEST(WindowFinder, ChildrenOfAnUntitledTopLevelWindowAreNotSearched) {
    // The empty title is what ends the search here: the button's text is unique and would match if
    // the children were visited.
    TestWindow untitled(L"", 10, 10, 300, 200);
    HWND child = untitled.AddChild(L"BUTTON", L"Hidden Child Marmalade", 10, 10, 150, 30);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Child Marmalade"), nullptr);
}

TEST(WindowFinder, ClassSearchMatchesPartOfALongerName) {
    TestWindow window(L"Lumaren Class Window", 10, 10, 200, 100, L"LumarenFinderVeryLongClassName");
    EXPECT_EQ(WindowFinder::FindWindowByClass(L"FinderVeryLong"), window.Handle());
    EXPECT_EQ(WindowFinder::FindWindowByClass(L"finderverylong"), nullptr);
}

TEST(WindowFinder, ListsTitledTopLevelWindowsOncePerProgramAndTitle) {
    // Two windows of this program with one title share an entry, and the helper program's window
    // with that title has its own, because an entry is the program name, ": " and the title.
    TestWindow first(L"Lumaren Twin Title", 10, 10, 200, 100);
    TestWindow second(L"Lumaren Twin Title", 30, 30, 200, 100);
    HelperProcessWindow other(L"Lumaren Twin Title", L"LumarenHelperTwin");
    ASSERT_NE(other.Handle(), nullptr);
    TestWindow parent(L"Lumaren List Parent", 10, 10, 300, 200);
    parent.AddChild(L"BUTTON", L"Lumaren Listed Child", 10, 10, 150, 30);

    const std::vector<std::wstring> list = WindowFinder::ListTopLevelWindows();
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": Lumaren Twin Title"), 1u);
    EXPECT_EQ(CountEntries(list, L"lumaren_window_helper.exe: Lumaren Twin Title"), 1u)
        << "the same title under another program is its own entry";
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": Lumaren Listed Child"), 0u)
        << "children are never listed";
    // StripProcessPrefix cuts at this separator, so an entry without it could not be turned back
    // into a title.
    for (const std::wstring& entry : list) EXPECT_NE(entry.find(L": "), std::wstring::npos) << entry;
}

// Windows has dozens of hidden top-level windows ("Default IME" among them,
// Wine makes them too): the list offers only what a user can see, while the
// search by title still reaches a hidden window.
TEST(WindowFinder, ListsOnlyWindowsAUserCanSee) {
    TestWindow shown(L"Lumaren Shown Window", 10, 10, 200, 100);
    TestWindow hidden(L"Lumaren Hidden Window", 30, 30, 200, 100);
    ShowWindow(hidden.Handle(), SW_HIDE);
    TestWindow minimised(L"Lumaren Minimised Window", 50, 50, 200, 100);
    // Windows keeps a minimised window marked visible, unlike one hidden with SW_HIDE, so a
    // visibility test can tell the two apart.
    ShowWindow(minimised.Handle(), SW_MINIMIZE);

    const std::vector<std::wstring> list = WindowFinder::ListTopLevelWindows();
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": Lumaren Shown Window"), 1u);
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": Lumaren Hidden Window"), 0u);
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": Lumaren Minimised Window"), 1u)
        << "a minimised window can be restored, so it is offered";
    for (const std::wstring& entry : list)
        EXPECT_EQ(entry.find(L"Default IME"), std::wstring::npos) << "hidden: " << entry;
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Lumaren Hidden Window"), hidden.Handle());
    EXPECT_FALSE(lumaren::IsShownToUser(hidden.Handle()));
    EXPECT_TRUE(lumaren::IsShownToUser(shown.Handle()));
}

TEST(WindowFinder, ProcessNames) {
    TestWindow window(L"Lumaren Process Name", 10, 10, 200, 100);
    EXPECT_EQ(WindowFinder::GetWindowProcessName(window.Handle()), OwnProgramName());
    HelperProcessWindow other(L"Lumaren Helper Named", L"LumarenHelperNamed");
    ASSERT_NE(other.Handle(), nullptr);
    EXPECT_EQ(WindowFinder::GetWindowProcessName(other.Handle()), L"lumaren_window_helper.exe");
    EXPECT_EQ(WindowFinder::GetWindowProcessName(reinterpret_cast<HWND>(0x7FFFFFF0)), L"??")
        << "a window that does not exist has no program";
}

// Windows made on a thread of their own that then serves no messages, as a
// host's window thread does while it waits in a call of ours.
class BusyThreadWindows {
public:
    // Starts the thread and waits until both windows are made, so Window() and Child() can be
    // called as soon as the constructor returns. The events are manual-reset and start unset.
    BusyThreadWindows(const std::wstring& title, const std::wstring& childText)
        : made_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        thread_ = std::thread([this, title, childText] {
            {
                // Retitled after creation: the title given last is the one searched.
                TestWindow window(L"Lumaren Busy Thread Placeholder", 40, 40, 300, 200);
                window_ = window.Handle();
                SetWindowTextW(window_, title.c_str());
                child_ = window.AddChild(L"BUTTON", childText, 10, 10, 150, 30);
                // Comes after both handles are stored, because the constructor returns on this
                // signal and the handles are then read from its thread.
                SetEvent(made_.get());
                // Blocks without handling messages, so a text request sent to these windows from
                // another thread would wait until the destructor runs.
                WaitForSingleObject(release_.get(), INFINITE);
            }
        });
        WaitForSingleObject(made_.get(), INFINITE);
    }
    ~BusyThreadWindows() {
        // The order matters: the thread waits for this event, so join would never return without
        // it.
        SetEvent(release_.get());
        thread_.join();
    }
    HWND Window() const noexcept { return window_; }
    HWND Child() const noexcept { return child_; }

private:
    dshow::UniqueHandle made_;
    dshow::UniqueHandle release_;
    // Written by the thread before made_ is set and not changed after, so they need no lock.
    HWND window_ = nullptr;
    HWND child_ = nullptr;
    std::thread thread_;
};

TEST(WindowFinder, WindowsOfAThreadThatServesNoMessagesAreSearchedWithoutWaitingForIt) {
    // Longer than the first buffer the stored title is read into.
    const std::wstring longTitle = L"Lumaren Busy Thread " + std::wstring(700, L'x') + L" Tamarind";
    const BusyThreadWindows busy(longTitle, L"Lumaren Busy Child Quince");
    ASSERT_NE(busy.Window(), nullptr);
    ASSERT_NE(busy.Child(), nullptr);
    // A search that sent messages to the busy windows would wait on their thread; the deadline is
    // there for that case.
    const testing_support::Deadline deadline("searching windows of a busy thread", 20000);
    // The title has 20 + 700 + 9 = 729 characters and the pattern sits at its end, so a title cut
    // short would not match.
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"x Tamarind"), busy.Window()) << "the whole long title";
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Busy Child Quince"), busy.Child());
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"busy child quince"), nullptr) << "still case-sensitive";
    EXPECT_EQ(WindowFinder::FindWindowByTitle(L"Busy Thread Placeholder"), nullptr);
    const std::vector<std::wstring> list = WindowFinder::ListTopLevelWindows();
    EXPECT_EQ(CountEntries(list, OwnProgramName() + L": " + longTitle), 1u);
    EXPECT_EQ(lumaren::WindowTitleText(busy.Child()), L"Lumaren Busy Child Quince");
    EXPECT_EQ(lumaren::WindowTitleText(reinterpret_cast<HWND>(0x7FFFFFF0)), L"") << "no window, no title";
}

// The cut is at the first ": ", so a title with a colon stays whole: "app.exe: Report: March"
// gives "Report: March". An entry with nothing after the prefix gives an empty title.
TEST(WindowFinder, StripProcessPrefix) {
    const struct {
        const wchar_t* entry;
        const wchar_t* title;
    } cases[] = {
        {L"notepad.exe: Untitled - Notepad", L"Untitled - Notepad"},
        {L"app.exe: Report: March", L"Report: March"},
        {L"app.exe: ", L""},
        {L"??: Lost", L"Lost"},
    };
    for (const auto& c : cases) EXPECT_EQ(WindowFinder::StripProcessPrefix(c.entry), c.title) << c.entry;
}

TEST(WindowFinder, UniqueEntries) {
    std::vector<std::wstring> list;
    lumaren::AddUniqueEntry(list, L"a.exe: x");
    lumaren::AddUniqueEntry(list, L"a.exe: x");
    // Differs from the first entry in case alone and is kept, so three calls leave two entries.
    lumaren::AddUniqueEntry(list, L"a.exe: X");
    EXPECT_EQ(list.size(), 2u) << "whole-string, case-sensitive comparison";
}

}  // namespace
