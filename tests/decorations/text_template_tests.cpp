// Time placeholders: finding them, how often a text is rebuilt, and the rebuilt text.
#include <gtest/gtest.h>

#include "decorations/caption.h"
#include "decorations/text_template.h"

namespace {

using namespace lumaren;

// The day of the week stays 0, even where it does not fit the date.
SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

struct ExpandCase {
    const wchar_t* text;
    REFERENCE_TIME t;
    const wchar_t* expected;
};

TEST(TextTemplate, RebuildsEveryPlaceholder) {
    const SYSTEMTIME local = LocalTime(2015, 3, 3, 14, 5, 9, 42);
    // Times are in units of 100 ns. 75250000000 is 7525 s, so 125 minutes and 25 seconds: minutes
    // run on past 60. 12345678 is 1.2345678 s, and its milliseconds are cut to 234, not rounded.
    const ExpandCase cases[] = {
        {L"Time {RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC} now", 75250000000LL, L"Time 125:25.000 now"},
        {L"{RUNNINGMIN}:{RUNNINGSEC}.{RUNNINGMSEC}", 12345678, L"00:01.234"},
        {L"{RUNNINGSEC} and {RUNNINGSEC}", 50000000, L"05 and 05"},
        {L"{CURRENTYEAR}-{CURRENTMONTH}-{CURRENTDAY}", 0, L"2015-03-03"},
        {L"{CURRENTHOUR}:{CURRENTMIN}:{CURRENTSEC}.{CURRENTMSEC}", 0, L"14:05:09.042"},
        {L"{currentsec} stays {CURRENTSEC", 0, L"{currentsec} stays {CURRENTSEC"},
        {L"{RUNNINGMIN}{RUNNINGMIN}", 600000000LL * 7, L"0707"},
    };
    for (const ExpandCase& c : cases) {
        TextTemplate t;
        t.Parse(c.text);
        // Expand rewrites the string it is given, so it gets a copy of the text that was parsed.
        std::wstring text = c.text;
        EXPECT_TRUE(t.Expand(text, c.t, local)) << c.text;
        EXPECT_EQ(text, c.expected) << c.text;
        EXPECT_EQ(t.LastText(), c.expected);
    }
}

TEST(TextTemplate, ParseReportsPlaceholders) {
    TextTemplate t;
    EXPECT_TRUE(t.Parse(L"at {CURRENTHOUR}"));
    EXPECT_TRUE(t.Has(Placeholder::CurrentHour));
    EXPECT_FALSE(t.Has(Placeholder::RunningMin));
    EXPECT_FALSE(t.Parse(L"no placeholders at all here"));
    EXPECT_FALSE(t.Parse(L"{runningmin} in lower case"));
}

TEST(TextTemplate, RefreshIntervalByTheFastestPlaceholder) {
    // Each interval is one unit less than the time its placeholder takes to change: 9999 for a
    // millisecond, 9999999 for a second, 599999999 for a minute. A text of several placeholders
    // takes the shortest. A year alone, or no placeholder, gives 9999.
    const struct {
        const wchar_t* text;
        REFERENCE_TIME interval;
    } cases[] = {
        {L"{RUNNINGMSEC} {CURRENTHOUR}", 9999},   {L"{CURRENTMSEC}", 9999},
        {L"{RUNNINGSEC} {RUNNINGMIN}", 9999999},  {L"{CURRENTSEC}", 9999999},
        {L"{RUNNINGMIN}", 599999999},             {L"{CURRENTMIN} {CURRENTDAY}", 599999999},
        {L"{CURRENTHOUR}", 35999999999LL},        {L"{CURRENTYEAR}", 9999},
        {L"nothing at all to rebuild", 9999},
    };
    for (const auto& c : cases) {
        TextTemplate t;
        t.Parse(c.text);
        EXPECT_EQ(t.RefreshInterval(), c.interval) << c.text;
    }
}

TEST(TextTemplate, CurrentSecondChangesAboutOncePerSecondAtFortyMillisecondFrames) {
    TextTemplate t;
    const std::wstring source = L"Now {CURRENTSEC}";
    t.Parse(source);
    int rebuilds = 0;
    // 25 frames of 400000 units make 10000000, just past the interval of 9999999. The local time
    // passed in never changes, so the stream time alone decides when to rebuild.
    for (int frame = 0; frame < 250; ++frame) {  // 10 s of stream time
        std::wstring text = source;
        if (t.Expand(text, static_cast<REFERENCE_TIME>(frame) * 400000, LocalTime(2020, 1, 1, 0, 0, 0, 0))) ++rebuilds;
    }
    // Time 0 leaves the last rebuild's time at 0, which means "rebuild
    // next": frames 0 and 1, then every 25th (1, 26, 51, ... 226).
    EXPECT_EQ(rebuilds, 11);
}

TEST(TextTemplate, TooRecentARebuildKeepsTheLastText) {
    TextTemplate t;
    const std::wstring source = L"{RUNNINGMIN} min";
    t.Parse(source);
    std::wstring text = source;
    ASSERT_TRUE(t.Expand(text, 600000000, LocalTime(2020, 1, 1, 0, 0, 0, 0)));
    EXPECT_EQ(t.LastText(), L"01 min");
    std::wstring again = source;
    // Only 300000000 units, or 30 s, have passed since the rebuild at 60 s, less than the interval
    // of 599999999. On false the caller must take LastText, because its own string still holds the
    // placeholders.
    EXPECT_FALSE(t.Expand(again, 900000000, LocalTime(2020, 1, 1, 0, 0, 0, 0)));
    EXPECT_EQ(again, source) << "the text is left untouched";
    EXPECT_EQ(t.LastText(), L"01 min");
    EXPECT_TRUE(t.Expand(again, 0, LocalTime(2020, 1, 1, 0, 0, 0, 0))) << "time 0 always rebuilds";
    // The rebuild at time 0 is recorded as 0, although the one before it was at a later time.
    EXPECT_EQ(t.LastExpansionTime(), 0);
}

// The width is a minimum, so 125 keeps its three digits. A minus sign is not counted in it: -5 at
// width 2 is padded to 05 and then gets its sign.
TEST(TextTemplate, ZeroPaddedNumbers) {
    EXPECT_EQ(ZeroPadded(7, 2), L"07");
    EXPECT_EQ(ZeroPadded(125, 2), L"125");
    EXPECT_EQ(ZeroPadded(42, 3), L"042");
    EXPECT_EQ(ZeroPadded(-5, 2), L"-05");
    EXPECT_EQ(ZeroPadded(2015, 4), L"2015");
}

// The expected margins fit half the text height with a limit of 10: height 16 gives 8, so the
// right edge is 640 - 8 = 632; height 30 gives 10, and height 1 gives 0. Text wider than the frame
// gets the full width from 0 to 640, and text that is too tall the full height from 0 to 480.
TEST(Caption, SitsInTheBottomRightCornerInsideTheFrame) {
    const struct {
        SIZE extent;
        int32_t w, h;
        RECT expected;
    } cases[] = {
        {{100, 16}, 640, 480, {532, 456, 632, 472}},
        {{100, 30}, 640, 480, {530, 440, 630, 470}},
        {{900, 16}, 640, 480, {0, 456, 640, 472}},
        {{100, 500}, 640, 480, {530, 0, 630, 480}},
        {{3, 1}, 640, 480, {637, 479, 640, 480}},
    };
    for (const auto& c : cases) {
        const RECT r = PlaceCaptionRect(c.extent, c.w, c.h);
        EXPECT_EQ(r.left, c.expected.left) << c.extent.cx << "x" << c.extent.cy;
        EXPECT_EQ(r.top, c.expected.top) << c.extent.cx << "x" << c.extent.cy;
        EXPECT_EQ(r.right, c.expected.right) << c.extent.cx << "x" << c.extent.cy;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.extent.cx << "x" << c.extent.cy;
    }
}

}  // namespace
