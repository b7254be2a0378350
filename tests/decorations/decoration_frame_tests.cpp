// The decorations in delivered frames of a real graph: pointer, click rings,
// button picture, hot-spot disc, caption, overlays and the frame window.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include "decorations/overlay_font.h"
#include "decorations/screenshot_files.h"
#include "decorations/temp_folder.h"
#include "tests/stream/stream_fixture.h"

namespace {

using namespace testing_support;

// Differs from each colour the tests look for, so an exact comparison tells a decoration from the
// ground.
constexpr COLORREF kGround = RGB(30, 50, 210);
constexpr COLORREF kLeftColour = RGB(0, 0, 255);  // the default 0x00FF0000
constexpr COLORREF kRightColour = RGB(0, 255, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A 640 x 480 region over a window of one colour, captured unscaled.
class Decorations : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        // The window covers exactly the captured region: frame point (x, y) is screen point (100 +
        // x, 100 + y).
        ground = std::make_unique<TestWindow>(L"Lumaren Decoration Ground", 100, 100, 640, 480,
                                              L"LumarenGround", kPopupStyle);
        ground->Fill(kGround);
        Region(100, 100, 640, 480);
        // Switched off here so that each test sees only the decorations it turns on itself.
        f.video->SetShowMouseHotSpot(VARIANT_FALSE);
        f.video->SetAnimateMouseClicks(VARIANT_FALSE);
    }
    void TearDown() override {
        g.Stop();
        // SendInput changes the button state of the whole session. A test that leaves early
        // through an ASSERT would otherwise hand a pressed button to the next one.
        Release(MOUSEEVENTF_LEFTUP);
        Release(MOUSEEVENTF_RIGHTUP);
    }
    static void Release(DWORD flags) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = flags;
        SendInput(1, &input, sizeof(input));
    }
    // The direction lies in the flag alone, so this must be given a DOWN flag.
    static void Press(DWORD flags) { Release(flags); }
    // Puts the pointer at a point of the captured region (frame coordinates)
    // as a moving mouse does, so that the window under it sets its cursor.
    void PointAt(int x, int y) {
        // One pixel short of the goal; the relative move below covers the last one. For x = 300
        // the pointer is set to 399 and moves to 400.
        SetCursorPos(100 + x - 1, 100 + y);
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = 1;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof(input));
        // The ground window belongs to this thread and handles the move only while messages are
        // pumped.
        PumpMessages(50);
    }
    // Skips one frame, since the next to arrive may have been composed before the test's last
    // change. With 7 frames seen it waits for 9 and returns index 8. The wait uses EXPECT because
    // ASSERT cannot stand in a function that returns a value.
    GrabbedSample NextFrame() {
        const int seen = g.callback.Count();
        EXPECT_TRUE(g.callback.WaitFor(seen + 2, 5000));
        return g.callback.At(static_cast<size_t>(seen + 1));
    }
    std::unique_ptr<TestWindow> ground;
};

TEST_F(Decorations, ThePointerIsDrawnAtItsPosition) {
    f.video->SetCaptureMouseCursor(VARIANT_TRUE);
    // Wine reports the cursor of the window that has the input: another
    // process's cursor (the desktop's) cannot be read or drawn here.
    SetForegroundWindow(ground->Handle());
    PointAt(300, 200);
    Run();
    // The window sets its class cursor when it handles the pointer's arrival.
    PumpMessages(300);
    const GrabbedSample frame = NextFrame();
    CURSORINFO cursor{};
    // GetCursorInfo fails unless the size is filled in beforehand.
    cursor.cbSize = sizeof(cursor);
    ASSERT_TRUE(GetCursorInfo(&cursor));
    ASSERT_NE(cursor.hCursor, nullptr) << "the window's class cursor is under the pointer";
    // The same cursor drawn by the test on the same ground.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with that would have no colours.
    HBITMAP reference = CreateCompatibleBitmap(screen, 64, 64);
    SelectObject(dc, reference);
    RECT all{0, 0, 64, 64};
    HBRUSH brush = CreateSolidBrush(kGround);
    FillRect(dc, &all, brush);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor.hCursor, &info)) << "the cursor is one this process can read";
    // GetIconInfo makes copies of both bitmaps, which the caller has to delete; a monochrome
    // cursor has no colour bitmap.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    // Puts the hot spot at (32, 32), the middle of the reference. A hot spot of (5, 3) would put
    // the image's corner at (27, 29). The zero sizes keep the image at its own size.
    DrawIconEx(dc, 32 - static_cast<int>(info.xHotspot), 32 - static_cast<int>(info.yHotspot), cursor.hCursor, 0, 0,
               0, nullptr, DI_NORMAL);
    int differing = 0, cursorPixels = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const COLORREF expected = GetPixel(dc, x, y);
            if (expected != kGround) ++cursorPixels;
            // Reference point (32, 32) lies on frame point (300, 200), where the pointer is.
            if (Pixel(frame, 300 - 32 + x, 200 - 32 + y) != expected) ++differing;
        }
    DeleteObject(brush);
    // The DC goes before the bitmap, because a bitmap still selected into a DC cannot be deleted.
    DeleteDC(dc);
    DeleteObject(reference);
    ReleaseDC(nullptr, screen);
    // Without this an empty cursor would pass: both pictures would be bare ground and no pixel
    // would differ.
    EXPECT_GT(cursorPixels, 20) << "the cursor has an image";
    EXPECT_EQ(differing, 0) << "the frame shows that image with its hot spot on the pointer";
}

// The radius of the left button's ring around p in a frame (0: none).
int RingRadius(const StreamTest& test, const GrabbedSample& frame, int px, int py) {
    // Looks for the ring's outline to the left of the centre, on the centre's own row, with one
    // pixel of tolerance. For px = 320 the columns are 314 to 316, 309 to 311 and 304 to 306. The
    // ranges do not overlap, so a hit names one radius.
    for (const int r : {5, 10, 15}) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int x = px - r + dx;
            if (test.width > 0 && FramePixel(frame.data, test.width, test.height, test.bits, x, py) == kLeftColour)
                return r;
        }
    }
    return 0;
}

TEST_F(Decorations, RingsGrowWhileTheButtonIsHeld) {
    f.video->SetCaptureMouseCursor(VARIANT_TRUE);
    f.video->SetAnimateMouseClicks(VARIANT_TRUE);
    f.video->SetFPS(10.0f);
    f.video->SetMouseAnimationDuration(1000);  // N 10, T1 3, T2 6
    PointAt(320, 240);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    // The number of frames before the press is also the index of the first frame that can show a
    // ring.
    const size_t pressedAt = static_cast<size_t>(g.callback.Count());
    Press(MOUSEEVENTF_LEFTDOWN);
    // Thirty frames at 10 a second are about three seconds, nearly three cycles of 11.
    ASSERT_TRUE(g.callback.WaitFor(static_cast<int>(pressedAt) + 30, 10000));
    Release(MOUSEEVENTF_LEFTUP);
    // Stopped before the samples are read, so the series no longer grows.
    g.Stop();
    // Only noted in the test report; it decides nothing.
    RecordProperty("AsyncStateFollowsSendInput", (GetAsyncKeyState(VK_LBUTTON) & 0x8000) ? "stuck" : "yes");

    std::vector<int> radii;
    for (size_t i = 0; i < pressedAt + 30; ++i) radii.push_back(RingRadius(*this, g.callback.At(i), 320, 240));
    size_t first = 0;
    while (first < radii.size() && radii[first] == 0) ++first;
    // Must hold before the loop below, which would otherwise compare nothing and pass.
    ASSERT_LT(first, radii.size()) << "no ring was drawn: GetAsyncKeyState did not see the SendInput press";
    ASSERT_GE(first, pressedAt) << "no ring before the press";
    // Starts with the first visible ring: the empty frame that opens a cycle looks like those
    // before the press, so it stands at the end. Frame 10 of the press has no ring and frame 11
    // starts again at 5.
    const int cycle[] = {5, 5, 5, 10, 10, 10, 15, 15, 15, 15, 0};
    for (size_t i = first; i < radii.size(); ++i)
        EXPECT_EQ(radii[i], cycle[(i - first) % 11]) << "frame " << i - first << " of the press";
}

TEST_F(Decorations, TheButtonPictureColoursThePressedButton) {
    f.video->SetCaptureMouseCursor(VARIANT_TRUE);
    f.video->SetAnimateMouseButtons(VARIANT_TRUE);
    PointAt(200, 150);
    Run();
    GrabbedSample frame = NextFrame();
    // The same pixel is checked again below, where it is black, so this point does lie on the
    // picture.
    EXPECT_EQ(Pixel(frame, 220, 163), kGround) << "no picture while no button is down";
    Press(MOUSEEVENTF_LEFTDOWN);
    PumpMessages(100);
    frame = NextFrame();
    EXPECT_EQ(Pixel(frame, 220, 163), RGB(0, 0, 0)) << "the picture's line between buttons and body";
    // Relative to the pointer at (200, 150), the left button is probed at (10, 10), the right one
    // at (20, 10) and the line at (20, 13).
    EXPECT_EQ(Pixel(frame, 210, 160), kLeftColour) << "the left button is filled";
    EXPECT_EQ(Pixel(frame, 220, 160), kWhite) << "the right one stays white";
    // The left button is let go first, so the last check also shows that its colour goes away
    // again.
    Release(MOUSEEVENTF_LEFTUP);
    Press(MOUSEEVENTF_RIGHTDOWN);
    PumpMessages(100);
    frame = NextFrame();
    EXPECT_EQ(Pixel(frame, 220, 160), kRightColour);
    EXPECT_EQ(Pixel(frame, 210, 160), kWhite);
}

TEST_F(Decorations, TheHotSpotDiscIsBlendedAtHalfOpacity) {
    f.video->SetCaptureMouseCursor(VARIANT_TRUE);
    f.video->SetShowMouseHotSpot(VARIANT_TRUE);
    // The points below are chosen around this radius: 30 to the left and 35 below lie inside, 45
    // to the left outside. They also keep off the centre, where the pointer's own image is drawn.
    f.video->SetMouseSpotRadius(40);
    PointAt(300, 240);
    Run();
    const GrabbedSample frame = NextFrame();
    const COLORREF yellow = RGB(255, 255, 0);
    // An alpha of 128 in 255, computed in whole numbers. Yellow over the ground (30, 50, 210)
    // gives (142, 152, 104); the tolerance of 3 allows for other rounding.
    auto blend = [](int over, int under) { return (over * 128 + under * 127) / 255; };
    const COLORREF expected = RGB(blend(255, GetRValue(kGround)), blend(255, GetGValue(kGround)),
                                  blend(0, GetBValue(kGround)));
    EXPECT_TRUE(Near(Pixel(frame, 270, 240), expected, 3)) << std::hex << Pixel(frame, 270, 240);
    EXPECT_TRUE(Near(Pixel(frame, 300, 275), expected, 3));
    EXPECT_EQ(Pixel(frame, 255, 240), kGround) << "outside the radius";
    EXPECT_NE(Pixel(frame, 270, 240), yellow) << "translucent, not opaque";
}

TEST_F(Decorations, TheCaptionSitsInTheBottomRightCorner) {
    Bstr caption(L"LUMAREN CAPTION");
    f.video->SetCaptionText(caption.get());
    // In the top right corner, so that nothing drawn at the pointer falls into the caption.
    PointAt(600, 20);
    Run();
    const GrabbedSample frame = NextFrame();
    const RECT r = f.Pin().CaptionStateForTesting().Rect();
    EXPECT_GT(r.left, 320);
    EXPECT_GT(r.top, 400);
    // The caption keeps at least 5 pixels from the right and bottom edges.
    EXPECT_LE(r.right, 640 - 5);
    EXPECT_LE(r.bottom, 480 - 5);
    int red = 0, white = 0, redOutside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const COLORREF c = Pixel(frame, x, y);
            const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            // Only pure red counts. Smoothed edges of the letters are mixed colours, which keeps
            // the minimum below far under the size of the text.
            if (c == RGB(255, 0, 0)) (inside ? red : redOutside)++;
            if (inside && c == kWhite) ++white;
        }
    EXPECT_GT(red, 30) << "red text";
    EXPECT_GT(white, 30) << "on the surface's default white ground";
    EXPECT_EQ(redOutside, 0);
}

// Colours counted in a rectangle of a frame.
int Count(const StreamTest& t, const GrabbedSample& frame, RECT area, COLORREF colour, int tolerance = 0) {
    int n = 0;
    // Right and bottom are exclusive, as in GDI rectangles: {20, 20, 100, 48} covers 80 x 28
    // pixels.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (Near(FramePixel(frame.data, t.width, t.height, t.bits, x, y), colour, tolerance)) ++n;
    return n;
}

TEST_F(Decorations, TextOverlaysWithAndWithoutTheirBox) {
    Bstr text(L"Overlay"), font(L"Arial");
    ASSERT_EQ(f.video->AddTextOverlayWithBackground(20, 20, text.get(), font.get(), 24, VARIANT_FALSE, VARIANT_FALSE,
                                                    VARIANT_FALSE, RGB(255, 0, 0), RGB(255, 255, 255)),
              S_OK);
    ASSERT_EQ(f.video->AddTextOverlay(20, 200, text.get(), font.get(), 24, VARIANT_TRUE, VARIANT_FALSE, VARIANT_FALSE,
                                      RGB(255, 0, 0)),
              S_OK);
    // Both colours are given as red, green, blue and then alpha: opaque red for the text, white
    // with alpha 0 for the ground.
    ASSERT_EQ(f.video->AddTextOverlayWithBackgroundARGB(20, 300, text.get(), font.get(), 24, VARIANT_FALSE,
                                                        VARIANT_FALSE, VARIANT_FALSE, 255, 0, 0, 255, 255, 255,
                                                        255, 0),
              S_OK)
        << "a transparent white ground means no box";
    // Near the bottom right corner, clear of the three rectangles that are counted.
    PointAt(600, 450);
    Run();
    const GrabbedSample frame = NextFrame();
    const RECT boxed{20, 20, 100, 48}, plain{20, 200, 100, 228}, transparent{20, 300, 100, 328};
    EXPECT_GT(Count(*this, frame, boxed, kWhite), 300) << "the box";
    // The tolerance takes in letter pixels that smoothing has shifted a little from pure red.
    EXPECT_GT(Count(*this, frame, boxed, RGB(255, 0, 0), 40), 20) << "the text on it";
    EXPECT_EQ(Count(*this, frame, plain, kWhite), 0) << "no box";
    EXPECT_GT(Count(*this, frame, plain, kGround), 300) << "the picture shows around the text";
    EXPECT_GT(Count(*this, frame, plain, RGB(255, 0, 0), 40), 20);
    EXPECT_EQ(Count(*this, frame, transparent, kWhite), 0);
}

TEST_F(Decorations, ImageOverlaysBlendTheirAlpha) {
    // 20 x 20: the left half opaque red, the right half green at half opacity.
    lumaren::FrameFormat format;
    // Describes 32-bit pixels without padding. All rows are alike, so it makes no difference
    // whether the first one is the top or the bottom.
    format.header.biSize = 40;
    format.header.biWidth = 20;
    format.header.biHeight = 20;
    format.header.biPlanes = 1;
    format.header.biBitCount = 32;
    format.alphaInFourthByte = true;
    std::vector<uint8_t> pixels(20 * 20 * 4);
    for (int i = 0; i < 400; ++i) {
        const bool left = i % 20 < 10;
        // The bytes of a pixel are blue, green, red and alpha.
        pixels[i * 4 + 0] = 0;
        pixels[i * 4 + 1] = left ? 0 : 255;
        pixels[i * 4 + 2] = left ? 255 : 0;
        pixels[i * 4 + 3] = left ? 255 : 128;
    }
    const std::wstring folder = lumaren::MakeTempFolder(L"");
    const std::wstring path = folder + L"\\overlay.png";
    ASSERT_TRUE(lumaren::WritePngFile(path, format, pixels));
    Bstr file(path.c_str());
    ASSERT_EQ(f.video->AddImageOverlay(50, 60, file.get()), S_OK);
    Bstr missing(L"C:\\no\\such\\picture.png");
    // A file that cannot be read must not take a place in the list; the count below stays at 1.
    EXPECT_EQ(f.video->AddImageOverlay(0, 0, missing.get()), E_FAIL);
    LONG count = 0;
    f.video->GetOverlayCount(&count);
    EXPECT_EQ(count, 1);
    PointAt(600, 450);
    Run();
    const GrabbedSample frame = NextFrame();
    // The image covers x from 50 to 69 and y from 60 to 79. Column 55 is in its red half, 65 in
    // its green half and 75 beside it.
    EXPECT_EQ(Pixel(frame, 55, 65), RGB(255, 0, 0));
    // Half-opaque green over the ground: (14, 152, 104).
    const COLORREF half = RGB((0 * 128 + GetRValue(kGround) * 127) / 255, (255 * 128 + GetGValue(kGround) * 127) / 255,
                              (0 * 128 + GetBValue(kGround) * 127) / 255);
    EXPECT_TRUE(Near(Pixel(frame, 65, 65), half, 3)) << std::hex << Pixel(frame, 65, 65);
    EXPECT_EQ(Pixel(frame, 75, 65), kGround) << "beside the image";
    // The file goes first, since RemoveDirectoryW takes only an empty folder.
    DeleteFileW(path.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Decorations, LaterOverlaysPaintOverEarlierOnesAndIndexesClose) {
    Bstr text(L"MMMM"), font(L"Arial");
    // Each overlay has text and box in one colour, so every pixel of the box can be probed without
    // hitting a letter. The first two share a place and the third stands apart at x = 300.
    const COLORREF boxes[3] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 255)};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(f.video->AddTextOverlayWithBackground(i == 2 ? 300 : 20, 20, text.get(), font.get(), 30, VARIANT_FALSE,
                                                        VARIANT_FALSE, VARIANT_FALSE, boxes[i], boxes[i]),
                  S_OK);
    PointAt(600, 450);
    Run();
    GrabbedSample frame = NextFrame();
    // Four pixels in from the corner at (20, 20).
    EXPECT_EQ(Pixel(frame, 24, 24), RGB(0, 0, 0)) << "the second overlay covers the first";
    EXPECT_EQ(Pixel(frame, 304, 24), RGB(255, 0, 255));

    // Taking out the middle one moves the third from index 2 to 1, which the calls below rely on.
    ASSERT_EQ(f.video->RemoveOverlay(1), S_OK);
    frame = NextFrame();
    EXPECT_EQ(Pixel(frame, 24, 24), RGB(255, 255, 255)) << "the first shows again";
    ASSERT_EQ(f.video->SetOverlayVisible(1, VARIANT_FALSE), S_OK) << "the former index 2 is now 1";
    frame = NextFrame();
    EXPECT_EQ(Pixel(frame, 304, 24), kGround);
    ASSERT_EQ(f.video->SetOverlayVisible(1, VARIANT_TRUE), S_OK);
    ASSERT_EQ(f.video->SetOverlayPosition(1, 400, 100), S_OK);
    frame = NextFrame();
    EXPECT_EQ(Pixel(frame, 404, 104), RGB(255, 0, 255)) << "hidden and shown again, it kept its index";
    // Two overlays are left, with indexes 0 and 1, so 2 is past the end.
    EXPECT_EQ(f.video->SetOverlayPosition(2, 0, 0), E_FAIL);
}

TEST_F(Decorations, TheFrameWindowSurroundsTheAreaAroundThePointer) {
    f.area->SetCaptureAreaSource(2);
    f.area->SetCaptureRectWidth(320);
    f.area->SetCaptureRectHeight(240);
    f.area->SetFrameWindowMode(1);
    f.area->SetFrameWindowBorderWidth(3);
    Output(320, 240);
    // Set before the run, so the window is already in place by the third frame.
    SetCursorPos(500, 400);
    Run();
    ASSERT_TRUE(g.callback.WaitFor(3, 5000));
    HWND frameWindow = FindWindowW(L"WINDOWCAMERACLASS", nullptr);
    ASSERT_NE(frameWindow, nullptr);
    RECT r;
    GetWindowRect(frameWindow, &r);
    // The 320 x 240 area is centred on the pointer: 500 - 160 = 340 and 400 - 120 = 280. The
    // border of 3 lies outside it on each side.
    EXPECT_EQ(r.left, 340 - 3);
    EXPECT_EQ(r.top, 280 - 3);
    EXPECT_EQ(r.right, 340 + 320 + 3);
    EXPECT_EQ(r.bottom, 280 + 240 + 3);
    EXPECT_TRUE(GetWindowLongW(frameWindow, GWL_EXSTYLE) & WS_EX_TOPMOST);
    const GrabbedSample frame = g.callback.At(2);
    EXPECT_EQ(Count(*this, frame, RECT{0, 0, 320, 240}, RGB(255, 0, 0)), 0) << "the frame is not in the picture";

    SetCursorPos(900, 600);
    const int seen = g.callback.Count();
    // Some frames have to pass first, because the window is moved as frames are composed.
    ASSERT_TRUE(g.callback.WaitFor(seen + 3, 5000));
    GetWindowRect(frameWindow, &r);
    // The new centre (900, 600) gives 740 and 480 in the same way.
    EXPECT_EQ(r.left, 740 - 3) << "it follows the pointer";
    EXPECT_EQ(r.top, 480 - 3);
    // Read after the window has arrived. Five more frames with a still pointer must leave the
    // count as it is.
    const int moves = f.Pin().FrameWindowForTesting().MoveCountForTesting();
    ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 5, 5000));
    EXPECT_EQ(f.Pin().FrameWindowForTesting().MoveCountForTesting(), moves) << "a resting pointer moves nothing";

    g.Stop();
    // The stream loop destroys the window on its way out and creates one when it starts, so each
    // run has its own.
    EXPECT_EQ(FindWindowW(L"WINDOWCAMERACLASS", nullptr), nullptr) << "gone after the loop";
    ASSERT_TRUE(SUCCEEDED(g.control->Run()));
    ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 2, 5000));
    EXPECT_NE(FindWindowW(L"WINDOWCAMERACLASS", nullptr), nullptr) << "a new one with the next loop";
    g.Stop();
    EXPECT_EQ(FindWindowW(L"WINDOWCAMERACLASS", nullptr), nullptr);
}

// The frame window never takes the keyboard from the window in front, and
// in the fixed modes it stands around the fixed rectangle.
TEST_F(Decorations, TheFrameWindowKeepsOffTheForegroundAndSurroundsFixedAreas) {
    // Each rectangle is the captured area widened by the border of 3: 100 to 740 across becomes 97
    // to 743. The entire-screen case expects a screen of 1920 x 1080 with its origin at (0, 0).
    const struct {
        const char* name;
        LONG source;
        RECT expected;
    } cases[] = {
        {"region", 0, {97, 97, 743, 583}},
        {"entire screen", 3, {-3, -3, 1923, 1083}},
        {"window", 1, {97, 97, 743, 583}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.area->SetCaptureAreaSource(c.source);
        if (c.source == 1)
            f.area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(ground->Handle())));
        // Set again in each pass, before the run, because the loop decides at its start whether to
        // make the window.
        f.area->SetFrameWindowMode(1);
        f.area->SetFrameWindowBorderWidth(3);
        Output(640, 480);
        SetForegroundWindow(ground->Handle());
        PumpMessages(50);
        // A precondition: if the ground window never came to the front, the check after the run
        // would say nothing about the frame window.
        ASSERT_EQ(GetForegroundWindow(), ground->Handle());
        // The first pass builds the graph; later ones run the same graph again with the new
        // settings.
        if (!g.graph) {
            Run();
        } else {
            ASSERT_TRUE(SUCCEEDED(g.control->Run()));
        }
        ASSERT_TRUE(g.callback.WaitFor(g.callback.Count() + 3, 5000));
        HWND frameWindow = FindWindowW(L"WINDOWCAMERACLASS", nullptr);
        ASSERT_NE(frameWindow, nullptr);
        EXPECT_EQ(GetForegroundWindow(), ground->Handle()) << "the keyboard stays where it was";
        RECT r;
        GetWindowRect(frameWindow, &r);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        // Ends the loop and with it the frame window, so the next pass cannot find the old one by
        // its class name.
        g.Stop();
    }
}

// A window whose picture cannot be told to have painted (under Wine, one of
// another process, whose print stays empty): every frame starts on a fresh
// ground, so the hot-spot disc is blended once, not over the last frame's.
TEST_F(Decorations, TheDiscIsBlendedOnceOverAWindowThatPaintsNothing) {
    HelperProcessWindow other(L"Lumaren Unpainted Target", L"LumarenUnpainted");
    ASSERT_NE(other.Handle(), nullptr);
    SetWindowPos(other.Handle(), HWND_TOP, 100, 100, 640, 480, SWP_NOACTIVATE);
    SetWindowLongW(other.Handle(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
    // A changed style takes effect on the window's frame only with SWP_FRAMECHANGED; the client
    // area checked below depends on it.
    SetWindowPos(other.Handle(), nullptr, 100, 100, 640, 480, SWP_NOACTIVATE | SWP_NOZORDER | SWP_FRAMECHANGED);
    RECT client;
    GetClientRect(other.Handle(), &client);
    ASSERT_EQ(client.right, 640) << "borderless, so its client area is the whole window";
    f.area->SetCaptureAreaSource(1);
    ASSERT_EQ(f.area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(other.Handle()))), S_OK);
    Output(640, 480);
    f.video->SetCaptureMouseCursor(VARIANT_TRUE);
    f.video->SetShowMouseHotSpot(VARIANT_TRUE);
    f.video->SetMouseSpotRadius(40);
    // The middle of the disc, at (160, 120) in the frame.
    SetCursorPos(100 + 160, 100 + 120);
    Run();
    // Twelve frames would make repeated blending plain. Over black, a channel of 255 gives 128
    // after one pass, 191 after two and 223 after three, nearing opaque yellow.
    ASSERT_TRUE(g.callback.WaitFor(12, 5000));
    const GrabbedSample frame = g.callback.At(11);
    // What the window shows is not known beforehand, so the ground is measured in the frame
    // itself, 100 pixels above the centre and outside the radius of 40.
    const COLORREF under = Pixel(frame, 160, 20);
    auto blend = [](int over, int below) { return (over * 128 + below * 127) / 255; };
    const COLORREF expected =
        RGB(blend(255, GetRValue(under)), blend(255, GetGValue(under)), blend(0, GetBValue(under)));
    RecordProperty("PictureOfTheUnpaintedWindow", static_cast<int>(under));
    // 30 pixels left of the centre, inside the disc.
    EXPECT_TRUE(Near(Pixel(frame, 130, 120), expected, 3))
        << std::hex << Pixel(frame, 130, 120) << " over " << under << ", not " << expected;
}

TEST(OverlayFonts, FamiliesResolveOrFallBack) {
    // Declared first so that GDI+ is running for every call below and is still there when the last
    // font is deleted.
    lumaren::GdiplusSession gdiplus;
    for (const wchar_t* family : {L"Arial", L"No Such Font Family 5931"}) {
        Gdiplus::GpFont* font = nullptr;
        // Must succeed for the invented family too: a missing font leads to a substitute, not to
        // an error.
        ASSERT_EQ(lumaren::CreateOverlayFont(family, 20.0f, 0, &font), Gdiplus::Ok) << family;
        ASSERT_NE(font, nullptr);
        const std::wstring used = lumaren::FontFamilyName(font);
        EXPECT_FALSE(used.empty());
        // Which font was really used depends on the machine, so its name is recorded and not
        // compared.
        RecordProperty(family[0] == L'A' ? "ArialIsDrawnWith" : "UnknownFamilyIsDrawnWith",
                       std::string(used.begin(), used.end()));
        wprintf(L"%ls -> %ls\n", family, used.c_str());
        // The caller owns the font; each pass deletes its own.
        Gdiplus::DllExports::GdipDeleteFont(font);
    }
}

}  // namespace
