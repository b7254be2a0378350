// PNG encoding in memory, BMP bytes, and writing screenshot files.
#include <windows.h>
#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "decorations/png_encoder.h"
#include "decorations/screenshot_files.h"
#include "decorations/temp_folder.h"

namespace {

using namespace lumaren;

// GDI+ for the test's own decoding.
struct GdiplusForTest {
    // Filled by GdiplusStartup and handed back to GdiplusShutdown.
    ULONG_PTR token = 0;
    // Declare this before any Gdiplus object in a test: locals are destroyed in reverse order, so
    // the bitmaps are gone before GDI+ shuts down.
    GdiplusForTest() {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusForTest() { Gdiplus::GdiplusShutdown(token); }
};

FrameFormat Format(int width, int height, int bits) {
    FrameFormat f;
    f.header.biSize = 40;
    f.header.biWidth = width;
    // A positive height means bottom-up rows, the order in which Pattern lays them out.
    f.header.biHeight = height;
    f.header.biPlanes = 1;
    f.header.biBitCount = static_cast<WORD>(bits);
    f.header.biCompression = BI_RGB;
    return f;
}

// A bottom-up frame whose pixel (x, y) from the top has a colour made of x and y.
std::vector<uint8_t> Pattern(int width, int height, int bits) {
    // Rows are padded to whole 4-byte units: 641 pixels at 24 bits are 15384 bits, (15384 + 31) /
    // 32 = 481 units, or 1924 bytes.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    std::vector<uint8_t> frame(stride * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Row y from the top lies height - 1 - y strides into the buffer. Bits must be 24 or
            // 32 here, because at least three bytes are written for each pixel.
            uint8_t* p = frame.data() + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * (bits / 8);
            p[0] = static_cast<uint8_t>(x * 7);        // blue
            p[1] = static_cast<uint8_t>(y * 11);       // green
            p[2] = static_cast<uint8_t>(x + y * 3);    // red
            if (bits == 32) p[3] = static_cast<uint8_t>(255 - x);
        }
    return frame;
}

TEST(MemoryOutput, GrowsInStepsOf4096) {
    MemoryOutput out;
    EXPECT_EQ(out.CapacityForTesting(), 1u);
    const std::vector<uint8_t> data(5000, 7);
    // Ten bytes do not fit the starting capacity of 1; 10 rounded down to a multiple of 4096 is 0,
    // plus one step gives 4096.
    ASSERT_TRUE(out.Write(data.data(), 10));
    EXPECT_EQ(out.CapacityForTesting(), 4096u);
    ASSERT_TRUE(out.Write(data.data(), 4090));
    EXPECT_EQ(out.size, 4100u);
    EXPECT_EQ(out.CapacityForTesting(), 8192u) << "(4100 rounded down to 4096) + 4096";
    // 4101 bytes still fit in 8192, so the capacity stays as it is.
    ASSERT_TRUE(out.Write(data.data(), 1));
    EXPECT_EQ(out.CapacityForTesting(), 8192u);
    EXPECT_EQ(out.position, 4101u);
}

TEST(PngEncoder, FailuresAreReportedNotWritten) {
    PngImage empty;
    MemoryOutput out;
    EXPECT_FALSE(EncodePng(empty, &out));
    PngImage image(4, 4);
    EXPECT_FALSE(EncodePng(image, nullptr));
    // Eight bytes are too few for 16 pixels at even one byte each, so the encoder has to compare
    // the buffer with the size before reading rows.
    image.pixels.resize(8);
    EXPECT_FALSE(EncodePng(image, &out)) << "fewer pixel bytes than the size needs";
    EXPECT_EQ(image.lastError, "Error saving PNG file");
}

TEST(ScreenshotFiles, PngDecodesToTheFrame) {
    GdiplusForTest gdiplus;
    const std::wstring folder = MakeTempFolder(L"");
    ASSERT_FALSE(folder.empty());
    // A 32-bit video frame's fourth byte is unused (0 from GDI, here 255 - x):
    // its picture is opaque. Only a picture whose format says so has alpha.
    const struct {
        int bits;
        bool alphaInFourthByte;
        const wchar_t* name;
    } cases[] = {{24, false, L"rgb24"}, {32, false, L"rgb32"}, {32, true, L"argb32"}};
    for (const auto& c : cases) {
        // An odd width makes the row padding matter: 37 pixels at 24 bits take 111 bytes in a
        // stride of 112, so a reader that ignored the padding would drift by a byte per row.
        const int width = 37, height = 23;
        const std::vector<uint8_t> frame = Pattern(width, height, c.bits);
        const std::wstring path = folder + L"\\" + c.name + L".png";
        FrameFormat format = Format(width, height, c.bits);
        format.alphaInFourthByte = c.alphaInFourthByte;
        ASSERT_TRUE(WritePngFile(path, format, frame));
        // The bitmap lives for one pass of the loop, and each case has its own file name, so no
        // case reads a file that another one wrote.
        Gdiplus::Bitmap decoded(path.c_str());
        ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
        ASSERT_EQ(static_cast<int>(decoded.GetWidth()), width);
        ASSERT_EQ(static_cast<int>(decoded.GetHeight()), height);
        // A 32-bit frame gives a file with an alpha channel even when its fourth byte is unused;
        // the opaque case is told apart by alpha values of 255, not by the format.
        EXPECT_EQ(decoded.GetPixelFormat(), c.bits == 32 ? PixelFormat32bppARGB : PixelFormat24bppRGB);
        // The steps sample 35 pixels and reach the last column. At (36, 20) the expected values
        // are blue 252, green 220, red 96 and, with alpha in use, alpha 219.
        for (int y = 0; y < height; y += 5)
            for (int x = 0; x < width; x += 6) {
                Gdiplus::Color pixel;
                decoded.GetPixel(x, y, &pixel);
                EXPECT_EQ(pixel.GetBlue(), static_cast<BYTE>(x * 7)) << x << "," << y;
                EXPECT_EQ(pixel.GetGreen(), static_cast<BYTE>(y * 11)) << x << "," << y;
                EXPECT_EQ(pixel.GetRed(), static_cast<BYTE>(x + y * 3)) << x << "," << y;
                EXPECT_EQ(pixel.GetAlpha(), c.alphaInFourthByte ? static_cast<BYTE>(255 - x) : 255)
                    << c.bits << " bits " << x << "," << y;
            }
    }
}

TEST(ScreenshotFiles, BmpHeaderByteForByte) {
    // A width of 641 needs two bytes in the header (0x0281) and leaves one padding byte per row,
    // since 641 * 3 = 1923.
    const std::vector<uint8_t> frame = Pattern(641, 2, 24);
    ASSERT_EQ(frame.size(), 2u * 1924);
    const std::vector<uint8_t> bytes = BmpFileBytes(Format(641, 2, 24), frame);
    const uint8_t expected[54] = {
        'B', 'M', 0x3E, 0x0F, 0, 0,  // 54 + 3848 = 3902
        0, 0, 0, 0,                   // reserved
        54, 0, 0, 0,                  // pixel offset
        40, 0, 0, 0,                  // header size
        0x81, 2, 0, 0,                // width 641
        2, 0, 0, 0,                   // height 2 (bottom-up)
        1, 0, 24, 0,                  // planes, bits
        0, 0, 0, 0,                   // BI_RGB
        0, 0, 0, 0,                   // image size 0
        0xC4, 0x0E, 0, 0,             // 3780 pixels per metre
        0xC4, 0x0E, 0, 0,
        0, 0, 0, 0,
        0, 0, 0, 0,
    };
    ASSERT_EQ(bytes.size(), 54u + 3848u);
    // Comparing raw bytes also catches compiler padding inside the 14-byte file header, which
    // would shift the 40-byte info header behind it.
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 54), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 54, frame.data(), frame.size()), 0) << "rows of 1924 bytes, as in the frame";
}

TEST(ScreenshotFiles, SixteenAndEightBitFramesBecome24Bits) {
    FrameFormat f16 = Format(2, 1, 16);
    f16.header.biCompression = BI_BITFIELDS;
    f16.masks[0] = 0xF800;
    f16.masks[1] = 0x07E0;
    f16.masks[2] = 0x001F;
    // Each 16-bit pixel is stored low byte first, so 0xF800 appears as 0x00, 0xF8.
    const std::vector<uint8_t> frame16 = {0x00, 0xF8, 0x1F, 0x00};  // pure red, pure blue (565)
    const std::vector<uint8_t> bmp = BmpFileBytes(f16, frame16);
    // The bit count is 14 bytes into the info header, which itself starts at byte 14.
    EXPECT_EQ(bmp[28], 24) << "written as 24 bits";
    // Pixels are stored blue, green, red, so red is the third byte. The full 5-bit value 31 has to
    // widen to 255; a plain shift by 3 would give 248.
    EXPECT_EQ(bmp[54 + 2], 255) << "red of the first pixel";
    EXPECT_EQ(bmp[54 + 3], 255) << "blue of the second pixel";

    FrameFormat f8 = Format(1, 1, 8);
    // RGBQUAD lists blue first, so 10, 20, 30 are blue, green and red, the same order as the
    // output pixels.
    f8.palette[3] = RGBQUAD{10, 20, 30, 0};
    // One pixel with palette index 3, then three bytes that pad the row to 4.
    const PngImage image = ToPngImage(f8, {3, 0, 0, 0});
    EXPECT_EQ(image.pixels[0], 10);
    EXPECT_EQ(image.pixels[1], 20);
    EXPECT_EQ(image.pixels[2], 30);
}

TEST(ScreenshotFiles, AFileThatCannotBeWrittenLeavesNothing) {
    EXPECT_FALSE(WriteBmpFile(L"Z:\\no\\such\\folder\\x.bmp", Format(2, 2, 24), Pattern(2, 2, 24)));
    const std::wstring folder = MakeTempFolder(L"");
    const std::wstring path = folder + L"\\empty.png";
    EXPECT_FALSE(WritePngFile(path, Format(0, 0, 24), {})) << "nothing to encode";
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "no empty file is left";
}

// Files in a folder whose names match the pattern (FindFirstFile's).
int Matching(const std::wstring& folder, const wchar_t* pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do {
        // The search has already delivered its first match, so it is counted before moving on.
        // Skipping directories also leaves out the "." and ".." entries that "*" matches.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return n;
}

TEST(ScreenshotFiles, AFileIsRenamedIntoPlaceWholeAndReplacesAnOlderOne) {
    const std::wstring folder = MakeTempFolder(L"");
    const std::wstring path = folder + L"\\shot.bmp";
    // The second content is shorter on purpose: overwriting in place without truncating would
    // leave the size at 5000.
    const std::vector<uint8_t> first(5000, 1), second(3000, 2);
    ASSERT_TRUE(WriteWholeFile(path, first.data(), first.size()));
    ASSERT_TRUE(WriteWholeFile(path, second.data(), second.size())) << "the same millisecond's name again";
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ(data.nFileSizeLow, 3000u) << "the later file replaced the earlier";
    EXPECT_EQ(Matching(folder, L"*"), 1) << "no temporary file is left beside it";

    // A folder that cannot take the file: nothing at all is left.
    const std::wstring missing = folder + L"\\missing\\shot.bmp";
    EXPECT_FALSE(WriteWholeFile(missing, first.data(), first.size()));
    // A name that is a folder: the temporary file is removed again.
    CreateDirectoryW((folder + L"\\taken").c_str(), nullptr);
    // This fails only at the final name, so the count below, still 1 for shot.bmp, shows that the
    // cleanup ran; the folder itself is not counted.
    EXPECT_FALSE(WriteWholeFile(folder + L"\\taken", first.data(), first.size()));
    EXPECT_EQ(Matching(folder, L"*"), 1);
}

TEST(TempFolder, ManyFoldersInOneBaseAreAllDistinct) {
    const std::wstring base = MakeTempFolder(L"");
    ASSERT_FALSE(base.empty());
    std::vector<std::wstring> made;
    // Calls in quick succession can fall within one clock tick, so names taken from the time alone
    // could repeat.
    for (int i = 0; i < 40; ++i) {
        // With and without the base's closing backslash.
        made.push_back(MakeTempFolder(i % 2 ? base : base + L"\\"));
        // Has to stop the test here: on an empty string size() - 4 wraps around and substr would
        // throw.
        ASSERT_FALSE(made.back().empty()) << i;
        EXPECT_TRUE(GetFileAttributesW(made.back().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        // rfind from position 0 is a starts-with check. It also fails if a base that already ends
        // in a backslash were given a second one.
        EXPECT_EQ(made.back().rfind(base + L"\\ff", 0), 0u) << "ffXXXX.tmp directly in the base";
        EXPECT_EQ(made.back().substr(made.back().size() - 4), L".tmp");
    }
    // adjacent_find compares neighbours only, so equal names must be sorted together first.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end()) << "no folder handed out twice";
}

TEST(ScreenshotFiles, AutomaticNames) {
    SYSTEMTIME t{};
    t.wYear = 2015;
    t.wMonth = 3;
    t.wDay = 3;
    t.wHour = 14;
    t.wMinute = 5;
    t.wSecond = 9;
    t.wMilliseconds = 42;
    // Each field is padded with zeros to a fixed width, 2015 03 03 14 05 09 042, so the 17 digits
    // sort by name in order of time.
    EXPECT_EQ(AutomaticScreenshotName(L"C:\\Shots", t, false), L"C:\\Shots\\20150303140509042.png");
    EXPECT_EQ(AutomaticScreenshotName(L"C:\\Shots", t, true), L"C:\\Shots\\20150303140509042.bmp");
}

TEST(TempFolder, FreshFoldersEachTime) {
    const std::wstring a = MakeTempFolder(L"");
    const std::wstring b = MakeTempFolder(L"");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(GetFileAttributesW(a.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(a.find(L"\\ff"), std::wstring::npos);
    const std::wstring inside = MakeTempFolder(a);
    EXPECT_EQ(inside.rfind(a, 0), 0u) << "made inside the base";
    // Failure is reported as an empty string, here for a base that does not exist and then for one
    // of 300 characters, longer than MAX_PATH (260).
    EXPECT_EQ(MakeTempFolder(L"Z:\\no\\such\\base"), L"");
    EXPECT_EQ(MakeTempFolder(std::wstring(300, L'x')), L"");
}

}  // namespace
