// Frames of the real screen through a real graph, in every capture mode.
#include <gtest/gtest.h>

#include "tests/stream/stream_fixture.h"
#include "tests/support/module_helpers.h"

namespace {

using namespace testing_support;

// None of these three equals a quadrant colour of the fixture, so a covering or corner window
// cannot be taken for a patterned target.
constexpr COLORREF kCyan = RGB(10, 220, 220);
constexpr COLORREF kMagenta = RGB(200, 20, 200);
constexpr COLORREF kOrange = RGB(240, 140, 10);

using StreamGraph = StreamTest;

// The points are the outer corners and the corners along the seams of the 320 x 240 quadrants,
// compared exactly. Column 319 must still be red and column 320 already green, so a shift by one
// pixel or any blending from scaling fails the test.
TEST_F(StreamGraph, RegionIsPixelExact) {
    TestWindow window(L"Lumaren Region Pattern", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(200, 150, 640, 480);
    Run();
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // Run must come first, because Pixel reads the frame with the width, height and bit depth that
    // Run takes from the connected type.
    const GrabbedSample frame = Frame();
    // An ASSERT rather than an EXPECT: the pixel reads below depend on a buffer of the full
    // connected size.
    ASSERT_EQ(frame.data.size(), frameBytes);
    const struct {
        int x, y;
        COLORREF colour;
    } points[] = {
        {0, 0, kRed},      {319, 239, kRed},   {320, 0, kGreen},   {639, 239, kGreen},
        {0, 240, kBlue},   {319, 479, kBlue},  {320, 240, kYellow}, {639, 479, kYellow},
    };
    for (const auto& p : points) EXPECT_EQ(Pixel(frame, p.x, p.y), p.colour) << p.x << "," << p.y;
}

// With the whole screen at its own size, frame and screen coordinates are the same. The window's
// last column is 200 + 640 - 1 = 839 and its last row 150 + 480 - 1 = 629, so the four points are
// its outermost corners.
TEST_F(StreamGraph, EntireScreenUnscaled) {
    TestWindow window(L"Lumaren Screen Pattern", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    f.area->SetCaptureAreaSource(3);
    Output(1920, 1080);
    Run();
    ASSERT_EQ(width, 1920);
    const GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 200, 150), kRed);
    EXPECT_EQ(Pixel(frame, 839, 150), kGreen);
    EXPECT_EQ(Pixel(frame, 200, 629), kBlue);
    EXPECT_EQ(Pixel(frame, 839, 629), kYellow);
    EXPECT_NE(Pixel(frame, 199, 149), kRed) << "the window's corner is where the screen has it";
}

// Counted from the target's corner, the cover takes x 50 to 249 and y 50 to 199. Of the four
// points only (100, 100) lies beneath it; (300, 100) is to its right and (100, 200) is just below
// its last row. Cyan at the first point would mean that the screen was copied instead of the
// window.
TEST_F(StreamGraph, WindowModeShowsTheWindowsOwnContentsUnderAnotherWindow) {
    TestWindow target(L"Lumaren Covered Target", 300, 200, 400, 300, L"LumarenPattern", kPopupStyle);
    target.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    TestWindow cover(L"Lumaren Cover", 350, 250, 200, 150, L"LumarenCover", kPopupStyle);
    cover.Fill(kCyan);
    f.area->SetCaptureAreaSource(1);
    // This is only the end of the window's title, so the test also relies on a window being found
    // by part of its title.
    Bstr title(L"Covered Target");
    f.area->SetWindowToCapture(title.get());
    Output(400, 300);
    Run();
    const GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 100, 100), kRed) << "under the cover, the window's own picture";
    EXPECT_EQ(Pixel(frame, 300, 100), kGreen);
    EXPECT_EQ(Pixel(frame, 100, 200), kBlue);
    EXPECT_EQ(Pixel(frame, 10, 10), kRed);
}

// A window of another process paints for the capture while the frame is
// made. Wine's PrintWindow does not render another process's window: the
// picture stays black there.
TEST_F(StreamGraph, WindowModeOfAnotherProcessesWindow) {
    HelperProcessWindow other(L"Lumaren Other Process Target", L"LumarenOtherProcess");
    ASSERT_NE(other.Handle(), nullptr);
    f.area->SetCaptureAreaSource(1);
    // The setter takes 32 bits. Window handles carry no more than that even in a 64-bit process,
    // so the narrowing loses nothing.
    ASSERT_EQ(f.area->SetWindowHandleToCapture(static_cast<DWORD>(reinterpret_cast<uintptr_t>(other.Handle()))),
              S_OK);
    Output(640, 480);
    Run();
    const COLORREF centre = Pixel(Frame(), 320, 240);
    if (RunningOnWine()) {
        // The property goes into the test report, so the observed result is kept there whether the
        // check below passes or not.
        RecordProperty("WineOtherProcessPrintWindow", centre == RGB(0, 0, 0) ? "black" : "painted");
        EXPECT_EQ(centre, RGB(0, 0, 0)) << "Wine now renders another process's window: drop this branch";
    } else {
        EXPECT_EQ(centre, GetSysColor(COLOR_WINDOW)) << "the helper's client area";
    }
    // The helper object goes out of scope at the end of the body, before the fixture's graph is
    // destroyed, so the stream is stopped while the helper still exists.
    g.Stop();
}

// Same layout as the window mode test above, but with source 4 in place of 1, and the opposite
// result at (100, 100). That point is screen position (400, 300), inside the cover's 350 to 549 by
// 250 to 399. The other two points are clear of the cover and show the target.
TEST_F(StreamGraph, WindowScreenAreaShowsWhatCoversTheWindow) {
    TestWindow target(L"Lumaren Covered Area", 300, 200, 400, 300, L"LumarenPattern", kPopupStyle);
    target.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    TestWindow cover(L"Lumaren Cover", 350, 250, 200, 150, L"LumarenCover", kPopupStyle);
    cover.Fill(kCyan);
    f.area->SetCaptureAreaSource(4);
    Bstr title(L"Covered Area");
    f.area->SetWindowToCapture(title.get());
    Output(400, 300);
    Run();
    const GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 100, 100), kCyan) << "the screen's pixels, cover included";
    EXPECT_EQ(Pixel(frame, 10, 10), kRed);
    EXPECT_EQ(Pixel(frame, 390, 290), kYellow);
}

// The numbers assume a 1920 x 1080 screen: corner B ends at 1600 + 320 = 1920 and 840 + 240 =
// 1080. A 320 x 240 rectangle centred on (5, 5) would start at (-155, -115). Magenta in all four
// corners of the frame shows that it was moved back to (0, 0) at full size, not cut off.
TEST_F(StreamGraph, AroundMouseFollowsThePointerAndStopsAtTheEdges) {
    TestWindow topLeft(L"Lumaren Corner A", 0, 0, 320, 240, L"LumarenCornerA", kPopupStyle);
    topLeft.Fill(kMagenta);
    TestWindow bottomRight(L"Lumaren Corner B", 1600, 840, 320, 240, L"LumarenCornerB", kPopupStyle);
    bottomRight.Fill(kOrange);
    f.area->SetCaptureAreaSource(2);
    f.area->SetCaptureRectWidth(320);
    f.area->SetCaptureRectHeight(240);
    Output(320, 240);
    SetCursorPos(5, 5);
    Run();
    GrabbedSample frame = Frame();
    for (const POINT p : {POINT{0, 0}, POINT{319, 0}, POINT{0, 239}, POINT{319, 239}})
        EXPECT_EQ(Pixel(frame, p.x, p.y), kMagenta) << "from (0, 0): " << p.x << "," << p.y;

    SetCursorPos(1915, 1075);
    // Counted after the pointer has moved, so that frames delivered earlier do not qualify. With 6
    // seen, the wait is for 9 and the frame taken is index 8, the third since the count; a frame
    // still being made during the move is passed over.
    const int seen = g.callback.Count();
    ASSERT_TRUE(g.callback.WaitFor(seen + 3, 5000));
    frame = g.callback.At(static_cast<size_t>(seen + 2));
    for (const POINT p : {POINT{0, 0}, POINT{319, 0}, POINT{0, 239}, POINT{319, 239}})
        EXPECT_EQ(Pixel(frame, p.x, p.y), kOrange) << "from (1600, 840): " << p.x << "," << p.y;
}

// The height decides the scale: 360 / 600 = 0.6, so 800 x 600 becomes 480 x 360 with bands of (640
// - 480) / 2 = 80 columns at each side. The picture covers x 80 to 559. The points keep two or
// three columns away from those edges, and orange is compared with Near because scaling may alter
// values slightly.
TEST_F(StreamGraph, ScaledWithTheAspectKeptBetweenBlackBands) {
    TestWindow window(L"Lumaren Scaled", 100, 100, 800, 600, L"LumarenScaled", kPopupStyle);
    window.Fill(kOrange);
    Region(100, 100, 800, 600);
    Output(640, 360);
    Run();
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 360);
    const GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 0, 180), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(frame, 78, 180), RGB(0, 0, 0));
    EXPECT_TRUE(Near(Pixel(frame, 82, 180), kOrange));
    EXPECT_TRUE(Near(Pixel(frame, 320, 0), kOrange));
    EXPECT_TRUE(Near(Pixel(frame, 320, 359), kOrange));
    EXPECT_TRUE(Near(Pixel(frame, 557, 180), kOrange));
    EXPECT_EQ(Pixel(frame, 562, 180), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(frame, 639, 180), RGB(0, 0, 0));
}

// Mask positions count from the region's corner, not the screen's: the region starts at (200,
// 150), yet the first mask shows at (10, 10) of the frame. Right and bottom are exclusive, so 10 +
// 100 and 10 + 50 make (109, 59) the last masked pixel and (110, 60) is red again.
TEST_F(StreamGraph, MaskRectanglesAreFilled) {
    TestWindow window(L"Lumaren Masked", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(200, 150, 640, 480);
    f.area->SetMaskColorRGB(0, 255, 0);
    f.area->AddMaskRect(10, 10, 100, 50);
    f.area->AddMaskRect(400, 300, 20, 20);
    Run();
    const GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 10, 10), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(frame, 109, 59), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(frame, 110, 60), kRed);
    EXPECT_EQ(Pixel(frame, 9, 9), kRed);
    EXPECT_EQ(Pixel(frame, 410, 310), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(frame, 430, 330), kYellow);
}

// Uses its own graph instead of the fixture's, so that the builder makes the connections. The
// filters have to be in the graph before RenderStream is asked to connect them.
TEST_F(StreamGraph, CaptureGraphBuilderRendersTheCapturePin) {
    TestWindow window(L"Lumaren Builder", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.Fill(kBlue);
    Region(200, 150, 640, 480);
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph.GetAddressOf())),
              S_OK);
    ComPtr<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICaptureGraphBuilder2, reinterpret_cast<void**>(builder.GetAddressOf())),
              S_OK);
    ASSERT_EQ(builder->SetFiltergraph(graph.Get()), S_OK);
    ComPtr<IBaseFilter> grabberFilter, renderer;
    ASSERT_EQ(CoCreateInstance(CLSID_TestSampleGrabber, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(grabberFilter.GetAddressOf())),
              S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(renderer.GetAddressOf())),
              S_OK);
    graph->AddFilter(f.filter.Get(), L"Screen");
    graph->AddFilter(grabberFilter.Get(), L"Grabber");
    graph->AddFilter(renderer.Get(), L"Renderer");
    ComPtr<ISampleGrabber> grabber;
    grabberFilter.As(&grabber);
    GrabberCallback callback(true);
    // Method 0 selects SampleCB, which receives the media sample itself; 1 would select BufferCB.
    grabber->SetCallback(&callback, 0);
    ASSERT_EQ(builder->RenderStream(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, f.filter.Get(), grabberFilter.Get(),
                                    renderer.Get()),
              S_OK);
    // Wine's builder puts its Smart Tee between the capture pin and the
    // grabber; it copies into the grabber's allocator, which needs the
    // pin's second buffer.
    ComPtr<IEnumFilters> filters;
    graph->EnumFilters(&filters);
    int count = 0;
    ComPtr<IBaseFilter> each;
    while (filters->Next(1, each.ReleaseAndGetAddressOf(), nullptr) == S_OK) ++count;
    // Recorded but not checked, since the builder may insert filters of its own. Without any the
    // count is 3.
    RecordProperty("FiltersAfterRenderStream", count);
    ComPtr<IMediaControl> control;
    graph.As(&control);
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    ASSERT_TRUE(callback.WaitFor(4, 10000));
    control->Stop();
    const GrabbedSample frame = callback.At(3);
    // The layout is written out because the fixture's Run was not called, which leaves its width,
    // height and bits at 0.
    EXPECT_EQ(FramePixel(frame.data, 640, 480, 24, 320, 240), kBlue);
    // The callback is a local declared after the grabber and the graph, so it is destroyed before
    // them; the grabber has to let go of it first.
    grabber->SetCallback(nullptr, 0);
}

// A change that newly needs scaling, with no reconnection to follow (Wine's
// IGraphConfig::Reconnect is a stub): the picture follows the change.
TEST_F(StreamGraph, APictureThatNewlyNeedsScalingFollowsTheChange) {
    TestWindow left(L"Lumaren Left Half", 0, 0, 960, 1080, L"LumarenLeftHalf", kPopupStyle);
    left.Fill(kRed);
    TestWindow right(L"Lumaren Right Half", 960, 0, 960, 1080, L"LumarenRightHalf", kPopupStyle);
    right.Fill(kGreen);
    Region(0, 0, 640, 480);
    Run();
    GrabbedSample frame = Frame();
    EXPECT_EQ(Pixel(frame, 600, 240), kRed) << "the region lies in the red half";
    f.area->SetCaptureAreaSource(3);
    // Taken after the source change; the frame used is the fourth delivered since, which leaves
    // time for the change to reach the picture.
    const int seen = g.callback.Count();
    ASSERT_TRUE(g.callback.WaitFor(seen + 4, 5000));
    frame = g.callback.At(static_cast<size_t>(seen + 3));
    ASSERT_EQ(width, 640) << "the connected size stays";
    // 1920 x 1080 kept in aspect: 640 x 360 from y = 60.
    EXPECT_TRUE(Near(Pixel(frame, 100, 240), kRed)) << std::hex << Pixel(frame, 100, 240);
    // At a scale of one third, x = 540 shows screen column 1620, in the green half. The first
    // region ended at column 640, so green cannot come from an old picture.
    EXPECT_TRUE(Near(Pixel(frame, 540, 240), kGreen)) << std::hex << Pixel(frame, 540, 240);
    EXPECT_EQ(Pixel(frame, 320, 20), RGB(0, 0, 0)) << "the band above";
}

// The window mode captures the client area, which is what the window paints:
// a window with a frame fills the picture to its edges, at the source size
// the filter reports.
TEST_F(StreamGraph, WindowModeFillsThePictureWithTheClientArea) {
    TestWindow target(L"Lumaren Framed Target", 300, 200, 400, 300, L"LumarenFramed", WS_OVERLAPPEDWINDOW);
    target.Fill(kBlue);
    RECT client;
    GetClientRect(target.Handle(), &client);
    // Without borders the client area would equal the window, and the test could not tell which of
    // the two is captured.
    ASSERT_LT(client.right, 400) << "the window has borders";
    f.area->SetCaptureAreaSource(1);
    Bstr title(L"Framed Target");
    f.area->SetWindowToCapture(title.get());
    f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE);
    LONG sourceWidth = 0, sourceHeight = 0;
    ASSERT_EQ(f.video->GetSourceSize(&sourceWidth, &sourceHeight), S_OK);
    EXPECT_EQ(sourceWidth, client.right);
    EXPECT_EQ(sourceHeight, client.bottom);
    Run();
    ASSERT_EQ(width, client.right);
    ASSERT_EQ(height, client.bottom);
    const GrabbedSample frame = Frame();
    int black = 0;
    // Counts each pixel that differs from the fill, of whatever colour, so a bad frame gives one
    // failure with a total instead of one per pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Pixel(frame, x, y) != kBlue) ++black;
    EXPECT_EQ(black, 0) << "no strip of the frame is left without picture";
}

TEST_F(StreamGraph, TheRunningOutputPinRefusesToDisconnect) {
    Region(0, 0, 320, 240);
    Output(320, 240);
    Run();
    // Frames must be flowing before the disconnection is tried, since the refusal concerns a
    // running pin.
    ASSERT_TRUE(g.callback.WaitFor(2, 5000));
    ComPtr<IPin> output = FindPin(f.filter.Get(), PINDIR_OUTPUT);
    ComPtr<IPin> input = FindPin(g.grabberFilter.Get(), PINDIR_INPUT);
    EXPECT_EQ(output->Disconnect(), VFW_E_NOT_STOPPED);
    ComPtr<IPin> connected;
    ASSERT_EQ(input->ConnectedTo(&connected), S_OK);
    EXPECT_EQ(connected.Get(), output.Get()) << "downstream stays connected to the pin";
    const int seen = g.callback.Count();
    EXPECT_TRUE(g.callback.WaitFor(seen + 3, 5000)) << "and the frames go on";

    // Blocked by the graph for a reconnection, it may.
    ComPtr<IPinFlowControl> flow;
    ASSERT_EQ(output->QueryInterface(IID_IPinFlowControl, reinterpret_cast<void**>(flow.GetAddressOf())), S_OK);
    // Without an event handle the call is synchronous: it returns once the flow is blocked, so
    // Disconnect can follow directly.
    ASSERT_EQ(flow->Block(AM_PIN_FLOW_CONTROL_BLOCK, nullptr), S_OK);
    EXPECT_EQ(output->Disconnect(), S_OK);
    EXPECT_EQ(flow->Block(0, nullptr), S_OK);
    g.Stop();
    // Disconnect clears only the pin it is called on, so the grabber's side still has to be
    // released.
    input->Disconnect();
    EXPECT_EQ(output->Disconnect(), S_FALSE) << "stopped and already disconnected";
}

}  // namespace
