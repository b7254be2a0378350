// The settings methods of the capture-area, video and version interfaces:
// values, checks and their messages, pointer errors, booleans and strings.
#include <gtest/gtest.h>

#include <functional>

#include "resources/version.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/test_windows.h"

namespace {

using namespace testing_support;

// The text is compared whole, including its full stop, so a change of wording in the filter has to
// be made here too.
constexpr wchar_t kPointerText[] = L"Pointer provided as parameter to a function is invalid.";

// Every test gets a new filter, so it starts from the default settings and with no error. Tests
// change the filter through its interfaces and look at the outcome in three places: the getters,
// the stored settings, and what the pin has applied.
class ControlInterfaces : public ::testing::Test {
protected:
    LocalFilter f;
};

// A refused value must do three things: return E_INVALIDARG, leave a message that quotes the
// value, and keep the old setting. The cases share one filter, which works because none of them
// may change it.
TEST_F(ControlInterfaces, CheckedSettersRejectWithTheirMessage) {
    struct Case {
        const char* name;
        std::function<HRESULT(IVideoProperties*)> call;
        const wchar_t* message;
        // Compares with the default value, so a changed default has to be followed here.
        std::function<bool(const lumaren::FilterSettings&)> unchanged;
    };
    // The cases sit just outside the limits where they can: radius 1 is below the lowest accepted
    // 2, and 0.0005 is positive but under the lowest rate of 0.001. The preview case passes a
    // made-up non-null device context, because a null one means switching the preview off and
    // needs no interval.
    const Case cases[] = {
        {"width 0", [](IVideoProperties* v) { return v->SetOutputWidth(0); }, L"Output width '0' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.OutputWidth == 640; }},
        {"width -3", [](IVideoProperties* v) { return v->SetOutputWidth(-3); }, L"Output width '-3' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.OutputWidth == 640; }},
        {"height -1", [](IVideoProperties* v) { return v->SetOutputHeight(-1); },
         L"Output height '-1' is invalid.", [](const lumaren::FilterSettings& s) { return s.OutputHeight == 480; }},
        {"duration 0", [](IVideoProperties* v) { return v->SetMouseAnimationDuration(0); },
         L"Mouse animation duration '0' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.MouseAnimationDuration == 1000; }},
        {"radius 1", [](IVideoProperties* v) { return v->SetMouseSpotRadius(1); },
         L"Mouse spot radius '1' is invalid.", [](const lumaren::FilterSettings& s) { return s.MouseSpotRadius == 60; }},
        {"frame rate 0", [](IVideoProperties* v) { return v->SetFPS(0.0f); }, L"Frame rate '0' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.FPS == lumaren::kDefaultFps; }},
        {"frame rate 0.0005", [](IVideoProperties* v) { return v->SetFPS(0.0005f); },
         L"Frame rate '0.0005' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.FPS == lumaren::kDefaultFps; }},
        {"frame rate -25", [](IVideoProperties* v) { return v->SetFPS(-25.0f); }, L"Frame rate '-25' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.FPS == lumaren::kDefaultFps; }},
        {"height beyond a 32-bit image", [](IVideoProperties* v) { return v->SetOutputHeight(100000000); },
         L"Output height '100000000' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.OutputHeight == 480; }},
        {"preview interval 0", [](IVideoProperties* v) { return v->SetPreview(reinterpret_cast<HDC>(1), 0, 0, 10, 10, 0); },
         L"Preview interval '0' is invalid.",
         [](const lumaren::FilterSettings& s) { return s.PreviewDC == nullptr && s.PreviewInterval == 30; }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(f.video.Get()), E_INVALIDARG) << c.name;
        EXPECT_EQ(f.LastError(), c.message) << c.name;
        // Read a second time on purpose: if GetLastErrorText counted as a successful call, it
        // would wipe the message it had just given.
        EXPECT_EQ(f.LastError(), c.message) << "reading the text does not reset it";
        EXPECT_TRUE(c.unchanged(f.object->SettingsForTesting())) << c.name;
        // Any successful call would do. It also clears the text, so a message seen in the next
        // case cannot be left over from this one.
        LONG width = 0;
        ASSERT_EQ(f.video->GetOutputWidth(&width), S_OK);
        EXPECT_EQ(f.LastError(), L"No error.") << "the next successful call resets it";
    }
}

// The order of the calls matters, because width and height are also checked against each other:
// each new value is judged with the other one as it stands at that moment.
TEST_F(ControlInterfaces, CheckedSettersAcceptTheirBounds) {
    EXPECT_EQ(f.video->SetMouseSpotRadius(2), S_OK);
    EXPECT_EQ(f.video->SetMouseAnimationDuration(1), S_OK);
    EXPECT_EQ(f.video->SetOutputWidth(1), S_OK);
    EXPECT_EQ(f.video->SetOutputHeight(1), S_OK);
    EXPECT_EQ(f.video->SetFPS(0.001f), S_OK);
    // The height was set to 1 just before, which is what lets this width through.
    EXPECT_EQ(f.video->SetOutputWidth(100000), S_OK) << "100000 x 1 fits";
    EXPECT_EQ(f.video->SetOutputHeight(480), S_OK);
    // 100000 x 100000 is 10,000,000,000 pixels, more than a 32-bit number can count, while 100000
    // x 480 is 48,000,000. The refused height leaves 480 in place, as checked below.
    EXPECT_EQ(f.video->SetOutputHeight(100000), E_INVALIDARG) << "100000 x 100000 does not";
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.MouseSpotRadius, 2);
    EXPECT_EQ(s.OutputWidth, 100000);
    EXPECT_EQ(s.OutputHeight, 480);
}

// Null must be refused with E_POINTER and recorded as the last error. The list covers each kind of
// value, such as numbers, booleans, colours and strings, and one setter that does not accept a
// null string.
TEST_F(ControlInterfaces, NullOutPointersOfEveryGetter) {
    const std::function<HRESULT()> calls[] = {
        [&] { return f.area->GetCaptureAreaSource(nullptr); },
        [&] { return f.area->GetCaptureRectLeft(nullptr); },
        [&] { return f.area->GetCropRectEnabled(nullptr); },
        [&] { return f.area->GetWindowToCapture(nullptr); },
        [&] { return f.area->GetWindowHandleToCapture(nullptr); },
        [&] { return f.area->GetWindowClassToCapture(nullptr); },
        [&] { return f.area->IsWindowToCaptureFound(nullptr); },
        [&] { return f.area->GetFrameWindowColor(nullptr); },
        [&] { return f.video->GetFPS(nullptr); },
        [&] { return f.video->GetMatchOutputSizeToSourceSize(nullptr); },
        [&] { return f.video->GetMouseHotSpotColor(nullptr); },
        [&] { return f.video->GetCaptionText(nullptr); },
        [&] { return f.video->GetScreenshotOutputFolder(nullptr); },
        [&] {
            // One valid pointer does not help: the call is refused whichever of the two is null.
            LONG w = 0;
            return f.video->GetSourceSize(&w, nullptr);
        },
        [&] {
            LONG h = 0;
            return f.video->GetSourceSize(nullptr, &h);
        },
        [&] { return f.version->GetVersion(nullptr); },
        [&] { return f.storage->SetRegistryKeyPath(nullptr); },
    };
    // The calls have no names, so a failure is reported by its position in the list, counted from
    // 0.
    int index = 0;
    for (const auto& call : calls) {
        EXPECT_EQ(call(), E_POINTER) << index;
        EXPECT_EQ(f.LastError(), kPointerText) << index;
        ++index;
    }
    // For these two calls only the return code is checked, not the text.
    EXPECT_EQ(f.version->GetLastErrorText(nullptr), E_POINTER);
    EXPECT_EQ(f.video->GetOverlayCount(nullptr), E_POINTER);
}

// Two different rules are in force. Cropping takes any non-zero value as on and reads back as 1,
// while the video switches take only 1 and -1 as on and read back as VARIANT_TRUE, which is -1.
TEST_F(ControlInterfaces, BooleanRules) {
    VARIANT_BOOL value = 0;
    ASSERT_EQ(f.area->SetCropRectEnabled(2), S_OK);
    ASSERT_EQ(f.area->GetCropRectEnabled(&value), S_OK);
    EXPECT_EQ(value, 1) << "any non-zero value turns cropping on; the getter gives 1";
    ASSERT_EQ(f.area->SetCropRectEnabled(0), S_OK);
    ASSERT_EQ(f.area->GetCropRectEnabled(&value), S_OK);
    EXPECT_EQ(value, 0);

    // The row with 2 shows the difference best: it turns cropping on above, but turns these
    // switches off. The rows with 1 and -1 both come back as -1.
    const struct {
        VARIANT_BOOL in;
        VARIANT_BOOL out;
    } cases[] = {{-1, VARIANT_TRUE}, {1, VARIANT_TRUE}, {2, VARIANT_FALSE}, {0, VARIANT_FALSE}, {-2, VARIANT_FALSE}};
    for (const auto& c : cases) {
        ASSERT_EQ(f.video->SetMatchOutputSizeToSourceSize(c.in), S_OK);
        ASSERT_EQ(f.video->GetMatchOutputSizeToSourceSize(&value), S_OK);
        EXPECT_EQ(value, c.out) << c.in;
        ASSERT_EQ(f.video->SetKeepAspectRatio(c.in), S_OK);
        ASSERT_EQ(f.video->GetKeepAspectRatio(&value), S_OK);
        EXPECT_EQ(value, c.out) << c.in;
    }
}

// A null string is stored as an empty one, and text behind an embedded NUL is dropped.
TEST_F(ControlInterfaces, StringsAreCopiedUpToTheirFirstNul) {
    EXPECT_EQ(f.area->SetWindowToCapture(nullptr), S_OK);
    Bstr text;
    ASSERT_EQ(f.area->GetWindowToCapture(text.put()), S_OK);
    EXPECT_EQ(text.str(), L"");

    // The length has to be given, since SysAllocString would stop at the NUL and the string would
    // reach the filter already cut.
    BSTR withNul = SysAllocStringLen(L"ab\0cd", 5);
    EXPECT_EQ(f.video->SetCaptionText(withNul), S_OK);
    // Freed before the getter runs, so the text read back must come from a copy the filter made.
    SysFreeString(withNul);
    ASSERT_EQ(f.video->GetCaptionText(text.put()), S_OK);
    EXPECT_EQ(text.str(), L"ab");

    Bstr klass(L"Notepad");
    EXPECT_EQ(f.area->SetWindowClassToCapture(klass.get()), S_OK);
    ASSERT_EQ(f.area->GetWindowClassToCapture(text.put()), S_OK);
    EXPECT_EQ(text.str(), L"Notepad");
}

// These setters store what they are given, even a negative width or an area source of 7, so code
// that uses the values cannot count on a sensible range.
TEST_F(ControlInterfaces, StoredValuesRoundTrip) {
    EXPECT_EQ(f.area->SetCaptureRectWidth(-5), S_OK) << "unchecked values are stored as given";
    LONG value = 0;
    ASSERT_EQ(f.area->GetCaptureRectWidth(&value), S_OK);
    EXPECT_EQ(value, -5);
    EXPECT_EQ(f.area->SetCaptureAreaSource(7), S_OK);
    ASSERT_EQ(f.area->GetCaptureAreaSource(&value), S_OK);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(f.area->SetFrameWindowBorderWidth(6), S_OK);
    ASSERT_EQ(f.area->GetFrameWindowBorderWidth(&value), S_OK);
    EXPECT_EQ(value, 6);
    EXPECT_EQ(f.area->SetWindowHandleToCapture(0x12345678u), S_OK);
    DWORD handle = 0;
    ASSERT_EQ(f.area->GetWindowHandleToCapture(&handle), S_OK);
    EXPECT_EQ(handle, 0x12345678u);
    float fps = 0;
    // The rate was not set here, so this is the default. Comparing floats for equality works
    // because no arithmetic lies between the constant and the getter.
    ASSERT_EQ(f.video->GetFPS(&fps), S_OK);
    EXPECT_EQ(fps, 23.976f);
    Bstr version;
    ASSERT_EQ(f.version->GetVersion(version.put()), S_OK);
    EXPECT_EQ(version.str(), LUMAREN_VERSION_WIDE_TEXT);
}

// A COLORREF keeps red in its lowest byte, then green, then blue. Components 1, 2, 3 therefore
// give 0x00030201, and pure red gives 0x000000FF.
TEST_F(ControlInterfaces, MaskColourFromComponents) {
    ASSERT_EQ(f.area->SetMaskColorRGB(255, 0, 0), S_OK);
    const COLORREF fromComponents = f.object->SettingsForTesting().MaskColor;
    ASSERT_EQ(f.area->SetMaskColor(0x000000FF), S_OK);
    EXPECT_EQ(f.object->SettingsForTesting().MaskColor, fromComponents);
    EXPECT_EQ(fromComponents, 0x000000FFu);
    ASSERT_EQ(f.area->SetMaskColorRGB(1, 2, 3), S_OK);
    EXPECT_EQ(f.object->SettingsForTesting().MaskColor, 0x00030201u);
}

// Adding and clearing are requests passed on to the pin, not settings with a lasting value. Each
// must take effect once and must not be repeated when a later setter passes its own change on.
TEST_F(ControlInterfaces, MaskRequestsReachThePinOnce) {
    // An empty rectangle is not an error: the call succeeds and the list stays as it was.
    EXPECT_EQ(f.area->AddMaskRect(10, 10, 0, 50), S_OK);
    EXPECT_TRUE(f.Pin().MaskRectsForTesting().Rects().empty()) << "a width of 0 adds nothing";
    EXPECT_EQ(f.area->AddMaskRect(10, 10, 100, 50), S_OK);
    ASSERT_EQ(f.Pin().MaskRectsForTesting().Rects().size(), 1u);
    // The request gives a position and a size, the pin keeps edges: 10 + 100 = 110 on the right
    // and 10 + 50 = 60 at the bottom.
    const RECT r = f.Pin().MaskRectsForTesting().Rects()[0];
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 110);
    EXPECT_EQ(r.bottom, 60);
    // Two setters that have nothing to do with masks. A request still pending would be applied
    // again here and show up as a second rectangle.
    f.video->SetKeepAspectRatio(VARIANT_FALSE);
    f.video->SetCaptionText(nullptr);
    EXPECT_EQ(f.Pin().MaskRectsForTesting().Rects().size(), 1u) << "further setters do not add it again";

    EXPECT_EQ(f.area->ClearMaskRects(), S_OK);
    EXPECT_TRUE(f.Pin().MaskRectsForTesting().Rects().empty());
    // The same check for clearing: a rectangle brought back by a later change would show here.
    f.video->SetKeepAspectRatio(VARIANT_TRUE);
    EXPECT_TRUE(f.Pin().MaskRectsForTesting().Rects().empty()) << "a clear stays a clear";
}

// Room is made for 1, 2 and then 4 rectangles, so the third one leaves a spare place.
TEST_F(ControlInterfaces, MaskListGrowsByDoubling) {
    size_t capacities[3];
    for (int i = 0; i < 3; ++i) {
        f.area->AddMaskRect(i, i, 10, 10);
        capacities[i] = f.Pin().MaskRectsForTesting().CapacityForTesting();
    }
    EXPECT_EQ(capacities[0], 1u);
    EXPECT_EQ(capacities[1], 2u);
    EXPECT_EQ(capacities[2], 4u);
}

// The default region is 640 x 480 in the middle of the display: (1920 - 640) / 2 = 640 from the
// left and (1080 - 480) / 2 = 300 from the top.
TEST_F(ControlInterfaces, DefaultCaptureRectangleOnTheTestDisplay) {
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // These are ASSERTs because the numbers below hold only for a display of this size.
    ASSERT_EQ(width, 1920) << "the harness's display";
    ASSERT_EQ(height, 1080);
    EXPECT_EQ(s.CaptureRectLeft, 640);
    EXPECT_EQ(s.CaptureRectTop, 300);
    EXPECT_EQ(s.CaptureRectWidth, 640);
    EXPECT_EQ(s.CaptureRectHeight, 480);
    EXPECT_EQ(s.CaptureAreaSource, lumaren::EntireScreen);
}

// Walks through the sources in turn: the whole screen by default, then a window with its borders,
// then its client area, and last the crop rectangle.
TEST_F(ControlInterfaces, SourceSizeFollowsTheMode) {
    LONG width = 0;
    LONG height = 0;
    ASSERT_EQ(f.video->GetSourceSize(&width, &height), S_OK);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);

    TestWindow window(L"Lumaren Source Size Window", 100, 100, 800, 600);
    ASSERT_NE(window.Handle(), nullptr);
    RECT rect;
    GetWindowRect(window.Handle(), &rect);
    ASSERT_EQ(rect.right - rect.left, 800);
    RECT client;
    GetClientRect(window.Handle(), &client);
    // If the client area were as wide as the window, the two window modes below would give the
    // same size and the test could not tell them apart.
    ASSERT_LT(client.right, 800) << "a window with borders";
    // Only a part of the window's title, which is enough for a match.
    Bstr title(L"Source Size Window");
    f.area->SetWindowToCapture(title.get());
    // The screen area is the whole window; the window's own picture its client area.
    f.area->SetCaptureAreaSource(lumaren::WindowScreenArea);
    ASSERT_EQ(f.video->GetSourceSize(&width, &height), S_OK);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    f.area->SetCaptureAreaSource(lumaren::Window);
    ASSERT_EQ(f.video->GetSourceSize(&width, &height), S_OK);
    // A client rectangle starts at 0, 0, so its right and bottom edges are its width and height.
    EXPECT_EQ(width, client.right);
    EXPECT_EQ(height, client.bottom);
    // Once cropping is on, the crop size replaces the window's size in the answer.
    f.area->SetCropRectEnabled(1);
    f.area->SetCropRectWidth(640);
    f.area->SetCropRectHeight(480);
    ASSERT_EQ(f.video->GetSourceSize(&width, &height), S_OK);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}

// The handle is tried first, and the patterns count only when it names no living window. The steps
// build on each other, because the handle and the patterns stay set from one to the next.
TEST_F(ControlInterfaces, WindowLookupHandleThenTitleThenClass) {
    // Starts as true, so a call that succeeded without writing its answer would be noticed.
    VARIANT_BOOL found = VARIANT_TRUE;
    ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
    EXPECT_EQ(found, VARIANT_FALSE) << "no handle and empty patterns";

    // Stays open to the end of the test, where the pin must have picked this very window.
    TestWindow byClass(L"Lumaren Lookup By Class", 10, 10, 200, 100, L"LumarenLookupClass");
    Bstr klass(L"LookupClass");
    f.area->SetWindowClassToCapture(klass.get());
    ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);

    Bstr missing(L"No Window Has This Title 8123");
    // The class pattern has to go first, or the window above would still be found by it.
    f.area->SetWindowClassToCapture(nullptr);
    f.area->SetWindowToCapture(missing.get());
    ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
    EXPECT_EQ(found, VARIANT_FALSE);

    {
        TestWindow closing(L"Lumaren Lookup Closing", 10, 10, 200, 100);
        // Window handles carry only 32 significant bits, also in 64-bit programs, so the cast
        // loses nothing.
        f.area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(closing.Handle())));
        ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
        EXPECT_EQ(found, VARIANT_TRUE);
    }
    // The handle is still set but its window is gone, and the title pattern matches nothing, so
    // nothing is found.
    ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
    EXPECT_EQ(found, VARIANT_FALSE) << "a closed window falls back to the patterns";
    // The title that matches nothing is still set as well, so this window is found only if the
    // class is tried after the title has failed.
    f.area->SetWindowClassToCapture(klass.get());
    ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
    EXPECT_EQ(found, VARIANT_TRUE);

    f.area->SetCaptureAreaSource(lumaren::Window);
    // Shows that the pin finds its window by the same rules as IsWindowToCaptureFound.
    EXPECT_EQ(f.Pin().CapturedForTesting().handle, byClass.Handle());
}

// A null device context switches the preview off. The interval of 0, refused together with a real
// context, is accepted here.
TEST_F(ControlInterfaces, PreviewCanBeSwitchedOff) {
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(f.video->SetPreview(screen, 10, 10, 320, 240, 30), S_OK);
    EXPECT_EQ(f.Pin().Applied().geometry.PreviewDC, screen);
    EXPECT_EQ(f.Pin().Applied().geometry.PreviewWidth, 320);
    EXPECT_EQ(f.Pin().Applied().geometry.PreviewHeight, 240);
    ASSERT_EQ(f.video->SetPreview(nullptr, 0, 0, 0, 0, 0), S_OK) << "no interval is needed to switch it off";
    EXPECT_EQ(f.Pin().Applied().geometry.PreviewDC, nullptr);
    // Released only after the filter has stopped using it for the preview.
    ReleaseDC(nullptr, screen);
}

// The return value says nothing about whether a picture was taken: even a null name gives S_OK.
TEST_F(ControlInterfaces, TakeScreenshotAlwaysSucceeds) {
    EXPECT_EQ(f.video->TakeScreenshot(nullptr), S_OK);
    Bstr name(L"C:\\shot.png");
    EXPECT_EQ(f.video->TakeScreenshot(name.get()), S_OK);
}

}  // namespace
