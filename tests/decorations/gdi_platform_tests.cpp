// What the platform's GDI does on the 32-bit surfaces frames are composed
// on, where the decorations rely on it.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/dib_surface.h"
#include "tests/support/module_helpers.h"

namespace {

// FloodFill stops at its border colour. On a 32-bit surface the border's
// fourth byte may be set (DrawIcon sets it where an icon has alpha), so the
// button picture is filled on a 24-bit surface of its own; this shows what
// the platform does on a 32-bit one.
TEST(GdiPlatform, FloodFillOnA32BitSurfaceAndTheFourthByte) {
    testing_support::DibSurface surface(4, 4, 32);
    ASSERT_TRUE(surface);
    HDC dc = surface.dc();
    auto* pixels = static_cast<DWORD*>(surface.bits());
    // White with a black column at x = 2, every fourth byte 0xFF.
    for (int i = 0; i < 16; ++i) pixels[i] = (i % 4 == 2) ? 0xFF000000 : 0xFFFFFFFF;
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldBrush = SelectObject(dc, green);
    FloodFill(dc, 0, 0, RGB(0, 0, 0));
    GdiFlush();
    const bool passedTheBorder = (pixels[3] & 0x00FFFFFF) != 0x00FFFFFF;
    RecordProperty("FloodFillPassesABorderWithItsFourthByteSet", passedTheBorder ? "yes" : "no");
    EXPECT_EQ(pixels[0] & 0x00FFFFFF, 0x0000FF00u) << "the seed's side is filled";
    if (testing_support::RunningOnWine()) {
        EXPECT_TRUE(passedTheBorder) << "Wine now compares colours only: the 24-bit button surface could go";
    }
    SelectObject(dc, oldBrush);
    DeleteObject(green);
}

}  // namespace
