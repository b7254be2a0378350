/*
 * Converts members of FilterSettings to text and back through one constant table that pairs a
 * value name with a Kind and a member pointer. The functions switch on the Kind and reach the
 * member through the pointer, so no setting has conversion code of its own. DefaultText and
 * SettingText produce text, while ApplyText parses it and writes into the settings it is given.
 * Nothing here takes a lock, so the caller must keep other threads off those settings during a
 * call.
 */
#include "filter/stored_settings.h"

#include <cmath>

#include "filter/setting_text.h"
#include "stream/output_format.h"

namespace lumaren {

namespace {

using Kind = StoredSetting::Kind;
using S = FilterSettings;

// Initializers are positional: after name and Kind come the pointers for text, integer, colour,
// flag and rate, then the default. The pointer has to sit in the slot its Kind reads, otherwise
// the functions below go through a null member pointer. Colours are COLORREFs, laid out
// 0x00BBGGRR, so 0x00FF0000 is pure blue and its default text is the decimal "16711680".
const StoredSetting kStoredSettings[] = {
    {L"WindowToCapture", Kind::Text, &S::WindowToCapture},
    {L"WindowClassToCapture", Kind::Text, &S::WindowClassToCapture},
    {L"CaptureAreaSource", Kind::Integer, nullptr, &S::CaptureAreaSource, nullptr, nullptr, nullptr,
     EntireScreen},
    {L"CaptureRectLeft", Kind::CurrentInteger, nullptr, &S::CaptureRectLeft},
    {L"CaptureRectTop", Kind::CurrentInteger, nullptr, &S::CaptureRectTop},
    {L"CaptureRectWidth", Kind::CurrentInteger, nullptr, &S::CaptureRectWidth},
    {L"CaptureRectHeight", Kind::CurrentInteger, nullptr, &S::CaptureRectHeight},
    {L"CropRectLeft", Kind::CurrentInteger, nullptr, &S::CropRectLeft},
    {L"CropRectTop", Kind::CurrentInteger, nullptr, &S::CropRectTop},
    {L"CropRectWidth", Kind::CurrentInteger, nullptr, &S::CropRectWidth},
    {L"CropRectHeight", Kind::CurrentInteger, nullptr, &S::CropRectHeight},
    {L"", Kind::BoolOnlyOne, nullptr, nullptr, nullptr, &S::CropRectEnabled, nullptr, 0},
    {L"FPS", Kind::FrameRate, nullptr, nullptr, nullptr, nullptr, &S::FPS},
    {L"MatchOutputSizeToSourceSizeKey", Kind::BoolOnlyOne, nullptr, nullptr, nullptr,
     &S::MatchOutputSizeToSourceSizeKey, nullptr, 0},
    {L"CaptureMouseCursor", Kind::BoolOneOrNone, nullptr, nullptr, nullptr, &S::CaptureMouseCursor,
     nullptr, 1},
    {L"AnimateMouseButtons", Kind::BoolOnlyOne, nullptr, nullptr, nullptr, &S::AnimateMouseButtons,
     nullptr, 0},
    {L"AnimateMouseClicks", Kind::BoolOneOrNone, nullptr, nullptr, nullptr, &S::AnimateMouseClicks,
     nullptr, 1},
    {L"ShowMouseHotSpot", Kind::BoolOneOrNone, nullptr, nullptr, nullptr, &S::ShowMouseHotSpot,
     nullptr, 1},
    {L"OutputWidth", Kind::Integer, nullptr, &S::OutputWidth, nullptr, nullptr, nullptr, 640},
    {L"OutputHeight", Kind::Integer, nullptr, &S::OutputHeight, nullptr, nullptr, nullptr, 480},
    {L"MouseCursorLeftClickAnimationColor", Kind::Colour, nullptr, nullptr,
     &S::MouseCursorLeftClickAnimationColor, nullptr, nullptr, 0x00FF0000},
    {L"MouseCursorRightClickAnimationColor", Kind::Colour, nullptr, nullptr,
     &S::MouseCursorRightClickAnimationColor, nullptr, nullptr, 0x0000FF00},
    {L"MouseHotSpotColor", Kind::Colour, nullptr, nullptr, &S::MouseHotSpotColor, nullptr, nullptr,
     0x0000FFFF},
    {L"MouseAnimationDuration", Kind::Integer, nullptr, &S::MouseAnimationDuration, nullptr, nullptr,
     nullptr, 1000},
    {L"MouseSpotRadius", Kind::Integer, nullptr, &S::MouseSpotRadius, nullptr, nullptr, nullptr, 60},
    {L"CaptureTransparentControls", Kind::BoolOnlyOne, nullptr, nullptr, nullptr,
     &S::CaptureTransparentControls, nullptr, 0},
    {L"KeepAspectRatio", Kind::BoolOneOrNone, nullptr, nullptr, nullptr, &S::KeepAspectRatio,
     nullptr, 1},
    {L"ScreenshotSavingMode", Kind::Integer, nullptr, &S::ScreenshotSavingMode, nullptr, nullptr,
     nullptr, ScreenshotsOff},
    {L"ScreenshotImageFormat", Kind::Integer, nullptr, &S::ScreenshotImageFormat, nullptr, nullptr,
     nullptr, ScreenshotFormatPng},
    {L"ScreenshotOutputFolder", Kind::Text, &S::ScreenshotOutputFolder},
    {L"ScreenshotTimerPeriod", Kind::Integer, nullptr, &S::ScreenshotTimerPeriod, nullptr, nullptr,
     nullptr, 5000},
};

}  // namespace

std::span<const StoredSetting> StoredSettings() noexcept { return kStoredSettings; }

std::wstring DefaultText(const StoredSetting& entry, const FilterSettings& settings) {
    switch (entry.kind) {
    case Kind::Text: return std::wstring();
    case Kind::Integer: return FormatInt(entry.defaultValue);
    // Taken from the settings passed in, so this text depends on when it is asked for; the table's
    // defaultValue plays no part.
    case Kind::CurrentInteger: return FormatInt(settings.*entry.integer);
    case Kind::Colour: return FormatInt(entry.defaultValue);
    case Kind::BoolOnlyOne:
    case Kind::BoolOneOrNone: return entry.defaultValue ? L"1" : L"0";
    case Kind::FrameRate: return L"23.976";
    }
    // A Kind added without a case above ends up here and yields empty text.
    return std::wstring();
}

std::wstring SettingText(const StoredSetting& entry, const FilterSettings& settings) {
    switch (entry.kind) {
    case Kind::Text: return settings.*entry.text;
    case Kind::Integer:
    case Kind::CurrentInteger: return FormatInt(settings.*entry.integer);
    // The cast keeps all 32 bits, so a colour with its top bit set comes out negative: 0xFF000000
    // becomes -16777216, which the cast back in ApplyText turns into 0xFF000000 again.
    case Kind::Colour: return FormatInt(static_cast<int32_t>(settings.*entry.colour));
    case Kind::BoolOnlyOne:
    case Kind::BoolOneOrNone: return (settings.*entry.flag) ? L"1" : L"0";
    case Kind::FrameRate: return FormatFps(settings.*entry.rate);
    }
    return std::wstring();
}

void ApplyText(const StoredSetting& entry, const std::wstring& text, FilterSettings& settings) {
    const std::optional<int32_t> number =
        entry.kind == Kind::Text || entry.kind == Kind::FrameRate ? std::nullopt
                                                                  : ParseLeadingInt(text);
    switch (entry.kind) {
    case Kind::Text: settings.*entry.text = text; break;
    case Kind::Integer: settings.*entry.integer = number.value_or(entry.defaultValue); break;
    case Kind::CurrentInteger:
        // Without a number the member keeps what it holds, which is why this Kind needs no default
        // in the table.
        if (number) settings.*entry.integer = *number;
        break;
    case Kind::Colour:
        settings.*entry.colour = static_cast<COLORREF>(number.value_or(entry.defaultValue));
        break;
    // Here and in the next case a number other than 1 is false, so "2" clears either flag. They
    // differ only for text with no number, which clears this one and sets the next.
    case Kind::BoolOnlyOne: settings.*entry.flag = number && *number == 1; break;
    case Kind::BoolOneOrNone: settings.*entry.flag = !number || *number == 1; break;
    case Kind::FrameRate: {
        // A rate that cannot pace the stream reads like no number.
        const std::optional<float> rate = ParseLeadingFloat(text);
        settings.*entry.rate = rate && IsUsableFrameRate(*rate) ? *rate : kDefaultFps;
        break;
    }
    }
}

}  // namespace lumaren
