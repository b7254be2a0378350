// lumaren-record's command line: every value is read whole, and a wrong one
// is refused with its reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/record_options.h"

namespace {

using lumaren_tools::ParseRecordCommandLine;
using lumaren_tools::RecordOptions;

// Breaks a line at spaces, with no quoting, so a value in these tests cannot contain a space. Runs
// of spaces give no empty words: "--fps" followed by two spaces is one word, an option without its
// value.
std::vector<std::wstring> Split(const std::wstring& line) {
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(L' ', start);
        if (end == std::wstring::npos) end = line.size();
        if (end > start) words.push_back(line.substr(start, end - start));
        // At the last word this goes one past the line's length, which ends the loop.
        start = end + 1;
    }
    return words;
}

// The cases cover trailing characters, missing or extra parts, and values that read as numbers but
// are out of range, such as 1e9. The last line is well formed word by word and fails because the
// mode needs a further option.
TEST(RecordCommandLine, RefusesValuesThatAreNotWhole) {
    const struct {
        const wchar_t* line;
        const wchar_t* reason;  // a part of the message
    } cases[] = {
        {L"--fps 60abc", L"'60abc' is no frame rate"},
        {L"--fps 0", L"is no frame rate"},
        {L"--fps nan", L"is no frame rate"},
        {L"--fps 1e9", L"is no frame rate"},
        {L"--fps  ", L"--fps needs a value"},
        {L"--size 640x480px", L"is no size"},
        {L"--size 640", L"is no size"},
        {L"--size 0x480", L"is no size"},
        {L"--size 640x-1", L"is no size"},
        {L"--region 0,0,640", L"is no region"},
        {L"--region 0,0,640,480,5", L"is no region"},
        {L"--region 0,0,640,0", L"is no region"},
        {L"--region 1.5,0,640,480", L"is no region"},
        {L"--bits 24bit", L"bits are not offered"},
        {L"--bits 16", L"bits are not offered"},
        {L"--seconds -1", L"is no length"},
        {L"--seconds 5s", L"is no length"},
        {L"--duration 1x", L"is no length"},
        {L"--mode desktop", L"unknown mode 'desktop'"},
        {L"--writer disk", L"unknown writer 'disk'"},
        {L"--frames 10", L"unknown option '--frames'"},
        {L"--mode window", L"the window modes need --window"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseRecordCommandLine(Split(c.line));
        // An accepted line has an empty error, in which no reason is found, so it fails here too.
        EXPECT_NE(parsed.error.find(c.reason), std::wstring::npos) << c.line << " gave '" << parsed.error << "'";
    }
}

TEST(RecordCommandLine, TakesWholeValues) {
    // Gives most options together, with a negative left edge, which a region on a screen left of
    // the primary one has.
    const auto parsed = ParseRecordCommandLine(
        Split(L"--mode region --region -20,10,320,200 --size 1280x720 --fps 29.97 --bits 32 --seconds 0 "
              L"--writer own --no-cursor --output clip.avi"));
    // Stops here on an error, so that the options are not compared after a refused line.
    ASSERT_EQ(parsed.error, L"");
    const RecordOptions& o = parsed.options;
    EXPECT_EQ(o.mode, LumarenCaptureRegion);
    EXPECT_TRUE(o.region);
    EXPECT_EQ(o.left, -20);
    EXPECT_EQ(o.top, 10);
    EXPECT_EQ(o.width, 320);
    EXPECT_EQ(o.height, 200);
    EXPECT_EQ(o.outputWidth, 1280);
    EXPECT_EQ(o.outputHeight, 720);
    EXPECT_FLOAT_EQ(o.fps, 29.97f);
    EXPECT_EQ(o.bits, 32);
    EXPECT_EQ(o.seconds, 0.0) << "until Ctrl-C";
    EXPECT_EQ(o.writer, RecordOptions::Writer::Own);
    EXPECT_FALSE(o.cursor);
    EXPECT_EQ(o.output, L"clip.avi");
    // Both spellings fill the same field, seconds.
    EXPECT_EQ(ParseRecordCommandLine(Split(L"--duration 2.5")).options.seconds, 2.5) << "the older name";
    EXPECT_TRUE(ParseRecordCommandLine(Split(L"--fps 60abc --help")).error.size() > 0)
        << "an error before --help is still an error";
    EXPECT_TRUE(ParseRecordCommandLine(Split(L"--help")).help);
}

// The whole text must be the number: a space on either side or a hexadecimal prefix gives no
// value, and so do twenty nines, which exceed 64 bits. Infinity is refused although number parsers
// commonly accept the word.
TEST(RecordCommandLine, WholeNumbers) {
    EXPECT_EQ(lumaren_tools::WholeInteger(L"-12"), -12);
    EXPECT_EQ(lumaren_tools::WholeInteger(L"12 "), std::nullopt);
    EXPECT_EQ(lumaren_tools::WholeInteger(L" 12"), std::nullopt);
    EXPECT_EQ(lumaren_tools::WholeInteger(L"0x10"), std::nullopt);
    EXPECT_EQ(lumaren_tools::WholeInteger(L"99999999999999999999"), std::nullopt);
    EXPECT_EQ(lumaren_tools::WholeNumber(L"23.976"), 23.976);
    EXPECT_EQ(lumaren_tools::WholeNumber(L"inf"), std::nullopt);
    EXPECT_EQ(lumaren_tools::WholeNumber(L""), std::nullopt);
}

}  // namespace
