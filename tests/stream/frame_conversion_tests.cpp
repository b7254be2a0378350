// Frame layouts, conversion into and out of every delivered format, the
// palette of 8-bit frames and the scaler, over plain memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <libyuv.h>

#include "pixels/frame_conversion.h"
#include "pixels/frame_layout.h"
#include "pixels/frame_palette.h"
#include "stream/output_subtypes.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/frame_pixels.h"
#include "tests/support/guarded_buffer.h"

namespace {

using namespace lumaren;
using testing_support::Bt601;
using testing_support::FrameYuv;
using testing_support::GuardedBuffer;
using testing_support::Yuv;
using testing_support::YuvLayout;

// NothingPastAPlane walks this list, and the count is checked against the table of output subtypes
// in FormatsOfTypesAndHeaders, so a subtype added to that table fails there until its format is
// listed here too.
constexpr PixelFormat kAllFormats[] = {PixelFormat::Rgb8,  PixelFormat::Rgb555, PixelFormat::Rgb565,
                                       PixelFormat::Rgb24, PixelFormat::Rgb32,  PixelFormat::Yuy2,
                                       PixelFormat::Nv12,  PixelFormat::I420};

// A 32-bit picture of its own memory.
struct Picture {
    // Declared before the view because the view's initialiser takes the address of this vector's
    // memory.
    std::vector<uint8_t> pixels;
    // Points into the vector's heap block. Moving a Picture carries that block along, so the view
    // of a returned Picture stays valid; a copy would get pixels of its own but a view still aimed
    // at the source's.
    ArgbPicture view;
    // Rows are packed with a stride of exactly width * 4 and run top-down. The cast to size_t
    // comes first so that the product is not formed in 32 bits.
    Picture(int32_t width, int32_t height, COLORREF colour = 0)
        : pixels(static_cast<size_t>(width) * height * 4), view{pixels.data(), width * 4, width, height} {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) Set(x, y, colour);
    }
    void Set(int32_t x, int32_t y, COLORREF c) {
        uint8_t* p = &pixels[(static_cast<size_t>(y) * view.width + x) * 4];
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        // The fourth byte is cleared here and left out by At, so comparisons of colours do not
        // depend on what a conversion puts there.
        p[3] = 0;
    }
    COLORREF At(int32_t x, int32_t y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * view.width + x) * 4];
        return RGB(p[2], p[1], p[0]);
    }
};

// The expected numbers are written out by hand instead of being computed by a second formula. RGB
// rows are padded to four bytes: 641 pixels of 24 bits use 1923 bytes, take 1924, and 481 such
// rows give 925444. Chroma of odd sizes is rounded up: I420 at 641 x 481 has planes of 321 x 241,
// so the third starts at 308321 + 77361 = 385682.
TEST(FrameLayout, PlanesOfEvenAndOddSizes) {
    const struct {
        PixelFormat format;
        int32_t width, height;
        size_t bytes;
        int planes;
        // Each entry holds the offset, the stride, the bytes of a row that carry pixels, and the
        // rows. Entries beyond the case's plane count stay zero and are not compared.
        PlaneLayout plane[3];
    } cases[] = {
        {PixelFormat::Rgb24, 640, 480, 921600, 1, {{0, 1920, 1920, 480}}},
        {PixelFormat::Rgb24, 641, 481, 925444, 1, {{0, 1924, 1923, 481}}},
        {PixelFormat::Rgb32, 3, 1, 12, 1, {{0, 12, 12, 1}}},
        {PixelFormat::Rgb565, 3, 2, 16, 1, {{0, 8, 6, 2}}},
        {PixelFormat::Rgb555, 640, 480, 614400, 1, {{0, 1280, 1280, 480}}},
        {PixelFormat::Rgb8, 3, 2, 8, 1, {{0, 4, 3, 2}}},
        {PixelFormat::Yuy2, 640, 480, 614400, 1, {{0, 1280, 1280, 480}}},
        {PixelFormat::Yuy2, 641, 3, 3852, 1, {{0, 1284, 1284, 3}}},
        {PixelFormat::Yuy2, 1, 1, 4, 1, {{0, 4, 4, 1}}},
        {PixelFormat::Nv12, 640, 480, 460800, 2, {{0, 640, 640, 480}, {307200, 640, 640, 240}}},
        {PixelFormat::Nv12, 641, 481, 463043, 2, {{0, 641, 641, 481}, {308321, 642, 642, 241}}},
        {PixelFormat::Nv12, 1, 1, 3, 2, {{0, 1, 1, 1}, {1, 2, 2, 1}}},
        {PixelFormat::I420, 640, 480, 460800, 3,
         {{0, 640, 640, 480}, {307200, 320, 320, 240}, {384000, 320, 320, 240}}},
        {PixelFormat::I420, 641, 481, 463043, 3,
         {{0, 641, 641, 481}, {308321, 321, 321, 241}, {385682, 321, 321, 241}}},
        {PixelFormat::I420, 3, 3, 17, 3, {{0, 3, 3, 3}, {9, 2, 2, 2}, {13, 2, 2, 2}}},
    };
    for (const auto& c : cases) {
        const auto layout = LayoutOf(c.format, c.width, c.height);
        // A fatal check, since everything below dereferences the optional layout.
        ASSERT_TRUE(layout) << c.width << "x" << c.height;
        EXPECT_EQ(layout->bytes, c.bytes) << static_cast<int>(c.format) << " " << c.width << "x" << c.height;
        ASSERT_EQ(layout->planeCount, c.planes);
        for (int i = 0; i < c.planes; ++i)
            EXPECT_EQ(layout->planes[i], c.plane[i]) << static_cast<int>(c.format) << " " << c.width << "x"
                                                     << c.height << " plane " << i;
        // The planes follow each other and the last one ends the frame.
        const PlaneLayout& last = layout->planes[c.planes - 1];
        EXPECT_EQ(last.offset + last.stride * static_cast<size_t>(last.rows), layout->bytes);
    }
    EXPECT_FALSE(LayoutOf(PixelFormat::I420, 0, 480));
    EXPECT_FALSE(LayoutOf(PixelFormat::Nv12, 640, -480));
    // Four bytes for each of 10^10 pixels make 4 * 10^10 bytes, while 32 bits end just below 4.3 *
    // 10^9.
    EXPECT_FALSE(LayoutOf(PixelFormat::Rgb32, 100000, 100000)) << "past the 32 bits of biSizeImage";
    EXPECT_FALSE(LayoutOf(PixelFormat::None, 640, 480));
}

TEST(FrameLayout, FormatsOfTypesAndHeaders) {
    // Each row of the delivered subtypes describes its format's frames.
    for (const OutputSubtype& row : OutputSubtypes()) {
        BITMAPINFOHEADER header{};
        header.biBitCount = row.bitCount;
        header.biCompression = row.compression;
        // The masks are passed beside the header because a BITMAPINFOHEADER has no room for them;
        // they are what tells the two 16-bit formats apart.
        EXPECT_EQ(PixelFormatOfHeader(header, row.masks.data()), row.format) << static_cast<int>(row.format);
        EXPECT_EQ(row.bitCount, BitCountOf(row.format));
        // Addresses are compared, not contents: the lookup has to hand back the table's own row.
        EXPECT_EQ(OutputSubtypeOf(row.format), &row);
        // A size whose RGB24 rows need no padding, one whose rows do (642 * 3 = 1926, padded to
        // 1928), and the smallest frame. The table's own size function and LayoutOf must agree on
        // all three.
        for (const auto& [w, h] : {std::pair{640, 480}, std::pair{642, 482}, std::pair{1, 1}})
            EXPECT_EQ(row.frameBytes(w, h, row.bitCount), static_cast<uint32_t>(LayoutOf(row.format, w, h)->bytes))
                << static_cast<int>(row.format) << " " << w << "x" << h;
    }
    EXPECT_EQ(OutputSubtypes().size(), std::size(kAllFormats));
    // An RGB type's depth is its header's, as GDI reads it.
    VIDEOINFOHEADER info{};
    info.bmiHeader.biBitCount = 32;
    AM_MEDIA_TYPE type{};
    type.subtype = MEDIASUBTYPE_RGB24;
    type.cbFormat = sizeof(info);
    // The format block lives on the stack, so this type must not go through a function that frees
    // it.
    type.pbFormat = reinterpret_cast<BYTE*>(&info);
    EXPECT_EQ(PixelFormatOfType(type), PixelFormat::Rgb32);
    // The header still says 32 bits here, and the answer is NV12 all the same: for this type the
    // subtype decides, not the depth.
    type.subtype = MEDIASUBTYPE_NV12;
    EXPECT_EQ(PixelFormatOfType(type), PixelFormat::Nv12);
    type.subtype = MEDIASUBTYPE_RGB565;
    info.bmiHeader.biBitCount = 16;
    EXPECT_EQ(PixelFormatOfType(type), PixelFormat::Rgb555) << "16 bits without masks are 555";
    type.subtype = MEDIASUBTYPE_RGB24;
    // The stated size of the block is left as it was, so the null pointer alone has to be enough
    // for a refusal.
    type.pbFormat = nullptr;
    EXPECT_EQ(PixelFormatOfType(type), PixelFormat::None);
}

// Known colours in the four quadrants of a picture give the BT.601
// limited-range values at points inside each quadrant, for odd sizes too.
TEST(FrameConversion, YuvOfKnownColours) {
    // Indexed by quadrant as 2 for the lower half plus 1 for the right half: white, black, red and
    // blue from the top left to the bottom right.
    const COLORREF colours[4] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(220, 30, 40), RGB(30, 50, 210)};
    // Fixed values pin down the Bt601 helper itself, without tolerance, before the rest of the
    // test uses it as the expectation.
    EXPECT_TRUE(testing_support::Near(Bt601(RGB(255, 255, 255)), Yuv{235, 128, 128}, 0));
    EXPECT_TRUE(testing_support::Near(Bt601(RGB(0, 0, 0)), Yuv{16, 128, 128}, 0));
    EXPECT_TRUE(testing_support::Near(Bt601(RGB(255, 0, 0)), Yuv{81, 90, 240}, 0));
    const struct {
        PixelFormat format;
        YuvLayout layout;
    } formats[] = {{PixelFormat::Yuy2, YuvLayout::Yuy2},
                   {PixelFormat::Nv12, YuvLayout::Nv12},
                   {PixelFormat::I420, YuvLayout::I420}};
    const struct {
        int32_t width, height;
    } sizes[] = {{64, 48}, {65, 47}, {641, 481}, {7, 5}};
    for (const auto& f : formats) {
        for (const auto& size : sizes) {
            Picture picture(size.width, size.height);
            // Halves are rounded down, so a border can cut through a chroma block. At 65 x 47 the
            // lower half starts at row 23, and rows 22 and 23 share their chroma; the inner point
            // two rows above the border, row 21, lies in the block of rows 20 and 21 and sees a
            // single colour.
            const int32_t midX = size.width / 2, midY = size.height / 2;
            for (int32_t y = 0; y < size.height; ++y)
                for (int32_t x = 0; x < size.width; ++x)
                    picture.Set(x, y, colours[(y >= midY ? 2 : 0) + (x >= midX ? 1 : 0)]);
            const auto layout = LayoutOf(f.format, size.width, size.height);
            ASSERT_TRUE(layout);
            // The helper that reads the frame back computes its size on its own; if the two
            // disagreed, FrameYuv would look up its samples in the wrong places.
            EXPECT_EQ(layout->bytes, testing_support::YuvFrameBytes(f.layout, size.width, size.height));
            std::vector<uint8_t> frame(layout->bytes);
            std::vector<uint8_t> scratch;
            ASSERT_TRUE(ConvertToFrame(picture.view, *layout, frame.data(), frame.size(), scratch));
            // Points whose 2 x 2 chroma block lies inside one quadrant, and
            // the last column and row, which have chroma of their own.
            const int32_t points[][2] = {{0, 0},
                                         {midX - 2, midY - 2},
                                         {size.width - 1, 0},
                                         {0, size.height - 1},
                                         {size.width - 1, size.height - 1}};
            for (const auto& p : points) {
                const COLORREF expected = colours[(p[1] >= midY ? 2 : 0) + (p[0] >= midX ? 1 : 0)];
                const Yuv got = FrameYuv(frame, f.layout, size.width, size.height, p[0], p[1]);
                const Yuv want = Bt601(expected);
                EXPECT_TRUE(testing_support::Near(got, want))
                    << static_cast<int>(f.format) << " " << size.width << "x" << size.height << " at " << p[0]
                    << "," << p[1] << ": " << got.y << "/" << got.u << "/" << got.v << " for " << want.y << "/"
                    << want.u << "/" << want.v;
            }
        }
    }
}

// Every format there and back: exact for 24 and 32 bits, within the
// format's precision otherwise; the rows of RGB frames are bottom-up.
TEST(FrameConversion, RoundTripsAndRowOrder) {
    // Five bits have steps of 255 / 31, about 8. The palette's cube has steps of 51, so a channel
    // can be half a step, 25.5, away from its entry, which gives 26.
    const struct {
        PixelFormat format;
        int tolerance;
    } cases[] = {{PixelFormat::Rgb32, 0}, {PixelFormat::Rgb24, 0}, {PixelFormat::Rgb565, 8},
                 {PixelFormat::Rgb555, 8}, {PixelFormat::Rgb8, 26}, {PixelFormat::Yuy2, 4},
                 {PixelFormat::Nv12, 4},   {PixelFormat::I420, 4}};
    const COLORREF top = RGB(200, 120, 40);
    const COLORREF bottom = RGB(20, 60, 230);
    for (const auto& c : cases) {
        // An even and an odd width: at 7 pixels the last column has a chroma sample to itself, and
        // 16-bit rows need padding (14 bytes to 16), which they do not at 6.
        for (const int32_t width : {6, 7}) {
            const int32_t height = 6;
            Picture picture(width, height, top);
            // The second colour starts on an even row, so no 2 x 2 chroma block mixes the two and
            // the YUV formats can keep the small tolerance.
            for (int32_t y = 4; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) picture.Set(x, y, bottom);
            const auto layout = LayoutOf(c.format, width, height);
            ASSERT_TRUE(layout);
            std::vector<uint8_t> frame(layout->bytes);
            std::vector<uint8_t> scratch;
            ASSERT_TRUE(ConvertToFrame(picture.view, *layout, frame.data(), frame.size(), scratch));
            if (c.format == PixelFormat::Rgb24) {
                // The first byte is the blue of the lower left pixel, 230 here; a top-down frame
                // would start with 40.
                EXPECT_EQ(frame[0], GetBValue(bottom)) << "a bottom-up frame starts with the bottom row";
            }
            // Filled with a colour far from both expected ones, so that a pixel the conversion
            // leaves out is noticed.
            Picture back(width, height, RGB(1, 2, 3));
            ASSERT_TRUE(ConvertFromFrame(*layout, frame.data(), frame.size(), FramePalette(), back.view));
            for (const auto& p : {POINT{0, 0}, POINT{width - 1, 1}, POINT{0, 5}, POINT{width - 1, 5}}) {
                const COLORREF want = p.y >= 4 ? bottom : top;
                EXPECT_TRUE(testing_support::Near(back.At(p.x, p.y), want, c.tolerance))
                    << static_cast<int>(c.format) << " " << width << " wide at " << p.x << "," << p.y << ": "
                    << std::hex << back.At(p.x, p.y);
            }
        }
    }
}

// Pictures and frames that end where memory ends: no conversion reads or
// writes a byte past them, at any size, odd ones included.
TEST(FrameConversion, NothingPastAPlane) {
    // Widths such as 17 and 1279 leave a remainder after steps of 16 pixels, where a vectorised
    // loop is tempted to run over the end. Single rows and columns have chroma blocks that are not
    // filled.
    const struct {
        int32_t width, height;
    } sizes[] = {{1, 1}, {2, 2}, {3, 3}, {5, 1}, {1, 7}, {17, 9}, {641, 481}, {640, 480}, {1279, 719}};
    for (const PixelFormat format : kAllFormats) {
        for (const auto& size : sizes) {
            const auto layout = LayoutOf(format, size.width, size.height);
            ASSERT_TRUE(layout);
            GuardedBuffer source(static_cast<size_t>(size.width) * size.height * 4, 0x80);
            // The stride has no slack, so the last pixel of the last row is also the last four
            // bytes of the buffer. No colours are checked in this test: it is enough that the
            // calls succeed and return.
            const ArgbPicture picture{source.Data(), size.width * 4, size.width, size.height};
            GuardedBuffer frame(layout->bytes, 0xEE);
            std::vector<uint8_t> scratch;
            ASSERT_TRUE(ConvertToFrame(picture, *layout, frame.Data(), frame.Size(), scratch))
                << static_cast<int>(format) << " " << size.width << "x" << size.height;
            GuardedBuffer target(static_cast<size_t>(size.width) * size.height * 4);
            const ArgbPicture back{target.Data(), size.width * 4, size.width, size.height};
            ASSERT_TRUE(ConvertFromFrame(*layout, frame.Data(), frame.Size(), FramePalette(), back));
        }
    }
}

TEST(FrameConversion, RefusesFramesThatDoNotFit) {
    Picture picture(8, 8);
    const auto layout = LayoutOf(PixelFormat::I420, 8, 8);
    // An I420 frame of 8 x 8 takes 64 + 16 + 16 = 96 bytes, and this one has 95.
    std::vector<uint8_t> frame(layout->bytes - 1, 0xEE);
    std::vector<uint8_t> scratch;
    EXPECT_FALSE(ConvertToFrame(picture.view, *layout, frame.data(), frame.size(), scratch));
    EXPECT_EQ(frame[0], 0xEE) << "nothing written";
    const auto other = LayoutOf(PixelFormat::I420, 8, 6);
    // The buffer now fits its layout, 72 bytes for 8 x 6, so that the refusals below can come from
    // the mismatch with the 8 x 8 picture and not from a short frame.
    frame.resize(other->bytes);
    EXPECT_FALSE(ConvertToFrame(picture.view, *other, frame.data(), frame.size(), scratch)) << "another size";
    EXPECT_FALSE(ConvertFromFrame(*other, frame.data(), frame.size(), FramePalette(), picture.view));
    const auto rgb8 = LayoutOf(PixelFormat::Rgb8, 8, 8);
    frame.resize(rgb8->bytes);
    EXPECT_FALSE(ConvertFromFrame(*rgb8, frame.data(), frame.size(), nullptr, picture.view)) << "no palette";
}

TEST(FrameConversion, WithoutMemoryForWorkBuffersNothingIsThrown) {
    const Picture source(1920, 1080, RGB(201, 37, 90));
    Picture scaled(640, 360, RGB(0, 0, 0));
    const auto layout = LayoutOf(PixelFormat::Yuy2, 640, 360);
    std::vector<uint8_t> frame(layout->bytes, 0xEE);
    // Must start empty: with capacity from an earlier call the functions would need no allocation,
    // and nothing would fail.
    std::vector<uint8_t> scratch;
    // The work buffers grow only when a frame first needs them: running out
    // of memory there must not throw on the stream thread.
    testing_support::allocationsBeforeFailure = 0;
    ScalePicture(source.view, scaled.view, scratch);
    // Set anew so that the conversion also meets a failing first allocation, whatever the scaling
    // did to the counter.
    testing_support::allocationsBeforeFailure = 0;
    // The result is kept and looked at after the failures are switched off, because the checks
    // themselves may allocate.
    const bool converted = ConvertToFrame(scaled.view, *layout, frame.data(), frame.size(), scratch);
    testing_support::allocationsBeforeFailure = -1;
    EXPECT_EQ(scaled.At(320, 180), RGB(201, 37, 90)) << "scaled in one step";
    EXPECT_FALSE(converted) << "YUY2 needs its work buffer";
    EXPECT_EQ(frame[0], 0xEE) << "nothing written";
    // The same scratch vector is used once more: a failed growth must leave it fit for the next
    // frame.
    EXPECT_TRUE(ConvertToFrame(scaled.view, *layout, frame.data(), frame.size(), scratch)) << "with memory again";
}

// Entries 0 to 215 are a cube of six levels per channel, 51 apart, at red * 36 + green * 6 + blue;
// entries 216 to 255 are greys. Levels 2, 3 and 4 give entry 94 and the colour 102, 153, 204.
TEST(FramePalette, CubeAndGreysAndNearestEntries) {
    const RGBQUAD* palette = FramePalette();
    const auto colour = [&](int i) { return RGB(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue); };
    EXPECT_EQ(colour(0), RGB(0, 0, 0));
    EXPECT_EQ(colour(215), RGB(255, 255, 255));
    EXPECT_EQ(colour(5 * 36), RGB(255, 0, 0));
    EXPECT_EQ(colour(2 * 36 + 3 * 6 + 4), RGB(102, 153, 204));
    for (int i = 216; i < 256; ++i) {
        EXPECT_EQ(palette[i].rgbRed, palette[i].rgbGreen) << i;
        // For entry 216 the right side is multiplied to zero, so the first grey has only to be
        // brighter than black; each later one is compared with the entry before it.
        EXPECT_GT(palette[i].rgbRed, palette[i - 1 > 215 ? i - 1 : 0].rgbRed * (i > 216)) << "a rising grey ramp";
    }
    const COLORREF samples[] = {RGB(220, 30, 40), RGB(30, 50, 210), RGB(128, 128, 128), RGB(250, 250, 245),
                                RGB(10, 200, 60)};
    for (const COLORREF c : samples) {
        const int index = NearestPaletteIndex(GetRValue(c), GetGValue(c), GetBValue(c));
        EXPECT_TRUE(testing_support::Near(colour(index), c, 26)) << std::hex << c << " -> " << colour(index);
        // No entry is clearly nearer.
        const auto distance = [&](COLORREF a) {
            const int dr = GetRValue(a) - GetRValue(c), dg = GetGValue(a) - GetGValue(c),
                      db = GetBValue(a) - GetBValue(c);
            return dr * dr + dg * dg + db * db;
        };
        // Squared distances are compared with an allowance of 192, so the lookup may settle for an
        // entry slightly farther than the best one but not for a clearly worse one.
        for (int i = 0; i < 256; ++i) EXPECT_GE(distance(colour(i)) + 3 * 64, distance(colour(index))) << i;
    }
    // The cube's greys around 128 are 102 and 153, at least 25 away in each channel.
    EXPECT_GE(NearestPaletteIndex(128, 128, 128), 216) << "a grey of the ramp, nearer than the cube's";
}

// The peak signal-to-noise ratio of a scaled picture against the exact box
// average (every source pixel weighted by the area it shares with the
// target pixel), over blue, green and red.
double BoxPsnr(const Picture& source, const Picture& scaled) {
    const int32_t sw = source.view.width, sh = source.view.height;
    const int32_t dw = scaled.view.width, dh = scaled.view.height;
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    double error = 0;
    for (int32_t y = 0; y < dh; ++y) {
        for (int32_t x = 0; x < dw; ++x) {
            // The target pixel's edges in source coordinates. From 1920 to 1280 the factor is 1.5,
            // so target column 1 covers 1.5 to 3: half of source column 1 and the whole of column
            // 2.
            const double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
            double sums[3] = {0, 0, 0}, area = 0;
            // The bound at the source's height keeps the loop inside the picture if rounding puts
            // the lower edge slightly past the last row.
            for (int32_t sy = static_cast<int32_t>(y0); sy < sh && sy < y1; ++sy) {
                const double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                for (int32_t sx = static_cast<int32_t>(x0); sx < sw && sx < x1; ++sx) {
                    const double weight = wy * (std::min(x1, sx + 1.0) - std::max(x0, double(sx)));
                    const uint8_t* p = &source.pixels[(static_cast<size_t>(sy) * sw + sx) * 4];
                    for (int k = 0; k < 3; ++k) sums[k] += weight * p[k];
                    // Dividing by the area actually summed, not by fx * fy, keeps the average
                    // right where the box was cut at the picture's edge.
                    area += weight;
                }
            }
            const uint8_t* q = &scaled.pixels[(static_cast<size_t>(y) * dw + x) * 4];
            for (int k = 0; k < 3; ++k) {
                const double d = q[k] - sums[k] / area;
                error += d * d;
            }
        }
    }
    error /= 3.0 * dw * dh;
    // Equal pictures would divide by zero, so they get a fixed high value. A mean squared error of
    // 100 gives 10 * log10(650.25), about 28.1 dB.
    return error == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

// A screen-like test picture: one-pixel black and white checks (the hardest
// case, like small text), a fine grid, and smooth ramps.
Picture TestPicture(int32_t width, int32_t height) {
    Picture p(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            COLORREF c;
            // The checks average to about 127, while single samples of them give 20 or 235; a
            // scaler that skips source pixels therefore loses most of its ratio in this third.
            if (x < width / 3)
                c = ((x + y) % 2) ? RGB(235, 235, 235) : RGB(20, 20, 20);
            else if (x < 2 * width / 3)
                c = (x % 7 == 0 || y % 5 == 0) ? RGB(0, 0, 128) : RGB(250, 250, 200);
            else
                c = RGB(x * 255 / width, y * 255 / height, (x + y) * 127 / (width + height));
            p.Set(x, y, c);
        }
    }
    return p;
}

// Reductions against the exact box average. libyuv's 32-bit scaler called
// once (its kFilterBox has no box for 32-bit pictures) takes single samples
// at whole factors and interpolates two pixels otherwise; the halving in
// between keeps every source pixel in the average.
TEST(FrameScaling, ReductionsAreBoxAverages) {
    const Picture source = TestPicture(1920, 1080);
    // The least ratio asked for at each size. The fractional factors, such as 1920 to 1279, keep
    // the box edges moving across the source pixels.
    const struct {
        int32_t width, height;
        double psnr;
    } cases[] = {{1280, 720, 26.0}, {640, 360, 23.0}, {640, 480, 23.0}, {1279, 719, 21.0}, {320, 180, 26.0},
                 {641, 481, 23.0}};
    // Shared by all sizes, so later ones run with a work buffer that already has a size and old
    // contents.
    std::vector<uint8_t> scratch;
    for (const auto& c : cases) {
        Picture scaled(c.width, c.height);
        ScalePicture(source.view, scaled.view, scratch);
        const double psnr = BoxPsnr(source, scaled);
        Picture once(c.width, c.height);
        libyuv::ARGBScale(source.view.pixels, source.view.stride, 1920, 1080, once.view.pixels, once.view.stride,
                          c.width, c.height, libyuv::kFilterBox);
        // Printed for comparison and not asserted.
        const double single = BoxPsnr(source, once);
        std::printf("%dx%d: %.1f dB, one libyuv call %.1f dB\n", c.width, c.height, psnr, single);
        EXPECT_GE(psnr, c.psnr) << c.width << "x" << c.height;
    }
}

// Averages of equal values must give the value back without a rounding error. The cases include
// enlargements, a single source pixel, and 100 x 10 to 10 x 100, which shrinks one way and grows
// the other.
TEST(FrameScaling, ASolidColourStaysExact) {
    const struct {
        int32_t sw, sh, dw, dh;
    } cases[] = {{1920, 1080, 1280, 720}, {1920, 1080, 640, 360}, {640, 480, 1280, 720}, {7, 5, 3, 2},
                 {3, 2, 7, 5},           {1, 1, 5, 3},           {641, 481, 320, 240},  {100, 10, 10, 100}};
    std::vector<uint8_t> scratch;
    for (const auto& c : cases) {
        const COLORREF colour = RGB(201, 37, 90);
        const Picture source(c.sw, c.sh, colour);
        Picture scaled(c.dw, c.dh, RGB(0, 0, 0));
        ScalePicture(source.view, scaled.view, scratch);
        int wrong = 0;
        COLORREF first = colour;
        for (int32_t y = 0; y < c.dh; ++y)
            for (int32_t x = 0; x < c.dw; ++x)
                if (scaled.At(x, y) != colour && wrong++ == 0) first = scaled.At(x, y);
        EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << ", first wrong colour "
                            << std::hex << first;
    }
}

TEST(FrameScaling, IntoPartOfAPictureAndNotPastIt) {
    // The target is a part of a larger picture: the scaler keeps inside it.
    Picture whole(40, 30, RGB(1, 2, 3));
    const Picture source(100, 100, RGB(250, 0, 0));
    std::vector<uint8_t> scratch;
    // The part spans columns 10 to 29 and rows 5 to 24. Its rows are 80 bytes wide but 160 bytes
    // apart, so the scaler has to step by the stride; the points below are its corners and their
    // neighbours just outside.
    ScalePicture(source.view, whole.view.Part(10, 5, 20, 20), scratch);
    EXPECT_EQ(whole.At(10, 5), RGB(250, 0, 0));
    EXPECT_EQ(whole.At(29, 24), RGB(250, 0, 0));
    EXPECT_EQ(whole.At(9, 5), RGB(1, 2, 3));
    EXPECT_EQ(whole.At(30, 24), RGB(1, 2, 3));
    EXPECT_EQ(whole.At(10, 25), RGB(1, 2, 3));
    // Sources that end where memory ends.
    for (const auto& size : {POINT{1921, 1081}, POINT{641, 481}, POINT{3, 3}}) {
        // All bytes are 0x40, so whatever the scaler averages must come out as that grey; another
        // value means it read something else.
        GuardedBuffer memory(static_cast<size_t>(size.x) * size.y * 4, 0x40);
        const ArgbPicture guarded{memory.Data(), static_cast<int>(size.x) * 4, size.x, size.y};
        Picture target(317, 177);
        ScalePicture(guarded, target.view, scratch);
        // The last target pixel draws on the last source pixels, those next to the end of the
        // memory.
        EXPECT_EQ(target.At(316, 176), RGB(0x40, 0x40, 0x40));
    }
}

}  // namespace
