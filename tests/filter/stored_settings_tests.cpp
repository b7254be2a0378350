// How settings are written as registry text and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "filter/setting_text.h"
#include "filter/stored_settings.h"
#include "stream/output_format.h"

namespace {

using namespace lumaren;

// Checks the conversions between settings and registry text in both directions, without touching
// the registry. Low-level tests cover number parsing, rate formatting, path splitting and turning
// raw value bytes into text. The rest go through the StoredSettings table: Entry finds a row by
// name, DefaultText and SettingText write it, and ApplyText reads it back into a FilterSettings.
// Text that gives no usable value falls back to a default or leaves the current value, depending
// on the entry.
TEST(SettingText, LeadingIntegersReadAsPercentD) {
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit, so "0x10" gives 0. A sign must touch its digits. Numbers beyond 32 bits stop at
    // the nearest limit instead of wrapping. The lowest limit is written as a subtraction because
    // 2147483648 does not fit an int.
    const struct {
        const wchar_t* text;
        std::optional<int32_t> value;
    } cases[] = {
        {L"12", 12},          {L"12abc", 12},   {L"  -7", -7},    {L"+5", 5},
        {L"\t42 ", 42},       {L"abc", std::nullopt},  {L"", std::nullopt}, {L"-", std::nullopt},
        {L"- 5", std::nullopt}, {L"16711680", 16711680}, {L"99999999999", 2147483647},
        {L"-99999999999", -2147483647 - 1}, {L"0x10", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << "'" << c.text << "'";
}

TEST(SettingText, LeadingFloatsReadAsPercentF) {
    // An exponent and a missing leading zero are accepted, and a unit after the number is ignored.
    // "--5" has no number after its first sign, so it gives no value, which differs from 0.
    const struct {
        const wchar_t* text;
        std::optional<float> value;
    } cases[] = {
        {L"30", 30.0f},     {L"23.976", 23.976f}, {L" 12.5fps", 12.5f}, {L"-1.5", -1.5f},
        {L"+2", 2.0f},      {L"1e2", 100.0f},     {L".5", 0.5f},        {L"abc", std::nullopt},
        {L"", std::nullopt}, {L"--5", std::nullopt},
    };
    // The floats are compared exactly, so the parser must give the same nearest float as the
    // literal.
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingFloat(c.text), c.value) << "'" << c.text << "'";
}

TEST(SettingText, FrameRateHasThreeDecimalsWhateverTheLocale) {
    EXPECT_EQ(FormatFps(23.976f), L"23.976");
    EXPECT_EQ(FormatFps(30.0f), L"30.000");
    // 29.97 has no exact float; rounding to three decimals hides that and pads the text with a
    // zero.
    EXPECT_EQ(FormatFps(29.97f), L"29.970");
    EXPECT_EQ(FormatFps(0.5f), L"0.500");
}

TEST(SettingText, RegistryPathsSplitAtTheLastBackslash) {
    // An empty name stands for the key's default value, and a path without a backslash has an
    // empty key. Backslashes at the start and before the name are dropped from the key, even when
    // doubled.
    const struct {
        const wchar_t* path;
        RegistryPath expected;
    } cases[] = {
        {L"Software\\Lumaren\\Screen Capturing Filter\\FPS", {L"Software\\Lumaren\\Screen Capturing Filter", L"FPS"}},
        {L"Software\\Lumaren\\Screen Capturing Filter\\", {L"Software\\Lumaren\\Screen Capturing Filter", L""}},
        {L"\\Software\\Key\\\\Value", {L"Software\\Key", L"Value"}},
        {L"Value", {L"", L"Value"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitRegistryPath(c.path), c.expected);
}

TEST(SettingText, KeyPathsEndWithOneBackslash) {
    EXPECT_EQ(WithTrailingBackslash(L"Software\\Test"), L"Software\\Test\\");
    EXPECT_EQ(WithTrailingBackslash(L"Software\\Test\\"), L"Software\\Test\\");
}

// The names are compared as strings, since comparing the pointers would compare addresses. An
// unknown name fails the test but still returns the first row, so that the reference is valid;
// later messages then concern the wrong entry.
const StoredSetting& Entry(const wchar_t* name) {
    for (const StoredSetting& e : StoredSettings())
        if (std::wstring(e.name) == name) return e;
    ADD_FAILURE() << "no entry";
    return StoredSettings()[0];
}

// No NUL is added, so a case that wants one must put it in the string. This overload must stay
// beside the template, which would otherwise copy the string object itself and not its characters.
std::vector<BYTE> Bytes(const std::wstring& text) {
    const auto* begin = reinterpret_cast<const BYTE*>(text.data());
    return std::vector<BYTE>(begin, begin + text.size() * sizeof(wchar_t));
}

// Callers name the type, as in Bytes<DWORD>(800), because the literal alone would choose its own
// type and perhaps another size.
template <typename T>
std::vector<BYTE> Bytes(T value) {
    std::vector<BYTE> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

// An administrator types numbers as DWORDs; a text setting keeps the bytes.
TEST(SettingText, StoredValuesAsText) {
    using lumaren::ReadAs;
    // Only a full four-byte REG_DWORD read as a number becomes decimal text, and it is signed:
    // 0xFFFFFFF6 gives -10. Otherwise the bytes are taken as characters up to a NUL: 0x00410042
    // lies in memory as 42 00 41 00 and reads "BA". The strings are built with an explicit length
    // so that the NUL inside them is kept.
    const struct {
        const char* name;
        DWORD type;
        std::vector<BYTE> bytes;
        ReadAs as;
        std::wstring text;
    } cases[] = {
        {"text", REG_SZ, Bytes(std::wstring(L"800\0", 4)), ReadAs::Number, L"800"},
        {"text read as text", REG_SZ, Bytes(std::wstring(L"800\0", 4)), ReadAs::Text, L"800"},
        {"text up to its NUL", REG_SZ, Bytes(std::wstring(L"ab\0cd", 5)), ReadAs::Number, L"ab"},
        {"a DWORD", REG_DWORD, Bytes<DWORD>(800), ReadAs::Number, L"800"},
        {"a DWORD of 1", REG_DWORD, Bytes<DWORD>(1), ReadAs::Number, L"1"},
        {"a DWORD of 0", REG_DWORD, Bytes<DWORD>(0), ReadAs::Number, L"0"},
        {"a DWORD with the top bit", REG_DWORD, Bytes<DWORD>(0xFFFFFFF6u), ReadAs::Number, L"-10"},
        {"a colour as DWORD", REG_DWORD, Bytes<DWORD>(0x00FF0000u), ReadAs::Number, L"16711680"},
        {"a DWORD for a text setting", REG_DWORD, Bytes<DWORD>(0x00410042u), ReadAs::Text, L"BA"},
        {"a DWORD of two bytes", REG_DWORD, {0x31, 0x00}, ReadAs::Number, L"1"},
        {"a big-endian DWORD", REG_DWORD_BIG_ENDIAN, Bytes<DWORD>(0x00410042u), ReadAs::Number, L"BA"},
        {"a QWORD", REG_QWORD, Bytes<ULONGLONG>(0x0000000000410042ull), ReadAs::Number, L"BA"},
        {"nothing", REG_DWORD, {}, ReadAs::Number, L""},
    };
    // An empty vector may hand over a null pointer with size 0, which must give empty text.
    for (const auto& c : cases)
        EXPECT_EQ(lumaren::StoredValueText(c.type, c.bytes.data(), c.bytes.size(), c.as), c.text) << c.name;
}

TEST(StoredSettings, ThirtyOneValuesInLoadOrder) {
    const auto table = StoredSettings();
    // ASSERT and not EXPECT, because the fixed indexes below need a table of this size.
    ASSERT_EQ(table.size(), 31u);
    EXPECT_STREQ(table.front().name, L"WindowToCapture");
    EXPECT_STREQ(table[11].name, L"") << "the crop switch is the key's default value";
    EXPECT_STREQ(table[12].name, L"FPS");
    EXPECT_STREQ(table.back().name, L"ScreenshotTimerPeriod");
    std::set<std::wstring> names;
    for (const StoredSetting& e : table) names.insert(e.name);
    // The set merges equal names, so 31 here means that no two entries share a registry value.
    EXPECT_EQ(names.size(), 31u);
}

TEST(StoredSettings, DefaultsAsWrittenForAMissingValue) {
    FilterSettings s;
    // The left edge has no fixed default; its text comes from the settings passed in, so the test
    // supplies the 640 it expects.
    s.CaptureRectLeft = 640;
    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {L"WindowToCapture", L""},          {L"CaptureAreaSource", L"3"},
        {L"CaptureRectLeft", L"640"},        {L"", L"0"},
        {L"FPS", L"23.976"},                 {L"CaptureMouseCursor", L"1"},
        {L"AnimateMouseButtons", L"0"},      {L"OutputWidth", L"640"},
        {L"MouseCursorLeftClickAnimationColor", L"16711680"},
        {L"MouseCursorRightClickAnimationColor", L"65280"},
        {L"MouseHotSpotColor", L"65535"},    {L"KeepAspectRatio", L"1"},
        {L"ScreenshotTimerPeriod", L"5000"},
    };
    for (const auto& c : cases) EXPECT_EQ(DefaultText(Entry(c.name), s), c.text) << c.name;
}

TEST(StoredSettings, SavedTextsOfTheInitialSettings) {
    const FilterSettings s;
    // SettingText writes the value held now, where DefaultText writes what a missing value gets;
    // for these entries of untouched settings the two agree.
    EXPECT_EQ(SettingText(Entry(L"FPS"), s), L"23.976");
    EXPECT_EQ(SettingText(Entry(L"MouseCursorLeftClickAnimationColor"), s), L"16711680");
    EXPECT_EQ(SettingText(Entry(L""), s), L"0");
    EXPECT_EQ(SettingText(Entry(L"ShowMouseHotSpot"), s), L"1");
}

TEST(StoredSettings, ReadingConvertsOrFallsBack) {
    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        // Looks at the one field that the case is about, after the text was applied.
        std::function<bool(const FilterSettings&)> check;
    };
    // A rate outside the usable range is replaced by the default, but a width of 0 is kept as
    // stored. For switches only 1 is on: "2" turns them off, while empty text gives the entry's
    // own default. Colours wrap to unsigned, so "-1" becomes 0xFFFFFFFF.
    const Case cases[] = {
        {L"FPS", L"30", [](const FilterSettings& s) { return s.FPS == 30.0f; }},
        {L"FPS", L"120", [](const FilterSettings& s) { return s.FPS == 120.0f; }},
        {L"FPS", L"144", [](const FilterSettings& s) { return s.FPS == kDefaultFps; }},
        {L"FPS", L"fast", [](const FilterSettings& s) { return s.FPS == kDefaultFps; }},
        {L"FPS", L"0", [](const FilterSettings& s) { return s.FPS == kDefaultFps; }},
        {L"FPS", L"0.0004", [](const FilterSettings& s) { return s.FPS == kDefaultFps; }},
        {L"FPS", L"1e30", [](const FilterSettings& s) { return s.FPS == kDefaultFps; }},
        {L"OutputWidth", L"wide", [](const FilterSettings& s) { return s.OutputWidth == 640; }},
        {L"OutputWidth", L"12abc", [](const FilterSettings& s) { return s.OutputWidth == 12; }},
        {L"OutputWidth", L"0", [](const FilterSettings& s) { return s.OutputWidth == 0; }},
        {L"CaptureRectLeft", L"", [](const FilterSettings& s) { return s.CaptureRectLeft == 111; }},
        {L"CaptureRectLeft", L"-20", [](const FilterSettings& s) { return s.CaptureRectLeft == -20; }},
        {L"", L"1", [](const FilterSettings& s) { return s.CropRectEnabled; }},
        {L"", L"2", [](const FilterSettings& s) { return !s.CropRectEnabled; }},
        {L"", L"", [](const FilterSettings& s) { return !s.CropRectEnabled; }},
        {L"CaptureMouseCursor", L"", [](const FilterSettings& s) { return s.CaptureMouseCursor; }},
        {L"CaptureMouseCursor", L"0", [](const FilterSettings& s) { return !s.CaptureMouseCursor; }},
        {L"CaptureMouseCursor", L"2", [](const FilterSettings& s) { return !s.CaptureMouseCursor; }},
        {L"MouseHotSpotColor", L"yellow", [](const FilterSettings& s) { return s.MouseHotSpotColor == 0x0000FFFFu; }},
        {L"MouseHotSpotColor", L"-1", [](const FilterSettings& s) { return s.MouseHotSpotColor == 0xFFFFFFFFu; }},
        {L"WindowToCapture", L"Notepad", [](const FilterSettings& s) { return s.WindowToCapture == L"Notepad"; }},
    };
    for (const Case& c : cases) {
        FilterSettings s;
        // The starting values differ from the defaults on purpose. Empty text must turn the cursor
        // on and cropping off, which shows a real fallback, while the left edge must still be 111,
        // which shows that it was left alone.
        s.CaptureRectLeft = 111;
        s.CaptureMouseCursor = false;
        s.CropRectEnabled = true;
        ApplyText(Entry(c.name), c.text, s);
        EXPECT_TRUE(c.check(s)) << "'" << c.name << "' = '" << c.text << "'";
    }
}

// The range runs from 0.001 to kMaxFrameRate with both ends included.
TEST(StoredSettings, UsableFrameRates) {
    EXPECT_TRUE(IsUsableFrameRate(23.976f));
    EXPECT_TRUE(IsUsableFrameRate(0.001f));
    EXPECT_FALSE(IsUsableFrameRate(0.0009f));
    EXPECT_FALSE(IsUsableFrameRate(0.0f));
    EXPECT_FALSE(IsUsableFrameRate(-25.0f));
    // NaN compares false with everything, so a check that only rejects values below or above the
    // limits would let it through.
    EXPECT_FALSE(IsUsableFrameRate(std::nanf("")));
    EXPECT_FALSE(IsUsableFrameRate(INFINITY));
    EXPECT_TRUE(IsUsableFrameRate(kMaxFrameRate));
    EXPECT_FALSE(IsUsableFrameRate(120.01f)) << "above the highest rate the pin paces";
    EXPECT_FALSE(IsUsableFrameRate(1e7f));
}

}  // namespace
