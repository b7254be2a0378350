/*
 * Turns the arguments of lumaren-record into a RecordOptions, or into an error text or a request
 * for help. ParseRecordCommandLine walks the list once from left to right and stops at the first
 * error; numbers go through the strict WholeInteger, WholeNumber and WholeIntegers, which accept a
 * text only if all of it is used. A repeated option replaces its earlier value. What depends on
 * more than one option is tested after the walk, so the order of the options does not matter
 * there.
 */
#include "tools/record_options.h"

#include <cerrno>
#include <cmath>
#include <cwchar>
#include <cwctype>

namespace lumaren_tools {

namespace {

// wcstol and wcstod skip leading white space without a sign of it in their end pointer, so it has
// to be refused beforehand.
bool StartsWithSpace(const std::wstring& text) { return !text.empty() && std::iswspace(text.front()); }

}  // namespace

// Decimal only, with an optional sign: "-12" gives -12, while "12a", "0x10", " 5" and an empty
// text give nothing.
std::optional<long> WholeInteger(const std::wstring& text) {
    if (text.empty() || StartsWithSpace(text)) return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(text.c_str(), &end, 10);
    // errno is the only way to tell an overflow from a real LONG_MAX or LONG_MIN, which is why it
    // is cleared before the call. The end pointer must reach the end of the text, so trailing
    // characters are refused.
    if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> WholeNumber(const std::wstring& text) {
    if (text.empty() || StartsWithSpace(text)) return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    const double value = std::wcstod(text.c_str(), &end);
    // wcstod also reads words such as "inf" and "nan", which use up the whole text without a range
    // error; isfinite refuses those.
    if (errno == ERANGE || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Expects exactly count values. "640x480" with 'x' and 2 gives 640 and 480; "640" fails for want
// of a separator, and "640x" because its last piece is empty.
std::optional<std::vector<long>> WholeIntegers(const std::wstring& text, wchar_t separator, size_t count) {
    std::vector<long> values;
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        // The last piece takes all the remaining text, so a surplus value fails in WholeInteger:
        // with a count of 2, "1,2,3" leaves "2,3".
        const size_t end = i + 1 < count ? text.find(separator, start) : text.size();
        if (end == std::wstring::npos) return std::nullopt;
        const auto value = WholeInteger(text.substr(start, end - start));
        if (!value) return std::nullopt;
        values.push_back(*value);
        start = end + 1;
    }
    return values;
}

// The defaults in parentheses and the limits are plain text here, so a change to the options or to
// the parser has to be repeated by hand.
std::wstring RecordUsage() {
    return L"usage: lumaren-record [options]\n"
           L"  --mode screen|region|window|windowarea|mouse   what to capture (screen)\n"
           L"  --region LEFT,TOP,WIDTH,HEIGHT                  the fixed region (and the mouse area size)\n"
           L"  --window TEXT                                   part of the title of the window to capture\n"
           L"  --size WIDTHxHEIGHT                             size of the video (640x480)\n"
           L"  --fps RATE                                      frames per second (25)\n"
           L"  --bits 24|32                                    bits per pixel (the filter's first choice)\n"
           L"  --seconds SECONDS                               how long to record (5); 0: until Ctrl-C\n"
           L"                                                  (--duration is the same)\n"
           L"  --output FILE                                   the AVI file (capture.avi)\n"
           L"  --caption TEXT                                  a caption in the corner\n"
           L"  --screenshot FILE                               also save one frame, halfway, as a PNG file\n"
           L"  --no-cursor                                     leave the mouse pointer out\n"
           L"  --writer auto|platform|own|none                 the platform's AVI Mux and File Writer,\n"
           L"                                                  or lumaren-record's own AVI writer (auto:\n"
           L"                                                  the platform's, else our own); none\n"
           L"                                                  counts the frames and writes no file\n"
           L"Ctrl-C stops the recording early; the file is complete either way.\n";
}

// The caller has to look at help and error before using the options: after an error they hold what
// was read up to that point. Help returns at once, skipping the arguments after it and the final
// check of the window modes.
ParsedCommandLine ParseRecordCommandLine(const std::vector<std::wstring>& arguments) {
    ParsedCommandLine parsed;
    RecordOptions& o = parsed.options;
    // Returns a copy of parsed, so a branch can set the error and leave in one statement.
    auto fail = [&](const std::wstring& message) {
        parsed.error = message;
        return parsed;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& name = arguments[i];
        if (name == L"--help" || name == L"-h") {
            parsed.help = true;
            return parsed;
        }
        if (name == L"--no-cursor") {
            o.cursor = false;
            continue;
        }
        // An option with a value needs an entry here and a branch below. Without the entry it is
        // reported as unknown; without the branch its value would be swallowed silently.
        static const wchar_t* const kWithValue[] = {L"--mode",   L"--region", L"--window",  L"--size",
                                                    L"--fps",    L"--bits",   L"--seconds", L"--duration",
                                                    L"--output", L"--writer", L"--screenshot", L"--caption"};
        bool known = false;
        for (const wchar_t* option : kWithValue) known = known || name == option;
        if (!known) return fail(L"unknown option '" + name + L"'");
        if (i + 1 >= arguments.size()) return fail(name + L" needs a value");
        // Moves i onto the value, so the loop goes on behind it. The value is taken as it stands,
        // even if it looks like an option: "--caption --no-cursor" makes "--no-cursor" the
        // caption.
        const std::wstring& v = arguments[++i];

        if (name == L"--mode") {
            if (v == L"screen") o.mode = LumarenCaptureEntireScreen;
            else if (v == L"region") o.mode = LumarenCaptureRegion;
            else if (v == L"window") o.mode = LumarenCaptureWindow;
            else if (v == L"windowarea") o.mode = LumarenCaptureWindowScreenArea;
            else if (v == L"mouse") o.mode = LumarenCaptureAroundMouse;
            else return fail(L"unknown mode '" + v + L"' (screen, region, window, windowarea or mouse)");
        } else if (name == L"--region") {
            const auto r = WholeIntegers(v, L',', 4);
            // Only width and height must be above 0. Left and top may be negative, as on a monitor
            // to the left of the primary one: "-800,0,640,480" is accepted.
            if (!r || (*r)[2] <= 0 || (*r)[3] <= 0)
                return fail(L"'" + v + L"' is no region (LEFT,TOP,WIDTH,HEIGHT, width and height above 0)");
            o.left = (*r)[0];
            o.top = (*r)[1];
            o.width = (*r)[2];
            o.height = (*r)[3];
            // Records that a region was given; the mode is not changed, so "--region" alone does
            // not select region capture.
            o.region = true;
        } else if (name == L"--window") {
            if (v.empty()) return fail(L"--window needs a part of a title");
            o.window = v;
        } else if (name == L"--size") {
            const auto s = WholeIntegers(v, L'x', 2);
            if (!s || (*s)[0] <= 0 || (*s)[1] <= 0) return fail(L"'" + v + L"' is no size (WIDTHxHEIGHT)");
            o.outputWidth = (*s)[0];
            o.outputHeight = (*s)[1];
        } else if (name == L"--fps") {
            const auto fps = WholeNumber(v);
            // The range is tested on the double, before the conversion to float, and both limits
            // are allowed.
            if (!fps || !(*fps >= 0.001 && *fps <= 1000.0))
                return fail(L"'" + v + L"' is no frame rate (a number from 0.001 to 1000)");
            o.fps = static_cast<float>(*fps);
        } else if (name == L"--bits") {
            const auto bits = WholeInteger(v);
            if (!bits || (*bits != 24 && *bits != 32)) return fail(L"'" + v + L"' bits are not offered (24 or 32)");
            o.bits = static_cast<int>(*bits);
        } else if (name == L"--seconds" || name == L"--duration") {
            const auto seconds = WholeNumber(v);
            if (!seconds || !(*seconds >= 0.0 && *seconds <= 24 * 3600.0))
                return fail(L"'" + v + L"' is no length (seconds from 0 to 86400; 0: until Ctrl-C)");
            o.seconds = *seconds;
        } else if (name == L"--output") {
            if (v.empty()) return fail(L"--output needs a file name");
            o.output = v;
        } else if (name == L"--writer") {
            if (v == L"auto") o.writer = RecordOptions::Writer::Auto;
            else if (v == L"platform") o.writer = RecordOptions::Writer::Platform;
            else if (v == L"own") o.writer = RecordOptions::Writer::Own;
            else if (v == L"none") o.writer = RecordOptions::Writer::None;
            else return fail(L"unknown writer '" + v + L"' (auto, platform, own or none)");
        } else if (name == L"--screenshot") {
            o.screenshot = v;
        } else if (name == L"--caption") {
            o.caption = v;
        }
    }
    // Tested after the loop because "--window" may come before or after "--mode".
    if ((o.mode == LumarenCaptureWindow || o.mode == LumarenCaptureWindowScreenArea) && o.window.empty())
        return fail(L"the window modes need --window");
    return parsed;
}

}  // namespace lumaren_tools
