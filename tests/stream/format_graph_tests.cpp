// Every delivered format through a real graph: the pin connected to the
// platform's Sample Grabber in one subtype, over a window of known colours;
// the frames read back with each layout's own rules; screenshots and the
// preview of YUV frames.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decorations/temp_folder.h"
#include "pixels/frame_layout.h"
#include "tests/support/dib_surface.h"
#include "tests/stream/stream_fixture.h"

namespace {

using namespace testing_support;

// A window painted in four known colours is captured through a real graph, once for each subtype,
// and the delivered bytes are decoded here, apart from the filter's conversion, and compared with
// those colours. Connect negotiates the subtype, records the size, frame bytes and palette of the
// agreed type and starts the graph. Grabbed then waits for a settled frame, and Shows decodes a
// point of it using what Connect recorded, so Connect has to come first. Screenshots and the
// preview are read back from their own outputs, a file and a device context.
constexpr COLORREF kRed = RGB(220, 30, 40);
// Swapping red and blue moves those channels of each of the four colours by at least 40, more than
// the widest tolerance in kFormats. A frame with its channels in the wrong order therefore fails:
// kRed would come out as (40, 30, 220).
constexpr COLORREF kGreen = RGB(20, 200, 60);
constexpr COLORREF kBlue = RGB(30, 50, 210);
constexpr COLORREF kYellow = RGB(230, 210, 20);

enum class Kind { Rgb24, Rgb565, Rgb555, Rgb8, Yuy2, Nv12, I420 };

struct Format {
    const char* name;
    GUID subtype;
    Kind kind;
    // Five-bit channels have levels slightly more than 8 apart, so the 16-bit formats cannot be
    // held to exact values, while RGB24 is.
    int tolerance;  // of each channel (RGB) or of Y, U and V
};

// The order matters: later tests take NV12 as entry 5 and the three YUV formats as entries 4 to 6.
const Format kFormats[] = {
    {"RGB24", MEDIASUBTYPE_RGB24, Kind::Rgb24, 0},   {"RGB565", MEDIASUBTYPE_RGB565, Kind::Rgb565, 8},
    {"RGB555", MEDIASUBTYPE_RGB555, Kind::Rgb555, 8}, {"RGB8", MEDIASUBTYPE_RGB8, Kind::Rgb8, 26},
    {"YUY2", MEDIASUBTYPE_YUY2, Kind::Yuy2, 2},       {"NV12", MEDIASUBTYPE_NV12, Kind::Nv12, 2},
    {"I420", lumaren::MEDIASUBTYPE_I420, Kind::I420, 2},
};

bool IsYuv(Kind k) { return k == Kind::Yuy2 || k == Kind::Nv12 || k == Kind::I420; }

// Any other kind would come out as I420, so callers use this for YUV kinds only: Shows asks IsYuv
// first, and ExpectedBytes handles the RGB kinds before its default.
YuvLayout LayoutOfKind(Kind k) {
    return k == Kind::Yuy2 ? YuvLayout::Yuy2 : k == Kind::Nv12 ? YuvLayout::Nv12 : YuvLayout::I420;
}

// The frame bytes of a format, by the rules hosts apply.
size_t ExpectedBytes(Kind k, int w, int h) {
    // RGB rows are padded to a multiple of four bytes. At 641 pixels, RGB24 has 1923 bytes of
    // colour in a row of 1924, so 481 rows take 925444 bytes.
    switch (k) {
    case Kind::Rgb24: return ((static_cast<size_t>(w) * 24 + 31) / 32) * 4 * h;
    case Kind::Rgb565:
    case Kind::Rgb555: return ((static_cast<size_t>(w) * 16 + 31) / 32) * 4 * h;
    case Kind::Rgb8: return ((static_cast<size_t>(w) * 8 + 31) / 32) * 4 * h;
    default: return YuvFrameBytes(LayoutOfKind(k), w, h);
    }
}

// The colour at (x, y) of a bottom-up RGB frame; 8-bit through its palette.
COLORREF RgbAt(const std::vector<BYTE>& frame, Kind k, int w, int h, const std::vector<RGBQUAD>& palette, int x,
               int y) {
    if (k == Kind::Rgb24) return FramePixel(frame, w, h, 24, x, y);
    const int bits = k == Kind::Rgb8 ? 8 : 16;
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    // Row 0 of the picture is the last one in memory: with a height of 481, y = 0 reads stored row
    // 480.
    const size_t at = static_cast<size_t>(h - 1 - y) * stride + static_cast<size_t>(x) * (bits / 8);
    // RGB() leaves the top byte zero, so this value cannot be mistaken for a decoded colour. The
    // bound covers both bytes of a 16-bit pixel.
    if (at + bits / 8 > frame.size()) return 0xFFFFFFFF;
    if (k == Kind::Rgb8) {
        // The palette is empty unless Connect found a full colour table, so an index is checked
        // before it is used.
        if (frame[at] >= palette.size()) return 0xFFFFFFFF;
        const RGBQUAD& c = palette[frame[at]];
        return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    // The low byte comes first in memory.
    const unsigned v = frame[at] | (frame[at + 1] << 8);
    // Scales a channel so that its largest value becomes 255; in five bits, 31 gives 255 and 27
    // gives 222, rounded down.
    const auto scale = [](unsigned value, unsigned max) { return static_cast<int>(value * 255 / max); };
    if (k == Kind::Rgb565) return RGB(scale(v >> 11, 31), scale((v >> 5) & 63, 63), scale(v & 31, 31));
    // The top bit of a 555 pixel carries no colour, and the mask on red drops it.
    return RGB(scale((v >> 10) & 31, 31), scale((v >> 5) & 31, 31), scale(v & 31, 31));
}

// Runs the capture tests on a graph that can be replaced, so one test can go through several
// subtypes with the same filter. The size, frame bytes and palette describe the latest successful
// Connect and are stale once another type is connected.
class FormatGraph : public StreamTest {
protected:
    // The graph with the grabber taking only this subtype; false when the
    // pin cannot connect in it.
    bool Connect(const GUID& subtype) {
        // Only the major type and subtype are set; the size and the rest of the format are left to
        // the connection and read back from the agreed type.
        AM_MEDIA_TYPE partial{};
        partial.majortype = MEDIATYPE_Video;
        partial.subtype = subtype;
        if (FAILED(graph->Build(f.filter.Get(), &partial))) return false;
        AM_MEDIA_TYPE type{};
        if (FAILED(graph->ConnectedType(&type))) return false;
        connected = type.subtype;
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        width = info->bmiHeader.biWidth;
        height = info->bmiHeader.biHeight;
        frameBytes = info->bmiHeader.biSizeImage;
        palette.clear();
        // The length is checked before the table behind the header is read, and the entries are
        // copied because the format block is freed below.
        if (info->bmiHeader.biBitCount == 8 && type.cbFormat >= sizeof(VIDEOINFOHEADER) + 256 * sizeof(RGBQUAD)) {
            const auto* colours = reinterpret_cast<const RGBQUAD*>(type.pbFormat + sizeof(VIDEOINFOHEADER));
            palette.assign(colours, colours + 256);
        }
        CoTaskMemFree(type.pbFormat);
        // The graph is already running when Connect returns true, so callers can wait for frames
        // at once.
        return SUCCEEDED(graph->control->Run());
    }

    // Whether the frame shows the colour at (x, y) in the format.
    ::testing::AssertionResult Shows(const GrabbedSample& frame, const Format& format, int x, int y,
                                     COLORREF colour) {
        // YUV frames are compared as Y, U and V, with the expected colour converted by Bt601, so
        // the tolerance applies to the stored values and no conversion back to RGB adds its own
        // rounding.
        if (IsYuv(format.kind)) {
            const Yuv got = FrameYuv(frame.data, LayoutOfKind(format.kind), width, height, x, y);
            const Yuv want = Bt601(colour);
            if (Near(got, want, format.tolerance)) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << format.name << " at " << x << "," << y << ": Y/U/V " << got.y
                                                 << "/" << got.u << "/" << got.v << ", expected " << want.y << "/"
                                                 << want.u << "/" << want.v;
        }
        const COLORREF got = RgbAt(frame.data, format.kind, width, height, palette, x, y);
        if (Near(got, colour, format.tolerance)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << format.name << " at " << x << "," << y << ": " << std::hex << got
                                             << ", expected " << colour;
    }

    // A new graph in place of the last one, which stops and goes.
    void Fresh() { graph = std::make_unique<GrabberGraph>(); }
    // A frame taken after the screen settled: the third one delivered.
    GrabbedSample Grabbed() {
        // EXPECT is used because an ASSERT needs a function that returns void.
        EXPECT_TRUE(graph->callback.WaitFor(4, 10000)) << "frames did not arrive";
        return graph->callback.At(3);
    }

    // Created with the fixture, so a test that needs one graph can call Connect without Fresh. As
    // a member of the derived class it is destroyed before the filter in the base fixture.
    std::unique_ptr<GrabberGraph> graph = std::make_unique<GrabberGraph>();
    GUID connected{};
    std::vector<RGBQUAD> palette;
};

TEST_F(FormatGraph, EveryFormatShowsTheWindowsColours) {
    TestWindow window(L"Lumaren Format Pattern", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(200, 150, 640, 480);
    Output(640, 480);
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        Fresh();
        ASSERT_TRUE(Connect(format.subtype));
        EXPECT_EQ(connected, format.subtype);
        EXPECT_EQ(frameBytes, ExpectedBytes(format.kind, 640, 480));
        const GrabbedSample frame = Grabbed();
        ASSERT_EQ(frame.data.size(), ExpectedBytes(format.kind, 640, 480));
        // The points include corners of each quadrant, where a flipped picture or a row shift
        // shows first. The quadrants meet at x = 320 and y = 240, both even, so no chroma sample
        // is shared between two colours.
        const struct {
            int x, y;
            COLORREF colour;
        } points[] = {{0, 0, kRed},      {318, 238, kRed},   {320, 0, kGreen},    {639, 238, kGreen},
                      {0, 240, kBlue},   {318, 479, kBlue},  {320, 240, kYellow}, {639, 479, kYellow},
                      {100, 100, kRed},  {500, 400, kYellow}};
        for (const auto& p : points) EXPECT_TRUE(Shows(frame, format, p.x, p.y, p.colour));
        if (format.kind == Kind::Rgb8) {
            // An 8-bit pixel is only an index, so without the table a host could not tell its
            // colour.
            ASSERT_EQ(palette.size(), 256u) << "the connected type carries the colour table";
            EXPECT_NE(RgbAt(frame.data, format.kind, width, height, palette, 100, 100), RGB(0, 0, 0))
                << "an 8-bit frame is not black";
        }
        // Stopped before the next pass replaces the graph and connects the same filter again.
        graph->Stop();
    }
}

// Sizes whose chroma would have half samples are not offered in the formats
// that subsample; the others deliver whole frames whose last row and column
// are right.
TEST_F(FormatGraph, OddAndEvenSizes) {
    TestWindow window(L"Lumaren Format Odd", 200, 150, 642, 482, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    // YUY2 halves chroma across the width only, so 640x481 is offered and 641x480 is not. NV12 and
    // I420 halve it both ways and need both sides even. RGB takes any size.
    const struct {
        int w, h;
        Kind kind;
        bool offered;
    } cases[] = {
        {642, 482, Kind::I420, true},  {642, 482, Kind::Nv12, true}, {642, 482, Kind::Yuy2, true},
        {640, 481, Kind::Yuy2, true},  {640, 481, Kind::Nv12, false}, {641, 480, Kind::Yuy2, false},
        {641, 481, Kind::I420, false}, {641, 481, Kind::Rgb24, true}, {641, 481, Kind::Rgb565, true},
        {641, 481, Kind::Rgb8, true},
    };
    for (const auto& c : cases) {
        // The search always finds an entry, since each kind named in the cases is in kFormats.
        const Format* format = nullptr;
        for (const Format& each : kFormats)
            if (each.kind == c.kind) format = &each;
        SCOPED_TRACE(std::string(format->name) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        Region(200, 150, c.w, c.h);
        Output(c.w, c.h);
        Fresh();
        const bool connectedNow = Connect(format->subtype);
        // A refusal is the expected result for some cases, which then have no frame to look at.
        ASSERT_EQ(connectedNow, c.offered);
        if (!connectedNow) continue;
        EXPECT_EQ(frameBytes, ExpectedBytes(c.kind, c.w, c.h));
        const GrabbedSample frame = Grabbed();
        ASSERT_EQ(frame.data.size(), ExpectedBytes(c.kind, c.w, c.h));
        // Half the size, rounded up to an even number: 642 gives 322 and 641 gives 320. Adding 2
        // puts the probe at 324 or 322, past the window's middle at 321 and at the start of a
        // chroma pair that is wholly yellow. The height works the same way.
        const int midX = c.w / 2 + (c.w / 2) % 2, midY = c.h / 2 + (c.h / 2) % 2;
        EXPECT_TRUE(Shows(frame, *format, 0, 0, kRed));
        // The last column and row are where a wrong stride or a dropped odd pixel would show.
        EXPECT_TRUE(Shows(frame, *format, c.w - 1, 0, kGreen));
        EXPECT_TRUE(Shows(frame, *format, 0, c.h - 1, kBlue));
        EXPECT_TRUE(Shows(frame, *format, c.w - 1, c.h - 1, kYellow));
        EXPECT_TRUE(Shows(frame, *format, midX + 2, midY + 2, kYellow));
        graph->Stop();
    }
}

// Scaled into a YUV frame with the aspect kept: the bands are black in
// limited range (Y 16, U and V 128).
TEST_F(FormatGraph, ScaledIntoYuvWithBlackBands) {
    TestWindow window(L"Lumaren Format Scaled", 100, 100, 800, 600, L"LumarenScaled", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(100, 100, 800, 600);
    // The 800x600 region fits into 640x360 at a scale of 0.6, as 480x360, which leaves a band of
    // 80 pixels on each side. The picture runs from x = 80 to 559, so x = 10 and 630 lie in the
    // bands, while 100 and 540 lie just inside the picture.
    Output(640, 360);
    const Format& nv12 = kFormats[5];
    ASSERT_TRUE(Connect(nv12.subtype));
    const GrabbedSample frame = Grabbed();
    EXPECT_TRUE(Shows(frame, nv12, 10, 180, RGB(0, 0, 0))) << "the left band";
    EXPECT_TRUE(Shows(frame, nv12, 630, 180, RGB(0, 0, 0))) << "the right band";
    EXPECT_TRUE(Shows(frame, nv12, 100, 20, kRed));
    EXPECT_TRUE(Shows(frame, nv12, 540, 20, kGreen));
    EXPECT_TRUE(Shows(frame, nv12, 100, 340, kBlue));
    EXPECT_TRUE(Shows(frame, nv12, 540, 340, kYellow));
}

// A screenshot of a YUV frame is converted to RGB: the PNG and the BMP show
// the window's colours.
TEST_F(FormatGraph, ScreenshotsOfYuvFramesShowTheColours) {
    TestWindow window(L"Lumaren Format Shot", 100, 100, 320, 240, L"LumarenShot", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(100, 100, 320, 240);
    Output(320, 240);
    const std::wstring folder = lumaren::MakeTempFolder(L"");
    ASSERT_FALSE(folder.empty());
    Bstr folderText(folder.c_str());
    f.video->SetScreenshotOutputFolder(folderText.get());
    f.video->SetScreenshotSavingMode(7);  // a worker for requests only
    // GDI+ is started for the test's own decoding. Each decoded bitmap lives inside the loop body,
    // so all of them are gone before the shutdown.
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    for (const Format& format : {kFormats[4], kFormats[5], kFormats[6]}) {
        for (const LONG imageFormat : {0L, 1L}) {
            SCOPED_TRACE(std::string(format.name) + (imageFormat ? " BMP" : " PNG"));
            f.video->SetScreenshotImageFormat(imageFormat);
            Fresh();
            ASSERT_TRUE(Connect(format.subtype));
            ASSERT_TRUE(graph->callback.WaitFor(3, 5000));
            // Every pass has its own file name, so a file left by an earlier pass cannot stand in
            // for a missing one. The format names are plain ASCII, so widening them character by
            // character is enough.
            const std::wstring path = folder + L"\\" + std::wstring(format.name, format.name + strlen(format.name)) +
                                      (imageFormat ? L".bmp" : L".png");
            Bstr name(path.c_str());
            ASSERT_EQ(f.video->TakeScreenshot(name.get()), S_OK);
            // Frames have to pass after the request before the worker is asked whether it is idle;
            // asked too early, it could be idle because the work had not reached it yet.
            ASSERT_TRUE(graph->callback.WaitFor(graph->callback.Count() + 3, 5000));
            ASSERT_TRUE(f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
            graph->Stop();
            Gdiplus::Bitmap decoded(path.c_str());
            ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
            ASSERT_EQ(decoded.GetWidth(), 320u);
            ASSERT_EQ(decoded.GetHeight(), 240u);
            const struct {
                int x, y;
                COLORREF colour;
            } points[] = {{10, 10, kRed}, {300, 10, kGreen}, {10, 230, kBlue}, {300, 230, kYellow}};
            for (const auto& p : points) {
                Gdiplus::Color c;
                decoded.GetPixel(p.x, p.y, &c);
                const COLORREF got = RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
                // Going to 8-bit YUV and back rounds each channel, so a few levels of difference
                // are allowed even for the lossless PNG and BMP files.
                EXPECT_TRUE(Near(got, p.colour, 4)) << p.x << "," << p.y << ": " << std::hex << got;
            }
        }
    }
    Gdiplus::GdiplusShutdown(token);
}

// The host's preview device context receives the frame in colour while the
// stream is YUV.
TEST_F(FormatGraph, ThePreviewOfAYuvStreamIsInColour) {
    TestWindow window(L"Lumaren Format Preview", 200, 150, 640, 480, L"LumarenPattern", kPopupStyle);
    window.FillQuadrants(kRed, kGreen, kBlue, kYellow);
    Region(200, 150, 640, 480);
    Output(640, 480);
    // A row of 320 pixels at three bytes is 960 bytes, already a multiple of four, so the reader
    // below can use 960 as the stride.
    testing_support::DibSurface preview(320, 240, 24);
    ASSERT_TRUE(preview);
    const void* bits = preview.bits();
    ASSERT_EQ(f.video->SetPreview(preview.dc(), 0, 0, 320, 240, 1), S_OK);
    ASSERT_TRUE(Connect(lumaren::MEDIASUBTYPE_I420));
    ASSERT_TRUE(graph->callback.WaitFor(4, 5000));
    graph->Stop();
    // GDI may batch its drawing, so it is flushed before the bits are read directly. The graph is
    // stopped first so that no frame is drawn during the reading.
    GdiFlush();
    const auto at = [&](int x, int y) {
        // Rows count from the top and each pixel is stored as blue, green, red. The point (40, 40)
        // is at byte 40 * 960 + 120 = 38520.
        const BYTE* p = static_cast<const BYTE*>(bits) + static_cast<size_t>(y) * 960 + x * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // The 640x480 frame is halved into the preview, so (40, 40) shows frame point (80, 80) in the
    // red quadrant, and (280, 200) shows (560, 400) in the yellow one.
    EXPECT_TRUE(Near(at(40, 40), kRed, 4)) << std::hex << at(40, 40);
    EXPECT_TRUE(Near(at(280, 40), kGreen, 4)) << std::hex << at(280, 40);
    EXPECT_TRUE(Near(at(40, 200), kBlue, 4)) << std::hex << at(40, 200);
    EXPECT_TRUE(Near(at(280, 200), kYellow, 4)) << std::hex << at(280, 200);
    // The filter belongs to the fixture and outlives this surface, so it is told to let go of the
    // device context before the surface is destroyed.
    f.video->SetPreview(nullptr, 0, 0, 0, 0, 1);
}

}  // namespace
