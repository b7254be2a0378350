// The three pages in the platform's property frame, as a graph editor shows
// them: the frame runs modally on a thread of its own while this thread
// clicks through it.
#include <windows.h>
#include <dshow.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "resources/resource.h"
#include "resources/version.h"
#include "tests/support/module_helpers.h"
#include "tools/property_frame_driver.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace lumaren_tools;

// Carries the wanted caption into the enumeration and the match out of it; found stays null when
// no window matches.
struct ButtonSearch {
    const wchar_t* text;
    HWND found = nullptr;
};

BOOL CALLBACK FindButton(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<ButtonSearch*>(context);
    wchar_t text[64] = {};
    GetWindowTextW(window, text, 64);
    // Ampersands mark the access key in a caption and are dropped before comparing, so "&Apply"
    // matches "Apply".
    std::wstring plain;
    for (const wchar_t* c = text; *c; ++c)
        if (*c != L'&') plain += *c;
    if (plain == search->text) {
        search->found = window;
        // FALSE ends the enumeration, so the first match is the one kept.
        return FALSE;
    }
    return TRUE;
}

HWND FrameButton(HWND frame, const wchar_t* text) {
    ButtonSearch search{text};
    // The enumeration also descends into children of children, so controls on a page are searched
    // along with the frame's own buttons.
    EnumChildWindows(frame, &FindButton, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// OleCreatePropertyFrame for a registered filter on its own thread.
class FrameRun {
public:
    FrameRun() {
        thread_ = std::thread([this] {
            // The pages' windows are created and served on this thread, which therefore enters a
            // single-threaded apartment.
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            {
                // These pointers live in an inner block so that they are released before
                // CoUninitialize closes the apartment.
                ComPtr<IBaseFilter> filter;
                ComPtr<ISpecifyPropertyPages> specify;
                ComPtr<IVideoProperties> video;
                CAUUID pages{};
                HRESULT hr = CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
                // Each step runs only if the one before it succeeded, so the first failure is what
                // ends up in result_.
                if (SUCCEEDED(hr)) hr = filter.As(&specify);
                if (SUCCEEDED(hr)) hr = filter.As(&video);
                if (SUCCEEDED(hr)) hr = specify->GetPages(&pages);
                if (SUCCEEDED(hr)) {
                    VARIANT_BOOL capture = VARIANT_FALSE;
                    // A known starting value: if the option is still on after the test clears the
                    // box and presses OK, the edit was not applied.
                    video->SetCaptureMouseCursor(VARIANT_TRUE);
                    // Set just before the blocking call, this tells the constructor which thread
                    // to search for the frame. It stays zero if an earlier step failed.
                    threadId_ = GetCurrentThreadId();
                    IUnknown* objects[] = {filter.Get()};
                    // Returns only once the frame has closed, so the read of the option further
                    // down sees what the frame left behind.
                    hr = OleCreatePropertyFrame(nullptr, 0, 0, L"Lumaren Frame Test", 1, objects, pages.cElems,
                                                pages.pElems, LOCALE_USER_DEFAULT, 0, nullptr);
                    // GetPages allocated the array of page identifiers, and the caller has to free
                    // it.
                    CoTaskMemFree(pages.pElems);
                    video->GetCaptureMouseCursor(&capture);
                    captureAfter_ = capture == VARIANT_TRUE;
                }
                result_ = hr;
            }
            CoUninitialize();
            // Set last, so a thread that sees it true also sees the final result_ and
            // captureAfter_.
            done_ = true;
        });
        // Waits up to 500 x 10 ms, about 5 seconds, and stops early when the thread has ended
        // without opening a frame.
        for (int i = 0; i < 500 && !threadId_ && !done_; ++i) Sleep(10);
        frame_ = threadId_ ? WaitForPropertyFrame(threadId_, 10000) : nullptr;
        Sleep(200);
    }
    ~FrameRun() {
        // A failed ASSERT can leave the test with the frame still open; unless it is cancelled,
        // the join below would wait on the modal call.
        if (frame_ && !done_) CancelFrame(frame_);
        thread_.join();
    }
    HWND Frame() const { return frame_; }
    // Waits for the frame to close; the frame's result.
    HRESULT Finish() {
        for (int i = 0; i < 500 && !done_; ++i) Sleep(10);
        // E_ABORT stands for a frame still open after about 5 seconds, when there is no result to
        // report.
        return done_ ? result_.load() : E_ABORT;
    }
    // Means something only after Finish has seen the frame close; until then it holds the initial
    // false.
    bool CaptureAfter() const { return captureAfter_; }

private:
    // Started in the constructor's body rather than its initialiser list: the members below are
    // initialised later than this one, and the thread uses them.
    std::thread thread_;
    std::atomic<DWORD> threadId_{0};
    std::atomic<bool> done_{false};
    std::atomic<HRESULT> result_{E_FAIL};
    std::atomic<bool> captureAfter_{false};
    HWND frame_ = nullptr;
};

// Registers the module around each test, because FrameRun creates the filter by its class
// identifier. A FrameRun local to the test is destroyed, and its thread joined, before TearDown
// unregisters.
class PropertyFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(module_.Register(), S_OK); }
    void TearDown() override { module_.Unregister(); }
    testing_support::LoadedModule module_;
};

TEST_F(PropertyFrameTest, ShowsThePagesInOrderWithTheirTitles) {
    FrameRun run;
    ASSERT_NE(run.Frame(), nullptr) << "the frame opened";
    EXPECT_EQ(TabTitles(run.Frame()), (std::vector<std::wstring>{L"Capture area", L"Video", L"About"}));
    EXPECT_NE(FindPageControl(run.Frame(), IDC_FINDER_TOOL), nullptr) << "the first page is in front";

    // Tabs count from zero, so 2 is the About page.
    ASSERT_TRUE(SelectTab(run.Frame(), 2));
    HWND about = FindPageControl(run.Frame(), IDC_ABOUT_VERSION);
    ASSERT_NE(about, nullptr);
    wchar_t version[64] = {};
    GetDlgItemTextW(about, IDC_ABOUT_VERSION, version, 64);
    EXPECT_STREQ(version, L"Version " LUMAREN_VERSION_WIDE_TEXT);

    CancelFrame(run.Frame());
    // Cancelling is a normal way to close the frame, so the call still reports success.
    EXPECT_EQ(run.Finish(), S_OK);
}

// Windows' frame enables Apply when a page reports itself dirty and applies
// every page on OK. Wine's frame does neither: its page site ignores
// OnStatusChange and it never calls IPropertyPage::Apply, so under Wine the
// test shows that the edit reached the page and that the frame dropped it.
TEST_F(PropertyFrameTest, AnEditReachesThePageAndOkAppliesItWhereTheFrameApplies) {
    FrameRun run;
    ASSERT_NE(run.Frame(), nullptr);
    ASSERT_TRUE(SelectTab(run.Frame(), 1));
    HWND video = FindPageControl(run.Frame(), IDC_CAPTURE_MOUSE_CURSOR);
    ASSERT_NE(video, nullptr);
    HWND apply = FrameButton(run.Frame(), L"Apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(IsWindowEnabled(apply)) << "nothing to apply yet";
    // Checked because FrameRun switched the option on before it opened the frame.
    ASSERT_EQ(IsDlgButtonChecked(video, IDC_CAPTURE_MOUSE_CURSOR), BST_CHECKED);
    SendMessageW(GetDlgItem(video, IDC_CAPTURE_MOUSE_CURSOR), BM_CLICK, 0, 0);
    Sleep(100);
    EXPECT_EQ(IsDlgButtonChecked(video, IDC_CAPTURE_MOUSE_CURSOR), BST_UNCHECKED);
    // The dependent box is disabled by the page's own handler, which shows that the click did more
    // than flip the check mark.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(video, IDC_ANIMATE_MOUSE_CLICKS))) << "the page handled the click";
    const bool frameApplies = !testing_support::RunningOnWine();
    EXPECT_EQ(IsWindowEnabled(apply) != FALSE, frameApplies);
    // Posted, not sent, so this thread does not wait inside the frame's handling of OK; Finish
    // does the waiting, with a limit.
    PostMessageW(run.Frame(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(run.Frame(), IDOK)));
    EXPECT_EQ(run.Finish(), S_OK);
    // Where the frame applies, OK stored the cleared box and the option reads false; where it does
    // not, the option keeps the true it started with.
    EXPECT_EQ(run.CaptureAfter(), !frameApplies);
}

}  // namespace
