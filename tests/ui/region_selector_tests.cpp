// The region selector driven with SendInput, run on its own thread as a
// property page's dialog thread would run it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/graph_helpers.h"
#include "tests/support/input.h"
#include "tests/support/test_windows.h"
#include "ui/region_selector.h"

namespace {

using lumaren::kRegionSelectorClass;
using testing_support::MovePointerTo;
using testing_support::PumpMessages;
using testing_support::PressKey;
using testing_support::SendMouse;

// One run of the selector on a thread of its own, with an owner window there.
class SelectorRun {
public:
    // Returns once the selector window is up and the owner is disabled, or once the waits run out,
    // so tests can send input straight away.
    SelectorRun() {
        thread_ = std::thread([this] {
            // Created on this thread so that its messages are handled here, and kept until the
            // lambda ends so that its state can be read after the selection.
            testing_support::TestWindow owner(L"Lumaren Selector Owner", 50, 50, 200, 100);
            owner_ = owner.Handle();
            threadId_ = GetCurrentThreadId();
            // owner_ is a plain member; setting the atomic flag after it makes it readable by the
            // thread that waits for the flag.
            started_ = true;
            // Blocks until the user's input completes or cancels the selection.
            result_ = lumaren::SelectRegion(owner_);
            ownerEnabledAfter_ = IsWindowEnabled(owner_) != FALSE;
            GUITHREADINFO info{};
            // GetGUIThreadInfo fails unless the structure's size is filled in.
            info.cbSize = sizeof(info);
            GetGUIThreadInfo(GetCurrentThreadId(), &info);
            captureAfter_ = info.hwndCapture;
            // Set after the plain members above, so whoever sees it true can read them.
            done_ = true;
        });
        while (!started_) Sleep(1);
        // Up to 300 x 10 ms, about 3 seconds; if no window appears, Selector() is null.
        for (int i = 0; i < 300 && !FindWindowW(kRegionSelectorClass, nullptr); ++i) Sleep(10);
        selector_ = FindWindowW(kRegionSelectorClass, nullptr);
        // The hook and the capture are in place once the owner is disabled.
        for (int i = 0; i < 300 && IsWindowEnabled(owner_); ++i) Sleep(10);
    }
    ~SelectorRun() {
        // A test that ended early leaves the selector waiting for input. Escape cancels it, so
        // that the join can return.
        if (!done_) PressKey(VK_ESCAPE);
        thread_.join();
    }
    RECT Result() {
        // The input is only queued by the test, so the result needs time to arrive: up to about 3
        // seconds.
        for (int i = 0; i < 300 && !done_; ++i) Sleep(10);
        EXPECT_TRUE(done_) << "the selector ended";
        return result_;
    }
    HWND Selector() const { return selector_; }
    HWND Owner() const { return owner_; }
    bool OwnerEnabledAfter() const { return ownerEnabledAfter_; }
    HWND CaptureAfter() const { return captureAfter_; }

private:
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> done_{false};
    HWND owner_ = nullptr;
    HWND selector_ = nullptr;
    DWORD threadId_ = 0;
    // A cancelled run gives all zeros, so -1 in each field keeps a result that was never written
    // from looking like a cancel.
    RECT result_{-1, -1, -1, -1};
    bool ownerEnabledAfter_ = false;
    HWND captureAfter_ = nullptr;
};

// RECT has no comparison operator of its own.
bool Equal(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(RegionSelector, TwoClicksGiveTheRectangleNormalised) {
    SelectorRun run;
    ASSERT_NE(run.Selector(), nullptr);
    RECT covered;
    GetWindowRect(run.Selector(), &covered);
    // The virtual screen spans all monitors, so the width is compared with that and not with the
    // primary monitor's.
    EXPECT_EQ(covered.right - covered.left, GetSystemMetrics(SM_CXVIRTUALSCREEN)) << "the virtual screen";
    for (int i = 0; i < 100 && IsWindowEnabled(run.Owner()); ++i) Sleep(10);
    EXPECT_FALSE(IsWindowEnabled(run.Owner())) << "the owner is disabled during the run";
    // The first corner is the lower right one, so the result has to be reordered: from (900, 700)
    // and (300, 200) the left edge is 300, the top 200, the right 900 and the bottom 700.
    MovePointerTo(900, 700);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    // A stop on the way; only the position at the second click may count.
    MovePointerTo(500, 600);
    MovePointerTo(300, 200);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    const RECT r = run.Result();
    EXPECT_TRUE(Equal(r, RECT{300, 200, 900, 700})) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_TRUE(run.OwnerEnabledAfter());
    EXPECT_EQ(run.CaptureAfter(), nullptr) << "no mouse capture is left";
    // The lookup must fail after the run, which shows that the window class was unregistered and
    // not just its window destroyed.
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    EXPECT_FALSE(GetClassInfoExW(GetModuleHandleW(nullptr), kRegionSelectorClass, &info)) << "the class is gone";
    EXPECT_EQ(FindWindowW(kRegionSelectorClass, nullptr), nullptr);
}

// Each run sits in a block of its own, so its destructor joins the thread before the next run
// looks for a selector window by class name.
TEST(RegionSelector, EscapeOrARightClickCancels) {
    {
        SelectorRun run;
        ASSERT_NE(run.Selector(), nullptr);
        MovePointerTo(400, 400);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(Equal(run.Result(), RECT{0, 0, 0, 0})) << "Escape before the first click";
    }
    {
        SelectorRun run;
        MovePointerTo(400, 400);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
        // One corner is already set at (400, 400) and the pointer has moved on; Escape must
        // discard both and give zeros, not a partial rectangle.
        MovePointerTo(600, 600);
        PressKey(VK_ESCAPE);
        EXPECT_TRUE(Equal(run.Result(), RECT{0, 0, 0, 0})) << "Escape after the first click";
    }
    {
        SelectorRun run;
        MovePointerTo(400, 400);
        SendMouse(MOUSEEVENTF_RIGHTDOWN);
        SendMouse(MOUSEEVENTF_RIGHTUP);
        EXPECT_TRUE(Equal(run.Result(), RECT{0, 0, 0, 0})) << "a right click";
        EXPECT_TRUE(run.OwnerEnabledAfter());
    }
    {
        SelectorRun run;  // a cancelled run does not affect the next one
        MovePointerTo(100, 120);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
        MovePointerTo(250, 180);
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        SendMouse(MOUSEEVENTF_LEFTUP);
        // The clicks already run from upper left to lower right, so the corners come back
        // unchanged.
        EXPECT_TRUE(Equal(run.Result(), RECT{100, 120, 250, 180}));
    }
}

TEST(RegionSelector, TwoReleasesInOnePlaceGiveAnEmptyRectangle) {
    SelectorRun run;
    MovePointerTo(700, 300);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    // Moves away and back, so the pointer has travelled between the clicks although both land on
    // (700, 300).
    MovePointerTo(720, 310);
    MovePointerTo(700, 300);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    const RECT r = run.Result();
    // Width and height are zero, but left and top still hold the point, which tells this result
    // from the all-zero one of a cancel.
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_EQ(r.left, 700);
    EXPECT_EQ(r.top, 300);
}

// The second corner is where the second click is, moved to or not: a
// corner at the screen's origin was a fault.
TEST(RegionSelector, ASecondClickWithoutMovementIsWhereThePointerIs) {
    SelectorRun run;
    MovePointerTo(700, 300);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    // No move comes between the clicks, so the second corner cannot depend on a move having been
    // seen after the first.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    const RECT r = run.Result();
    EXPECT_TRUE(Equal(r, RECT{700, 300, 700, 300})) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

// What most users try first: press, drag, release.
TEST(RegionSelector, APressDragAndReleaseGivesTheDraggedRectangle) {
    // One press and one release finish the selection here, because the pointer travels 680 by 540
    // pixels in between, far more than a click's jitter.
    SelectorRun run;
    ASSERT_NE(run.Selector(), nullptr);
    MovePointerTo(1100, 800);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MovePointerTo(900, 600);
    MovePointerTo(420, 260);
    SendMouse(MOUSEEVENTF_LEFTUP);
    const RECT r = run.Result();
    // Dragged from lower right to upper left, so the corners are put in order just as for two
    // clicks.
    EXPECT_TRUE(Equal(r, RECT{420, 260, 1100, 800})) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_TRUE(run.OwnerEnabledAfter());
}

// A release close to its press only sets the first corner, and the selector goes on waiting for
// the second click.
TEST(RegionSelector, AReleaseNearItsPressIsAClickNotADrag) {
    SelectorRun run;
    MovePointerTo(500, 500);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    MovePointerTo(501, 501);  // a hand's jitter
    SendMouse(MOUSEEVENTF_LEFTUP);
    MovePointerTo(800, 650);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    const RECT r = run.Result();
    // The first corner is the press at (500, 500), not the release one pixel away at (501, 501).
    EXPECT_TRUE(Equal(r, RECT{500, 500, 800, 650})) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST(RegionSelector, DragThreshold) {
    // With a limit of 4, moving 3 on both axes is still a click, and reaching 4 on either one is a
    // drag. The step from 100 to 96 shows that the direction does not matter.
    const SIZE threshold{4, 4};
    const struct {
        POINT press, release;
        bool drag;
    } cases[] = {
        {{100, 100}, {100, 100}, false}, {{100, 100}, {103, 97}, false}, {{100, 100}, {104, 100}, true},
        {{100, 100}, {100, 96}, true},   {{100, 100}, {40, 30}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumaren::IsDrag(c.press, c.release, threshold), c.drag)
            << c.release.x << "," << c.release.y;
}

TEST(RegionSelector, NormalisedRectangles) {
    // Both axes are swapped in this case and the last one; the middle case swaps only top and
    // bottom, so each axis has to be ordered on its own.
    EXPECT_TRUE(Equal(lumaren::NormalisedRect({900, 700}, {300, 200}), RECT{300, 200, 900, 700}));
    EXPECT_TRUE(Equal(lumaren::NormalisedRect({10, 700}, {300, 20}), RECT{10, 20, 300, 700}));
    EXPECT_TRUE(Equal(lumaren::NormalisedRect({5, 5}, {0, 0}), RECT{0, 0, 5, 5}));
}

}  // namespace
