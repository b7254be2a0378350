// lumaren-record's command line, read strictly: a value is taken only when
// all of its text is that value ("60abc" is no frame rate).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "LumarenScreenCapture.h"

namespace lumaren_tools {

struct RecordOptions {
    enum class Writer { Auto, Platform, Own, None };

    LONG mode = LumarenCaptureEntireScreen;
    LONG left = 0, top = 0, width = 640, height = 480;
    bool region = false;
    std::wstring window;
    LONG outputWidth = 640, outputHeight = 480;
    float fps = 25.0f;
    int bits = 0;            // 0: the filter's first choice
    double seconds = 5.0;    // 0: until Ctrl-C
    std::wstring output = L"capture.avi";
    std::wstring caption;
    std::wstring screenshot;
    bool cursor = true;
    Writer writer = Writer::Auto;
};

struct ParsedCommandLine {
    RecordOptions options;
    bool help = false;
    std::wstring error;  // not empty: the command line is wrong, and why
};

ParsedCommandLine ParseRecordCommandLine(const std::vector<std::wstring>& arguments);

std::wstring RecordUsage();

// The whole text as a number of that kind, or nothing.
std::optional<long> WholeInteger(const std::wstring& text);
std::optional<double> WholeNumber(const std::wstring& text);
// "A<separator>B<separator>..." with exactly count whole integers.
std::optional<std::vector<long>> WholeIntegers(const std::wstring& text, wchar_t separator, size_t count);

}  // namespace lumaren_tools
