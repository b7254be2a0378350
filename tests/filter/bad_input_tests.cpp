// Bad input through every method of the four control interfaces, bad values
// stored in the registry, and streaming with whatever they leave behind:
// every call gets its documented result, and nothing crashes or hangs.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "decorations/temp_folder.h"
#include "filter/setting_text.h"
#include "filter/stored_settings.h"
#include "tests/stream/stream_fixture.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/deadline.h"
#include "tests/support/folder_files.h"
#include "tests/support/input.h"
#include "tests/support/module_helpers.h"
#include "tests/support/test_windows.h"

namespace {

using namespace testing_support;

constexpr wchar_t kPointerText[] = L"Pointer provided as parameter to a function is invalid.";
constexpr wchar_t kNoError[] = L"No error.";

constexpr LONG kIntegers[] = {INT_MIN, -1, 0, 1, 2, INT_MAX};
constexpr DWORD kWords[] = {0, 1, 0x00FFFFFF, 0x01000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
constexpr VARIANT_BOOL kFlags[] = {SHRT_MIN, -2, -1, 0, 1, 2, SHRT_MAX};

void CleanRegistry() {
    DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
    DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Lumaren");
}

// No stored switch of an earlier run may change what a new filter starts with.
class CleanRegistryEnvironment : public ::testing::Environment {
    void SetUp() override { CleanRegistry(); }
    void TearDown() override { CleanRegistry(); }
};
const auto* const kCleanRegistry = ::testing::AddGlobalTestEnvironment(new CleanRegistryEnvironment);

std::wstring Text(LONG v) { return std::to_wstring(v); }
std::wstring Text(DWORD v) { return std::to_wstring(v); }
std::wstring Text(VARIANT_BOOL v) { return std::to_wstring(v); }
std::wstring Text(float v) { return L"bits " + std::to_wstring(std::bit_cast<uint32_t>(v)); }
std::wstring Text(BSTR v) { return v ? std::wstring(v, SysStringLen(v)) : std::wstring(L"<null>"); }

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text.substr(0, 60)) narrow.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
    if (text.size() > 60) narrow += "... (" + std::to_string(text.size()) + " characters)";
    return narrow;
}

std::wstring UpToFirstNul(const std::wstring& text) { return text.substr(0, text.find(L'\0')); }

// --- Getters -----------------------------------------------------------------

// One getter; read with a null text passes a null out-pointer.
struct Getter {
    const char* name;
    std::function<HRESULT(LocalFilter&, std::wstring*)> read;
};

template <typename T, typename I>
Getter Reads(const char* name, ComPtr<I> LocalFilter::*of, HRESULT (STDMETHODCALLTYPE I::*method)(T*)) {
    return {name, [=](LocalFilter& f, std::wstring* text) {
                I* target = (f.*of).Get();
                if (!text) return (target->*method)(nullptr);
                T value{};
                const HRESULT hr = (target->*method)(&value);
                *text = Text(value);
                if constexpr (std::is_same_v<T, BSTR>) SysFreeString(value);
                return hr;
            }};
}

#define LUMAREN_AREA_GETTER(Name) Reads(#Name, &LocalFilter::area, &ICaptureAreaProperties::Name)
#define LUMAREN_VIDEO_GETTER(Name) Reads(#Name, &LocalFilter::video, &IVideoProperties::Name)

// Every getter that reads a setting and follows the control-method pattern.
const std::vector<Getter>& SettingGetters() {
    static const std::vector<Getter> getters = {
        LUMAREN_AREA_GETTER(GetCaptureAreaSource),
        LUMAREN_AREA_GETTER(GetCaptureRectLeft),
        LUMAREN_AREA_GETTER(GetCaptureRectTop),
        LUMAREN_AREA_GETTER(GetCaptureRectWidth),
        LUMAREN_AREA_GETTER(GetCaptureRectHeight),
        LUMAREN_AREA_GETTER(GetCropRectLeft),
        LUMAREN_AREA_GETTER(GetCropRectTop),
        LUMAREN_AREA_GETTER(GetCropRectWidth),
        LUMAREN_AREA_GETTER(GetCropRectHeight),
        LUMAREN_AREA_GETTER(GetCropRectEnabled),
        LUMAREN_AREA_GETTER(GetWindowToCapture),
        LUMAREN_AREA_GETTER(GetWindowHandleToCapture),
        LUMAREN_AREA_GETTER(GetWindowClassToCapture),
        LUMAREN_AREA_GETTER(IsWindowToCaptureFound),
        LUMAREN_AREA_GETTER(GetFrameWindowMode),
        LUMAREN_AREA_GETTER(GetFrameWindowBorderWidth),
        LUMAREN_AREA_GETTER(GetFrameWindowColor),
        LUMAREN_VIDEO_GETTER(GetFPS),
        LUMAREN_VIDEO_GETTER(GetMatchOutputSizeToSourceSize),
        LUMAREN_VIDEO_GETTER(GetOutputWidth),
        LUMAREN_VIDEO_GETTER(GetOutputHeight),
        LUMAREN_VIDEO_GETTER(GetCaptureMouseCursor),
        LUMAREN_VIDEO_GETTER(GetAnimateMouseButtons),
        LUMAREN_VIDEO_GETTER(GetAnimateMouseClicks),
        LUMAREN_VIDEO_GETTER(GetMouseCursorLeftClickAnimationColor),
        LUMAREN_VIDEO_GETTER(GetMouseCursorRightClickAnimationColor),
        LUMAREN_VIDEO_GETTER(GetMouseAnimationDuration),
        LUMAREN_VIDEO_GETTER(GetMouseSpotRadius),
        LUMAREN_VIDEO_GETTER(GetShowMouseHotSpot),
        LUMAREN_VIDEO_GETTER(GetMouseHotSpotColor),
        LUMAREN_VIDEO_GETTER(GetKeepAspectRatio),
        LUMAREN_VIDEO_GETTER(GetCaptionText),
        LUMAREN_VIDEO_GETTER(GetCaptureTransparentControls),
        LUMAREN_VIDEO_GETTER(GetScreenshotSavingMode),
        LUMAREN_VIDEO_GETTER(GetScreenshotImageFormat),
        LUMAREN_VIDEO_GETTER(GetScreenshotOutputFolder),
        LUMAREN_VIDEO_GETTER(GetScreenshotTimerPeriod),
        Reads("GetVersion", &LocalFilter::version, &IVersionProperties::GetVersion),
    };
    return getters;
}

std::wstring ValueOf(const Getter& getter, LocalFilter& f) {
    std::wstring value;
    EXPECT_EQ(getter.read(f, &value), S_OK) << getter.name;
    return value;
}

const Getter& GetterNamed(const char* name) {
    for (const Getter& getter : SettingGetters())
        if (std::string(getter.name) == name) return getter;
    throw std::logic_error(std::string("no getter ") + name);
}

// Everything a host can observe of the filter's settings, as one text; the
// getters reset the error text, so read that first.
std::wstring State(LocalFilter& f) {
    std::wstring state;
    for (const Getter& getter : SettingGetters())
        state +=
            std::wstring(getter.name, getter.name + strlen(getter.name)) + L"=" + ValueOf(getter, f) + L"\n";
    LONG overlays = -1;
    EXPECT_EQ(f.video->GetOverlayCount(&overlays), S_OK);
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    const lumaren::RegistryLocation location = f.object->LocationForTesting();
    state += L"overlays=" + Text(overlays) + L"\nmask colour=" + Text(s.MaskColor) + L"\npreview=" +
             std::to_wstring(reinterpret_cast<uintptr_t>(s.PreviewDC)) + L" " + Text(s.PreviewRect.left) +
             L"," + Text(s.PreviewRect.top) + L"," + Text(s.PreviewRect.right) + L"," +
             Text(s.PreviewRect.bottom) + L" every " + Text(static_cast<LONG>(s.PreviewInterval)) +
             L"\nregistry=" + std::to_wstring(reinterpret_cast<uintptr_t>(location.root)) + L" " +
             location.keyPath + L"\n";
    return state;
}

// The lines of two states that differ, shortened; empty when none does.
std::string Changes(const std::wstring& before, const std::wstring& after) {
    std::string changes;
    size_t a = 0;
    size_t b = 0;
    while (a < before.size() || b < after.size()) {
        const size_t aEnd = std::min(before.find(L'\n', a), before.size());
        const size_t bEnd = std::min(after.find(L'\n', b), after.size());
        const std::wstring was = before.substr(a, aEnd - a);
        const std::wstring is = after.substr(b, bEnd - b);
        if (was != is) changes += Narrow(was) + " -> " + Narrow(is) + "\n";
        a = aEnd + 1;
        b = bEnd + 1;
    }
    return changes;
}

class BadInput : public ::testing::Test {
protected:
    void TearDown() override { CleanRegistry(); }
    LocalFilter f;
};

TEST_F(BadInput, EveryGetterRefusesANullOutPointerAndChangesNothing) {
    std::vector<Getter> getters = SettingGetters();
    const auto add = [&](const char* name, std::function<HRESULT(LocalFilter&)> call) {
        getters.push_back({name, [call](LocalFilter& f, std::wstring*) { return call(f); }});
    };
    add("GetSourceSize(width, null)", [](LocalFilter& f) {
        LONG width = 0;
        return f.video->GetSourceSize(&width, nullptr);
    });
    add("GetSourceSize(null, height)", [](LocalFilter& f) {
        LONG height = 0;
        return f.video->GetSourceSize(nullptr, &height);
    });
    add("GetSourceSize(null, null)", [](LocalFilter& f) { return f.video->GetSourceSize(nullptr, nullptr); });
    add("GetLastErrorText", [](LocalFilter& f) { return f.version->GetLastErrorText(nullptr); });
    add("QueryInterface of the filter",
        [](LocalFilter& f) { return f.filter->QueryInterface(IID_IVideoProperties, nullptr); });
    add("QueryInterface of ICaptureAreaProperties",
        [](LocalFilter& f) { return f.area->QueryInterface(IID_IUnknown, nullptr); });
    add("QueryInterface of IStorageProperties",
        [](LocalFilter& f) { return f.storage->QueryInterface(IID_IBaseFilter, nullptr); });

    const std::wstring before = State(f);
    for (const Getter& getter : getters) {
        ASSERT_EQ(f.video->SetOutputWidth(0), E_INVALIDARG) << "another failure's text first";
        EXPECT_EQ(getter.read(f, nullptr), E_POINTER) << getter.name;
        EXPECT_EQ(f.LastError(), kPointerText) << getter.name;
    }
    EXPECT_EQ(Changes(before, State(f)), "");

    ASSERT_EQ(f.video->SetOutputWidth(0), E_INVALIDARG);
    EXPECT_EQ(f.video->GetOverlayCount(nullptr), E_POINTER);
    EXPECT_EQ(f.LastError(), L"Output width '0' is invalid.") << "overlay methods leave the text alone";
}

// --- Integer, colour, handle and flag setters ----------------------------------

template <typename T>
struct Accessor {
    const char* name;
    std::function<HRESULT(LocalFilter&, T)> set;
    std::function<T(LocalFilter&)> get;
};

template <typename T, typename I>
Accessor<T> Access(const char* name, ComPtr<I> LocalFilter::*of, HRESULT (STDMETHODCALLTYPE I::*set)(T),
                   HRESULT (STDMETHODCALLTYPE I::*get)(T*)) {
    return {name, [=](LocalFilter& f, T value) { return ((f.*of).Get()->*set)(value); },
            [=](LocalFilter& f) {
                T value{};
                EXPECT_EQ(((f.*of).Get()->*get)(&value), S_OK) << name;
                return value;
            }};
}

#define LUMAREN_AREA(Name) \
    Access(#Name, &LocalFilter::area, &ICaptureAreaProperties::Set##Name, &ICaptureAreaProperties::Get##Name)
#define LUMAREN_VIDEO(Name) \
    Access(#Name, &LocalFilter::video, &IVideoProperties::Set##Name, &IVideoProperties::Get##Name)

struct IntegerSetting {
    Accessor<LONG> access;
    // Checked setters: the start of the message and the values of kIntegers refused.
    const wchar_t* what = nullptr;
    std::set<LONG> refused = {};
};

TEST_F(BadInput, IntegerSettersAtTheExtremes) {
    const IntegerSetting settings[] = {
        {LUMAREN_AREA(CaptureAreaSource)},
        {LUMAREN_AREA(CaptureRectLeft)},
        {LUMAREN_AREA(CaptureRectTop)},
        {LUMAREN_AREA(CaptureRectWidth)},
        {LUMAREN_AREA(CaptureRectHeight)},
        {LUMAREN_AREA(CropRectLeft)},
        {LUMAREN_AREA(CropRectTop)},
        {LUMAREN_AREA(CropRectWidth)},
        {LUMAREN_AREA(CropRectHeight)},
        {LUMAREN_AREA(FrameWindowMode)},
        {LUMAREN_AREA(FrameWindowBorderWidth)},
        {LUMAREN_VIDEO(ScreenshotSavingMode)},
        {LUMAREN_VIDEO(ScreenshotImageFormat)},
        {LUMAREN_VIDEO(ScreenshotTimerPeriod)},
        // INT_MAX pixels by the current 480 rows (and 2 by INT_MAX) exceed a 32-bit image.
        {LUMAREN_VIDEO(OutputWidth), L"Output width", {INT_MIN, -1, 0, INT_MAX}},
        {LUMAREN_VIDEO(OutputHeight), L"Output height", {INT_MIN, -1, 0, INT_MAX}},
        {LUMAREN_VIDEO(MouseAnimationDuration), L"Mouse animation duration", {INT_MIN, -1, 0}},
        {LUMAREN_VIDEO(MouseSpotRadius), L"Mouse spot radius", {INT_MIN, -1, 0, 1}},
    };
    for (const IntegerSetting& setting : settings) {
        for (const LONG value : kIntegers) {
            SCOPED_TRACE(std::string(setting.access.name) + " " + std::to_string(value));
            const LONG before = setting.access.get(f);
            const std::wstring state = State(f);
            const HRESULT hr = setting.access.set(f, value);
            if (setting.refused.count(value)) {
                EXPECT_EQ(hr, E_INVALIDARG);
                EXPECT_EQ(f.LastError(), std::wstring(setting.what) + L" '" + Text(value) + L"' is invalid.");
                EXPECT_EQ(setting.access.get(f), before);
                EXPECT_EQ(Changes(state, State(f)), "") << "a refused value changes nothing";
            } else {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(f.LastError(), kNoError);
                EXPECT_EQ(setting.access.get(f), value) << "stored as given";
            }
        }
    }
    // In every mode but the entire screen the source is the region's size
    // here: unknown modes capture the region, the window modes find no
    // window, and the area around the pointer has the region's size.
    LONG width = 0;
    LONG height = 0;
    for (const LONG source : kIntegers) {
        ASSERT_EQ(f.area->SetCaptureAreaSource(source), S_OK);
        ASSERT_EQ(f.video->GetSourceSize(&width, &height), S_OK);
        EXPECT_EQ(width, INT_MAX) << source;
        EXPECT_EQ(height, INT_MAX) << source;
    }
    EXPECT_EQ(f.Pin().Applied().outputWidth, 2) << "the last accepted size reached the pin";
}

TEST_F(BadInput, ColourAndHandleSettersStoreEveryWord) {
    const Accessor<DWORD> settings[] = {
        LUMAREN_AREA(FrameWindowColor),
        LUMAREN_VIDEO(MouseCursorLeftClickAnimationColor),
        LUMAREN_VIDEO(MouseCursorRightClickAnimationColor),
        LUMAREN_VIDEO(MouseHotSpotColor),
        {"MaskColor", [](LocalFilter& f, DWORD value) { return f.area->SetMaskColor(value); },
         [](LocalFilter& f) { return static_cast<DWORD>(f.object->SettingsForTesting().MaskColor); }},
        LUMAREN_AREA(WindowHandleToCapture),
    };
    for (const Accessor<DWORD>& setting : settings) {
        for (const DWORD value : kWords) {
            SCOPED_TRACE(std::string(setting.name) + " " + std::to_string(value));
            EXPECT_EQ(setting.set(f, value), S_OK);
            EXPECT_EQ(f.LastError(), kNoError);
            EXPECT_EQ(setting.get(f), value);
        }
    }
    // None of the words is a window, so none is found, and the window modes
    // capture the region instead.
    ASSERT_EQ(f.area->SetCaptureAreaSource(lumaren::Window), S_OK);
    for (const DWORD value : kWords) {
        ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(value)))) << value;
        ASSERT_EQ(f.area->SetWindowHandleToCapture(value), S_OK);
        VARIANT_BOOL found = VARIANT_TRUE;
        ASSERT_EQ(f.area->IsWindowToCaptureFound(&found), S_OK);
        EXPECT_EQ(found, VARIANT_FALSE) << value;
        EXPECT_EQ(f.Pin().CapturedForTesting().handle, nullptr) << value;
    }
}

TEST_F(BadInput, FlagSettersTakeOnlyMinusOneAndOneAsTrue) {
    const Accessor<VARIANT_BOOL> flags[] = {
        LUMAREN_VIDEO(MatchOutputSizeToSourceSize),
        LUMAREN_VIDEO(CaptureMouseCursor),
        LUMAREN_VIDEO(AnimateMouseButtons),
        LUMAREN_VIDEO(AnimateMouseClicks),
        LUMAREN_VIDEO(ShowMouseHotSpot),
        LUMAREN_VIDEO(KeepAspectRatio),
        LUMAREN_VIDEO(CaptureTransparentControls),
    };
    for (const Accessor<VARIANT_BOOL>& flag : flags) {
        for (const VARIANT_BOOL value : kFlags) {
            EXPECT_EQ(flag.set(f, value), S_OK) << flag.name << " " << value;
            EXPECT_EQ(flag.get(f), value == -1 || value == 1 ? VARIANT_TRUE : VARIANT_FALSE)
                << flag.name << " " << value;
        }
    }
    const Accessor<VARIANT_BOOL> crop = LUMAREN_AREA(CropRectEnabled);
    for (const VARIANT_BOOL value : kFlags) {
        EXPECT_EQ(crop.set(f, value), S_OK) << value;
        EXPECT_EQ(crop.get(f), value != 0 ? 1 : 0) << "any value but 0 crops, read as 1: " << value;
    }
}

TEST_F(BadInput, FrameRatesThatCannotPaceAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        float fps;
        const wchar_t* shown;  // as the message shows it
    } refused[] = {
        {"NaN", nan, L"nan"},
        {"negative NaN", -nan, L"nan"},
        {"signalling NaN", std::numeric_limits<float>::signaling_NaN(), L"nan"},
        {"+infinity", infinity, L"inf"},
        {"-infinity", -infinity, L"-inf"},
        {"0", 0.0f, L"0"},
        {"-0", -0.0f, L"-0"},
        {"-1", -1.0f, L"-1"},
        {"lowest", -FLT_MAX, L"-3.40282e+38"},
        {"smallest denormal", std::numeric_limits<float>::denorm_min(), L"1.4013e-45"},
        {"largest denormal", std::nextafter(FLT_MIN, 0.0f), L"1.17549e-38"},
        {"smallest normal", FLT_MIN, L"1.17549e-38"},
        {"below one frame in 1000 s", 0.000999f, L"0.000999"},
        {"a period below 100 ns", 1.0e8f, L"1e+08"},
        {"above the highest rate", 120.5f, L"120.5"},
        {"a period of 100 ns", 1.0e7f, L"1e+07"},
        {"largest", FLT_MAX, L"3.40282e+38"},
    };
    ASSERT_EQ(f.video->SetFPS(30.0f), S_OK);
    const REFERENCE_TIME period = f.Pin().Applied().frameDuration;
    ASSERT_EQ(period, 333333);
    for (const auto& c : refused) {
        const std::wstring state = State(f);
        EXPECT_EQ(f.video->SetFPS(c.fps), E_INVALIDARG) << c.name;
        EXPECT_EQ(f.LastError(), std::wstring(L"Frame rate '") + c.shown + L"' is invalid.") << c.name;
        EXPECT_EQ(Changes(state, State(f)), "") << c.name;
        EXPECT_EQ(f.Pin().Applied().frameDuration, period) << c.name;
    }
    const struct {
        float fps;
        REFERENCE_TIME period;
    } accepted[] = {{0.001f, 10000000000LL}, {29.97f, 333678}, {120.0f, 83333}};
    for (const auto& c : accepted) {
        EXPECT_EQ(f.video->SetFPS(c.fps), S_OK) << c.fps;
        float fps = 0;
        ASSERT_EQ(f.video->GetFPS(&fps), S_OK);
        EXPECT_EQ(fps, c.fps);
        EXPECT_EQ(f.Pin().Applied().frameDuration, c.period) << c.fps;
    }
}

// --- Strings -------------------------------------------------------------------

std::wstring Repeated(const std::wstring& piece, size_t length) {
    std::wstring text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

// Strings as hosts may pass them; no text stands for a null BSTR.
struct BadString {
    const char* name;
    std::optional<std::wstring> text;
};

Bstr BstrOf(const std::optional<std::wstring>& text) {
    return text ? Bstr(*text) : Bstr(static_cast<const wchar_t*>(nullptr));
}

std::vector<BadString> BadStrings() {
    std::wstring longText = Repeated(L"Lumaren ", 100000);
    std::wstring cutText = longText;
    cutText[50000] = L'\0';
    return {
        {"null", std::nullopt},
        {"empty", L""},
        {"embedded NUL", std::wstring(L"ab\0cd", 5)},
        {"leading NUL", std::wstring(L"\0hidden", 7)},
        {"broken surrogates", L"\xD800x\xDFFF\xFFFF"},
        {"backslashes", L"\\\\\\"},
        {"100,000 characters of placeholders", Repeated(L"{RUNNINGMSEC}{CURRENTYEAR}%s%n", 100000)},
        {"100,000 characters", longText},
        {"100,000 characters, NUL in the middle", cutText},
    };
}

struct StringSetting {
    const char* name;
    std::function<HRESULT(LocalFilter&, BSTR)> set;
    std::function<std::wstring(LocalFilter&)> get;  // none: no way to read it back
    bool nullIsPointerError = false;
    // A registry path refuses a text that names the root key: empty, or
    // nothing but backslashes.
    bool rootRefused = false;
    bool endsWithBackslash = false;
};

std::function<std::wstring(LocalFilter&)> ReadBy(const char* getter) {
    return [getter](LocalFilter& f) { return ValueOf(GetterNamed(getter), f); };
}

TEST_F(BadInput, StringSettersTakeTheTextUpToItsFirstNul) {
    const StringSetting settings[] = {
        {"WindowToCapture", [](LocalFilter& f, BSTR s) { return f.area->SetWindowToCapture(s); },
         ReadBy("GetWindowToCapture")},
        {"WindowClassToCapture", [](LocalFilter& f, BSTR s) { return f.area->SetWindowClassToCapture(s); },
         ReadBy("GetWindowClassToCapture")},
        {"CaptionText", [](LocalFilter& f, BSTR s) { return f.video->SetCaptionText(s); },
         ReadBy("GetCaptionText")},
        {"ScreenshotOutputFolder",
         [](LocalFilter& f, BSTR s) { return f.video->SetScreenshotOutputFolder(s); },
         ReadBy("GetScreenshotOutputFolder")},
        {"RegistryKeyPath", [](LocalFilter& f, BSTR s) { return f.storage->SetRegistryKeyPath(s); },
         [](LocalFilter& f) { return f.object->LocationForTesting().keyPath; }, true, true, true},
        {"TakeScreenshot", [](LocalFilter& f, BSTR s) { return f.video->TakeScreenshot(s); }, nullptr},
    };
    for (const StringSetting& setting : settings) {
        for (const BadString& input : BadStrings()) {
            SCOPED_TRACE(std::string(setting.name) + ", " + input.name);
            const Bstr value = BstrOf(input.text);
            const std::wstring text = input.text ? UpToFirstNul(*input.text) : std::wstring();
            const std::wstring state = State(f);
            const HRESULT hr = setting.set(f, value.get());
            if (!input.text && setting.nullIsPointerError) {
                EXPECT_EQ(hr, E_POINTER);
                EXPECT_EQ(f.LastError(), kPointerText);
                EXPECT_EQ(Changes(state, State(f)), "");
            } else if (setting.rootRefused && text.find_first_not_of(L'\\') == std::wstring::npos) {
                EXPECT_EQ(hr, E_INVALIDARG);
                EXPECT_EQ(f.LastError(), L"Registry key path '" + text + L"' is invalid.");
                EXPECT_EQ(Changes(state, State(f)), "");
            } else {
                EXPECT_EQ(hr, S_OK);
                EXPECT_EQ(f.LastError(), kNoError);
                const bool append = setting.endsWithBackslash && (text.empty() || text.back() != L'\\');
                if (setting.get) {
                    const std::wstring expected = append ? text + L"\\" : text;
                    const std::wstring stored = setting.get(f);
                    EXPECT_EQ(stored.size(), expected.size());
                    EXPECT_TRUE(stored == expected) << Narrow(stored);
                }
            }
        }
    }
}

// --- Overlays --------------------------------------------------------------------

LONG OverlayCount(LocalFilter& f) {
    LONG count = -1;
    EXPECT_EQ(f.video->GetOverlayCount(&count), S_OK);
    return count;
}

TEST_F(BadInput, OverlayMethodsWithBadStringsAndExtremes) {
    const Bstr font(L"Arial");
    const Bstr text(L"Text");
    ASSERT_EQ(f.video->SetMouseSpotRadius(1), E_INVALIDARG);
    const std::wstring error = f.LastError();
    // Every text and family name gives an overlay: an unknown family falls back.
    for (const BadString& input : BadStrings()) {
        SCOPED_TRACE(input.name);
        const Bstr bad = BstrOf(input.text);
        const LONG before = OverlayCount(f);
        EXPECT_EQ(f.video->AddTextOverlay(0, 0, bad.get(), font.get(), 16, 0, 0, 0, RGB(255, 0, 0)), S_OK);
        EXPECT_EQ(f.video->AddTextOverlayARGB(0, 0, text.get(), bad.get(), 16, -1, 1, 2, 1, 2, 3, 4), S_OK);
        EXPECT_EQ(f.video->AddTextOverlayWithBackground(0, 0, bad.get(), bad.get(), 16, 1, 1, 1, 0xFFFFFFFF,
                                                        0xFFFFFFFF),
                  S_OK);
        EXPECT_EQ(f.video->AddTextOverlayWithBackgroundARGB(0, 0, bad.get(), bad.get(), 16, 0, 0, 0, 255, 255,
                                                            255, 0, 255, 255, 255, 0),
                  S_OK);
        EXPECT_EQ(f.video->AddImageOverlay(0, 0, bad.get()), E_FAIL) << "no image file";
        EXPECT_EQ(OverlayCount(f), before + 4);
        EXPECT_EQ(f.video->SetOverlayText(before, bad.get()), S_OK);
        EXPECT_EQ(f.video->SetOverlayText(before + 4, bad.get()), E_FAIL) << "one past the end";
    }
    // Positions are free; sizes below 1 make no font.
    for (const LONG value : kIntegers) {
        const LONG before = OverlayCount(f);
        EXPECT_EQ(f.video->AddTextOverlay(value, value, text.get(), font.get(), 16, 0, 0, 0, 0), S_OK)
            << value;
        const HRESULT sized = f.video->AddTextOverlay(0, 0, text.get(), font.get(), value, 0, 0, 0, 0);
        // GDI+ decides on a size of 0 (Wine's makes a font that draws nothing).
        if (value != 0) {
            EXPECT_EQ(sized, value > 0 ? S_OK : E_FAIL) << "font size " << value;
        }
        EXPECT_TRUE(sized == S_OK || sized == E_FAIL) << "font size " << value;
        EXPECT_EQ(OverlayCount(f), before + (sized == S_OK ? 2 : 1)) << value;
        EXPECT_EQ(f.video->SetOverlayPosition(0, value, value), S_OK) << value;
    }
    // Every index outside 0 .. count-1 is refused, and removing one changes nothing.
    const LONG count = OverlayCount(f);
    for (const LONG index : {LONG{INT_MIN}, -1L, count, count + 1, LONG{INT_MAX}}) {
        EXPECT_EQ(f.video->RemoveOverlay(index), S_OK) << index;
        EXPECT_EQ(f.video->SetOverlayText(index, text.get()), E_FAIL) << index;
        EXPECT_EQ(f.video->SetOverlayPosition(index, 0, 0), E_FAIL) << index;
        EXPECT_EQ(f.video->SetOverlayVisible(index, VARIANT_TRUE), E_FAIL) << index;
    }
    EXPECT_EQ(OverlayCount(f), count);
    for (const VARIANT_BOOL visible : kFlags)
        EXPECT_EQ(f.video->SetOverlayVisible(0, visible), S_OK) << visible;
    EXPECT_EQ(f.LastError(), error) << "overlay methods neither set nor reset the error text";
    EXPECT_EQ(f.video->ClearOverlays(), S_OK);
    EXPECT_EQ(OverlayCount(f), 0);
}

// --- Preview ----------------------------------------------------------------------

TEST_F(BadInput, PreviewRectanglesAndIntervals) {
    HDC screen = GetDC(nullptr);
    HDC deleted = CreateCompatibleDC(nullptr);
    DeleteDC(deleted);
    const HDC neverADc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x00FFFFFF));
    const LONG lo = INT_MIN;
    const LONG hi = INT_MAX;
    const struct {
        const char* name;
        HDC dc;
        LONG left, top, width, height, interval;
        HRESULT result;
        RECT stored;  // left, top, right, bottom: the sums saturated to 32 bits
    } cases[] = {
        {"no context, every integer lowest", nullptr, lo, lo, lo, lo, lo, S_OK, {lo, lo, lo, lo}},
        {"no context, every integer highest", nullptr, hi, hi, hi, hi, hi, S_OK, {hi, hi, hi, hi}},
        {"interval lowest", screen, 0, 0, 320, 240, lo, E_INVALIDARG, {}},
        {"interval -1", screen, 0, 0, 320, 240, -1, E_INVALIDARG, {}},
        {"interval 0", screen, 0, 0, 320, 240, 0, E_INVALIDARG, {}},
        {"interval highest", screen, 0, 0, 320, 240, hi, S_OK, {0, 0, 320, 240}},
        {"left and width highest", screen, hi, 0, hi, 240, 1, S_OK, {hi, 0, hi, 240}},
        {"left lowest, width highest", screen, lo, 0, hi, 240, 1, S_OK, {lo, 0, -1, 240}},
        {"left highest, width lowest", screen, hi, 0, lo, 240, 1, S_OK, {hi, 0, -1, 240}},
        {"top and height lowest", screen, 0, lo, 320, lo, 1, S_OK, {0, lo, 320, lo}},
        {"everything highest", screen, hi, hi, hi, hi, hi, S_OK, {hi, hi, hi, hi}},
        {"a deleted context", deleted, 0, 0, 320, 240, 1, S_OK, {0, 0, 320, 240}},
        {"never a context", neverADc, 0, 0, 320, 240, 1, S_OK, {0, 0, 320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring state = State(f);
        EXPECT_EQ(f.video->SetPreview(c.dc, c.left, c.top, c.width, c.height, c.interval), c.result);
        const lumaren::FilterSettings s = f.object->SettingsForTesting();
        if (c.result == E_INVALIDARG) {
            EXPECT_EQ(f.LastError(), L"Preview interval '" + Text(c.interval) + L"' is invalid.");
            EXPECT_EQ(Changes(state, State(f)), "");
            continue;
        }
        EXPECT_EQ(f.LastError(), kNoError);
        EXPECT_EQ(s.PreviewDC, c.dc);
        EXPECT_EQ(s.PreviewInterval, c.interval);
        EXPECT_EQ(s.PreviewRect.left, c.stored.left);
        EXPECT_EQ(s.PreviewRect.top, c.stored.top);
        EXPECT_EQ(s.PreviewRect.right, c.stored.right);
        EXPECT_EQ(s.PreviewRect.bottom, c.stored.bottom);
        EXPECT_EQ(f.Pin().Applied().geometry.PreviewDC, c.dc);
    }
    f.video->SetPreview(nullptr, 0, 0, 0, 0, 0);
    ReleaseDC(nullptr, screen);
}

// --- Registry location ------------------------------------------------------------

TEST_F(BadInput, RegistryRootKeysThatAreNeitherPredefinedNorAnOpenKeyAreRefused) {
    const struct {
        LONG value;
        HRESULT result;
    } cases[] = {
        {INT_MIN, S_OK},  // 0x80000000, HKEY_CLASSES_ROOT
        {-1, E_INVALIDARG},
        {0, E_INVALIDARG},
        {1, E_INVALIDARG},
        {INT_MAX, E_INVALIDARG},
        {static_cast<LONG>(0x80000007), S_OK},  // HKEY_CURRENT_USER_LOCAL_SETTINGS
        {static_cast<LONG>(0x80000008), E_INVALIDARG},
        {static_cast<LONG>(0x80000002), S_OK},
    };
    for (const auto& c : cases) {
        const HKEY before = f.object->LocationForTesting().root;
        EXPECT_EQ(f.storage->SetRegistryRootKey(c.value), c.result) << c.value;
        if (c.result == S_OK) {
            EXPECT_EQ(f.LastError(), kNoError);
            EXPECT_EQ(f.object->LocationForTesting().root, reinterpret_cast<HKEY>(static_cast<intptr_t>(c.value)));
        } else {
            EXPECT_EQ(f.LastError(), L"Registry root key '" + Text(c.value) + L"' is invalid.");
            EXPECT_EQ(f.object->LocationForTesting().root, before) << c.value;
        }
    }
    EXPECT_EQ(f.storage->ResetRegistryLocation(), S_OK);
    EXPECT_EQ(f.object->LocationForTesting().root, HKEY_CURRENT_USER);
}

TEST_F(BadInput, NothingIsStoredInTheRootKeyItself) {
    for (const wchar_t* path : {L"\\", L"\\\\\\"}) {
        const Bstr bad(path);
        EXPECT_EQ(f.storage->SetRegistryKeyPath(bad.get()), E_INVALIDARG) << Narrow(path);
        EXPECT_EQ(f.object->LocationForTesting().keyPath, L"Software\\Lumaren\\Screen Capturing Filter\\");
        ASSERT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
        EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, L"", L"FPS").has_value()) << "a value in the root key";
        for (const lumaren::StoredSetting& entry : lumaren::StoredSettings())
            if (entry.name[0]) RegDeleteKeyValueW(HKEY_CURRENT_USER, nullptr, entry.name);
    }
}

// A location no value can be stored at: saving skips every value, and
// loading reads every value as missing.
TEST_F(BadInput, SavingAndLoadingWhereNothingCanBeStored) {
    const struct {
        const char* name;
        std::wstring path;
        LONG root;
    } places[] = {
        {"a key name beyond the registry's limit", Repeated(L"k", 100000), static_cast<LONG>(0x80000001)},
        {"a path under the performance data root", L"Software\\Lumaren\\Bad Input",
         static_cast<LONG>(0x80000004)},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const Bstr path(place.path);
        ASSERT_EQ(f.storage->SetRegistryKeyPath(path.get()), S_OK);
        ASSERT_EQ(f.storage->SetRegistryRootKey(place.root), S_OK);
        ASSERT_EQ(f.video->SetOutputWidth(321), S_OK);
        ASSERT_EQ(f.area->SetCaptureRectLeft(17), S_OK);
        {
            Deadline deadline(std::string("saving and loading at ") + place.name, 20000);
            EXPECT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
            EXPECT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
        }
        const lumaren::FilterSettings s = f.object->SettingsForTesting();
        EXPECT_EQ(s.OutputWidth, 640) << "read as missing: the default";
        EXPECT_EQ(s.CaptureRectLeft, 17) << "a missing rectangle keeps the current one";
    }
}

// --- Stored garbage ------------------------------------------------------------------

void SetRegion(LocalFilter& f, LONG left, LONG top, LONG width, LONG height) {
    f.area->SetCaptureAreaSource(lumaren::Region);
    f.area->SetCaptureRectLeft(left);
    f.area->SetCaptureRectTop(top);
    f.area->SetCaptureRectWidth(width);
    f.area->SetCaptureRectHeight(height);
}

void SetCrop(LocalFilter& f, LONG left, LONG top, LONG width, LONG height) {
    f.area->SetCropRectEnabled(VARIANT_TRUE);
    f.area->SetCropRectLeft(left);
    f.area->SetCropRectTop(top);
    f.area->SetCropRectWidth(width);
    f.area->SetCropRectHeight(height);
}

void SetFrameWindow(LocalFilter& f, LONG mode, LONG border) {
    f.area->SetFrameWindowMode(mode);
    f.area->SetFrameWindowBorderWidth(border);
}

std::vector<BYTE> BytesOf(const std::wstring& text, bool terminated = true) {
    const auto* begin = reinterpret_cast<const BYTE*>(text.data());
    std::vector<BYTE> bytes(begin, begin + text.size() * sizeof(wchar_t));
    if (terminated) bytes.insert(bytes.end(), sizeof(wchar_t), 0);
    return bytes;
}

template <typename T>
std::vector<BYTE> BytesOfValue(T value) {
    const auto* begin = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(begin, begin + sizeof(value));
}

// A stored value that makes no number: readsAs is the text its bytes make.
struct Garbage {
    const char* name;
    DWORD type;
    std::vector<BYTE> bytes;
    std::wstring readsAs;
};

std::vector<Garbage> StoredGarbage() {
    std::vector<BYTE> oddCount = BytesOf(L"zz", false);
    oddCount.push_back('q');
    const std::wstring huge = Repeated(L"Z", 100000);
    return {
        {"text that is no number", REG_SZ, BytesOf(L"not a number"), L"not a number"},
        {"empty text", REG_SZ, BytesOf(L""), L""},
        {"no bytes at all", REG_SZ, {}, L""},
        {"white space only", REG_SZ, BytesOf(L" \t "), L" \t "},
        {"two signs", REG_SZ, BytesOf(L"+-5"), L"+-5"},
        {"infinity", REG_SZ, BytesOf(L"inf"), L"inf"},
        {"not a number of floating point", REG_SZ, BytesOf(L"nan"), L"nan"},
        {"text without its terminator", REG_SZ, BytesOf(L"no end", false), L"no end"},
        {"an odd number of bytes", REG_SZ, oddCount, L"zz"},
        {"a lone surrogate", REG_SZ, BytesOf(L"\xD800"), L"\xD800"},
        {"100,000 characters", REG_SZ, BytesOf(huge), huge},
        // A DWORD is garbage only as long as it does not have four bytes
        // (four are read as their number: StoredDwordTest).
        {"a DWORD of two bytes that spell B", REG_DWORD, {0x42, 0x00}, L"B"},
        {"a QWORD of all ones", REG_QWORD, BytesOfValue<ULONGLONG>(~0ULL), L"\xFFFF\xFFFF\xFFFF\xFFFF"},
        {"one binary byte", REG_BINARY, {0xFF}, L""},
        {"binary starting with NUL", REG_BINARY, {0, 0, 'x', 0}, L""},
        {"several strings", REG_MULTI_SZ, BytesOf(std::wstring(L"abc\0def\0", 8)), L"abc"},
        {"an unexpanded variable", REG_EXPAND_SZ, BytesOf(L"%SystemRoot%"), L"%SystemRoot%"},
        {"no type", REG_NONE, BytesOf(L"none"), L"none"},
        {"a type of no meaning", 0x7FFF, BytesOf(L"odd type"), L"odd type"},
    };
}

// One stored value, the getter that shows it, and its fallback for a text
// that makes no number (none: the text itself).
struct StoredValue {
    const wchar_t* name;  // empty: the key's unnamed default value
    const char* getter;
    const wchar_t* fallback;
    bool keepsCurrent = false;  // the fallback is the value held when loading starts (Preset)
};

const StoredValue kStoredValues[] = {
    {L"WindowToCapture", "GetWindowToCapture", nullptr},
    {L"WindowClassToCapture", "GetWindowClassToCapture", nullptr},
    {L"CaptureAreaSource", "GetCaptureAreaSource", L"3"},
    {L"CaptureRectLeft", "GetCaptureRectLeft", L"11", true},
    {L"CaptureRectTop", "GetCaptureRectTop", L"12", true},
    {L"CaptureRectWidth", "GetCaptureRectWidth", L"13", true},
    {L"CaptureRectHeight", "GetCaptureRectHeight", L"14", true},
    {L"CropRectLeft", "GetCropRectLeft", L"15", true},
    {L"CropRectTop", "GetCropRectTop", L"16", true},
    {L"CropRectWidth", "GetCropRectWidth", L"17", true},
    {L"CropRectHeight", "GetCropRectHeight", L"18", true},
    {L"", "GetCropRectEnabled", L"0"},
    {L"FPS", "GetFPS", nullptr},
    {L"MatchOutputSizeToSourceSizeKey", "GetMatchOutputSizeToSourceSize", L"0"},
    {L"CaptureMouseCursor", "GetCaptureMouseCursor", L"-1"},
    {L"AnimateMouseButtons", "GetAnimateMouseButtons", L"0"},
    {L"AnimateMouseClicks", "GetAnimateMouseClicks", L"-1"},
    {L"ShowMouseHotSpot", "GetShowMouseHotSpot", L"-1"},
    {L"OutputWidth", "GetOutputWidth", L"640"},
    {L"OutputHeight", "GetOutputHeight", L"480"},
    {L"MouseCursorLeftClickAnimationColor", "GetMouseCursorLeftClickAnimationColor", L"16711680"},
    {L"MouseCursorRightClickAnimationColor", "GetMouseCursorRightClickAnimationColor", L"65280"},
    {L"MouseHotSpotColor", "GetMouseHotSpotColor", L"65535"},
    {L"MouseAnimationDuration", "GetMouseAnimationDuration", L"1000"},
    {L"MouseSpotRadius", "GetMouseSpotRadius", L"60"},
    {L"CaptureTransparentControls", "GetCaptureTransparentControls", L"0"},
    {L"KeepAspectRatio", "GetKeepAspectRatio", L"-1"},
    {L"ScreenshotSavingMode", "GetScreenshotSavingMode", L"0"},
    {L"ScreenshotImageFormat", "GetScreenshotImageFormat", L"0"},
    {L"ScreenshotOutputFolder", "GetScreenshotOutputFolder", nullptr},
    {L"ScreenshotTimerPeriod", "GetScreenshotTimerPeriod", L"5000"},
};

// Settings that differ from every fallback, so a fallback shows.
void Preset(LocalFilter& f) {
    SetRegion(f, 11, 12, 13, 14);
    SetCrop(f, 15, 16, 17, 18);
    f.video->SetFPS(30.0f);
    f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE);
    f.video->SetCaptureMouseCursor(VARIANT_FALSE);
    f.video->SetAnimateMouseButtons(VARIANT_TRUE);
    f.video->SetAnimateMouseClicks(VARIANT_FALSE);
    f.video->SetShowMouseHotSpot(VARIANT_FALSE);
    f.video->SetOutputWidth(320);
    f.video->SetOutputHeight(240);
    f.video->SetMouseCursorLeftClickAnimationColor(1);
    f.video->SetMouseCursorRightClickAnimationColor(2);
    f.video->SetMouseHotSpotColor(3);
    f.video->SetMouseAnimationDuration(5);
    f.video->SetMouseSpotRadius(7);
    f.video->SetCaptureTransparentControls(VARIANT_TRUE);
    f.video->SetKeepAspectRatio(VARIANT_FALSE);
    f.video->SetScreenshotSavingMode(2);
    f.video->SetScreenshotImageFormat(1);
    f.video->SetScreenshotTimerPeriod(9);
    const Bstr preset(L"preset");
    f.area->SetWindowToCapture(preset.get());
    f.area->SetWindowClassToCapture(preset.get());
    f.video->SetScreenshotOutputFolder(preset.get());
}

// Stored values under the user's key or only under the machine's.
class UnderRoot : public ::testing::TestWithParam<HKEY> {
protected:
    void SetUp() override { CleanRegistry(); }
    void TearDown() override { CleanRegistry(); }
};

std::string RootName(const ::testing::TestParamInfo<HKEY>& info) {
    return info.param == HKEY_CURRENT_USER ? "User" : "MachineOnly";
}

class StoredGarbageTest : public UnderRoot {};

// Garbage of every type in every value, under the user's key or only under
// the machine's: each setting takes its documented fallback.
TEST_P(StoredGarbageTest, EverySettingFallsBack) {
    const HKEY root = GetParam();
    const auto nameOf = [](const StoredValue& value) { return value.name[0] ? value.name : nullptr; };
    for (const Garbage& garbage : StoredGarbage()) {
        SCOPED_TRACE(garbage.name);
        CleanRegistry();
        const auto store = [&](HKEY where, const wchar_t* name) {
            ASSERT_TRUE(WriteValue(where, kSettingsKey, name, garbage.type, garbage.bytes.data(),
                                   static_cast<DWORD>(garbage.bytes.size())));
        };
        for (const StoredValue& value : kStoredValues) store(root, nameOf(value));
        // A switch of garbage is off: a new filter loads nothing.
        store(HKEY_CURRENT_USER, L"AutoLoadSettingsFromRegistry");
        LocalFilter f;
        EXPECT_FALSE(f.object->SettingsForTesting().AutoLoadSettingsFromRegistry);
        EXPECT_EQ(f.object->SettingsForTesting().CaptureAreaSource, lumaren::EntireScreen);

        const auto fallback = [&](const StoredValue& value) {
            if (value.fallback) return std::wstring(value.fallback);
            return std::wstring(value.name) == L"FPS" ? Text(lumaren::kDefaultFps) : garbage.readsAs;
        };
        Preset(f);
        for (const StoredValue& value : kStoredValues) {
            if (value.keepsCurrent) continue;
            ASSERT_NE(ValueOf(GetterNamed(value.getter), f), fallback(value))
                << "the preset hides " << value.getter;
        }
        {
            Deadline deadline(std::string("loading ") + garbage.name, 20000);
            ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
        }
        for (const StoredValue& value : kStoredValues) {
            EXPECT_EQ(Narrow(ValueOf(GetterNamed(value.getter), f)), Narrow(fallback(value))) << value.getter;
            if (root == HKEY_LOCAL_MACHINE) {
                EXPECT_EQ(
                    Narrow(ReadString(HKEY_CURRENT_USER, kSettingsKey, nameOf(value)).value_or(L"<missing>")),
                    Narrow(garbage.readsAs))
                    << "copied to the user's key as text: " << value.getter;
            }
        }
    }
}

// What an administrator types with a registry editor: numbers and switches
// as DWORDs. A number setting reads the DWORD's number; a text setting takes
// its bytes as text, as it takes any other type.
struct StoredDword {
    const wchar_t* name;
    DWORD value;
    const wchar_t* reads;  // as the getter shows it
    bool text = false;     // a text setting: read as its bytes
};

const StoredDword kStoredDwords[] = {
    {L"WindowToCapture", 0x00410042, L"BA", true},
    {L"WindowClassToCapture", 0x00410042, L"BA", true},
    {L"CaptureAreaSource", 1, L"1"},
    {L"CaptureRectLeft", 0xFFFFFFF6, L"-10"},
    {L"CaptureRectTop", 21, L"21"},
    {L"CaptureRectWidth", 22, L"22"},
    {L"CaptureRectHeight", 23, L"23"},
    {L"CropRectLeft", 24, L"24"},
    {L"CropRectTop", 25, L"25"},
    {L"CropRectWidth", 26, L"26"},
    {L"CropRectHeight", 27, L"27"},
    {L"", 1, L"1"},
    {L"FPS", 30, nullptr},
    {L"MatchOutputSizeToSourceSizeKey", 1, L"-1"},
    {L"CaptureMouseCursor", 0, L"0"},
    {L"AnimateMouseButtons", 1, L"-1"},
    {L"AnimateMouseClicks", 0, L"0"},
    {L"ShowMouseHotSpot", 0, L"0"},
    {L"OutputWidth", 800, L"800"},
    {L"OutputHeight", 600, L"600"},
    {L"MouseCursorLeftClickAnimationColor", 0x00FF00FF, L"16711935"},
    {L"MouseCursorRightClickAnimationColor", 0x000000FF, L"255"},
    {L"MouseHotSpotColor", 0x00808080, L"8421504"},
    {L"MouseAnimationDuration", 250, L"250"},
    {L"MouseSpotRadius", 30, L"30"},
    {L"CaptureTransparentControls", 1, L"-1"},
    {L"KeepAspectRatio", 0, L"0"},
    {L"ScreenshotSavingMode", 1, L"1"},
    {L"ScreenshotImageFormat", 1, L"1"},
    {L"ScreenshotOutputFolder", 0x00410042, L"BA", true},
    {L"ScreenshotTimerPeriod", 2500, L"2500"},
};

const StoredDword& DwordFor(const StoredValue& value) {
    for (const StoredDword& dword : kStoredDwords)
        if (std::wstring(dword.name) == value.name) return dword;
    throw std::logic_error("no DWORD for a stored value");
}

class StoredDwordTest : public UnderRoot {};

// Every value as a DWORD, read by a filter that starts with the defaults
// (the switch, typed as a DWORD too, loads them at creation) and by one
// with the opposite settings: each value shows in one of the two at least.
TEST_P(StoredDwordTest, NumbersAreReadAsTheirNumberAndTextsAsTheirBytes) {
    const HKEY root = GetParam();
    const auto nameOf = [](const wchar_t* name) { return name[0] ? name : nullptr; };
    for (const StoredDword& value : kStoredDwords)
        ASSERT_TRUE(WriteValue(root, kSettingsKey, nameOf(value.name), REG_DWORD, &value.value, sizeof(DWORD)));
    const DWORD on = 1;
    ASSERT_TRUE(WriteValue(HKEY_CURRENT_USER, kSettingsKey, L"AutoLoadSettingsFromRegistry", REG_DWORD, &on,
                           sizeof(on)));

    const auto expectRead = [&](LocalFilter& f, const char* which) {
        SCOPED_TRACE(which);
        for (const StoredValue& value : kStoredValues) {
            const StoredDword& dword = DwordFor(value);
            const std::wstring reads = dword.reads ? dword.reads : Text(30.0f);
            EXPECT_EQ(Narrow(ValueOf(GetterNamed(value.getter), f)), Narrow(reads)) << value.getter;
        }
    };
    LocalFilter fromDefaults;
    EXPECT_TRUE(fromDefaults.object->SettingsForTesting().AutoLoadSettingsFromRegistry) << "the DWORD switch is on";
    expectRead(fromDefaults, "loaded at creation");

    LocalFilter f;
    Preset(f);
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    expectRead(f, "loaded over other settings");

    for (const StoredValue& value : kStoredValues) {
        const StoredDword& dword = DwordFor(value);
        const bool userDword = RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, nameOf(value.name), RRF_RT_REG_DWORD,
                                            nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        if (root == HKEY_LOCAL_MACHINE) {
            const std::wstring copied = dword.text ? std::wstring(dword.reads)
                                                   : lumaren::FormatInt(static_cast<int32_t>(dword.value));
            EXPECT_FALSE(userDword) << value.getter;
            EXPECT_EQ(Narrow(ReadString(HKEY_CURRENT_USER, kSettingsKey, nameOf(value.name)).value_or(L"<missing>")),
                      Narrow(copied))
                << "copied as the text it stands for: " << value.getter;
        } else {
            EXPECT_TRUE(userDword) << "loading leaves a stored DWORD as it is: " << value.getter;
        }
    }
    ASSERT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kSettingsKey, L"OutputWidth"), L"800") << "saved as text";
}

INSTANTIATE_TEST_SUITE_P(UnderEitherRoot, StoredDwordTest, ::testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE),
                         RootName);
INSTANTIATE_TEST_SUITE_P(UnderEitherRoot, StoredGarbageTest, ::testing::Values(HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE),
                         RootName);

// --- Streaming ---------------------------------------------------------------------

constexpr COLORREF kRed = RGB(220, 30, 40);
constexpr COLORREF kGreen = RGB(0, 255, 0);

class BadStreamTest;

// A red window whose own thread handles its messages, so that it paints
// while the test's thread is busy with the filter.
class WindowOnItsOwnThread {
public:
    WindowOnItsOwnThread() {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready] {
            TestWindow window(L"Lumaren Bad Input Window", 0, 0, 320, 240, L"LumarenBadInputWindow",
                              kPopupStyle);
            window.Fill(kRed);
            handle_ = window.Handle();
            threadId_ = GetCurrentThreadId();
            SetEvent(ready);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~WindowOnItsOwnThread() {
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Handle() const noexcept { return handle_; }

private:
    std::thread thread_;
    HWND handle_ = nullptr;
    DWORD threadId_ = 0;
};

// What a stream case may need besides the filter: windows, a folder for
// screenshots, a device context for the preview.
struct StreamContext {
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<WindowOnItsOwnThread> captured;
    std::wstring folder;
    HDC previewDc = nullptr;
    HBITMAP previewBitmap = nullptr;
    bool leftButtonDown = false;
};

struct StreamCase {
    const char* name;
    std::function<void(LocalFilter&, StreamContext&)> setUp;
    // Looks at the stream once frames arrive with the case's settings.
    std::function<void(BadStreamTest&)> check = nullptr;
    // Why the case cannot run under Wine, if it cannot.
    const char* wineGap = nullptr;
    // The settings take effect only when a stream starts: no run that
    // changes them while streaming.
    bool atStartOnly = false;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// A red window under the region of the stream, so pixels are known.
void RedBackground(StreamContext& c) {
    c.window = std::make_unique<TestWindow>(L"Lumaren Bad Input Target", 0, 0, 320, 240, L"LumarenBadInput",
                                            kPopupStyle);
    c.window->Fill(kRed);
    PumpMessages(50);
}

DWORD HandleOf(HWND window) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(window)); }

void CaptureRedWindow(LocalFilter& f, StreamContext& c, LONG source) {
    c.captured = std::make_unique<WindowOnItsOwnThread>();
    f.area->SetWindowHandleToCapture(HandleOf(c.captured->Handle()));
    f.area->SetCaptureAreaSource(source);
}

class BadStreamTest : public StreamTest, public ::testing::WithParamInterface<std::tuple<StreamCase, bool>> {
public:
    using StreamTest::f;
    using StreamTest::g;
    using StreamTest::Pixel;

    StreamContext context;

    // The last frame delivered after n more have arrived.
    GrabbedSample NextFrame(int n = 2) {
        const int count = g.callback.Count();
        EXPECT_TRUE(g.callback.WaitFor(count + n, 10000)) << "frames go on";
        return g.callback.At(static_cast<size_t>(g.callback.Count() - 1));
    }

protected:
    void SetUp() override {
        StreamTest::SetUp();
        f.video->SetFPS(60.0f);
        CleanRegistry();
        SetRegion(f, 0, 0, 320, 240);
        Output(320, 240);
        context.folder = lumaren::MakeTempFolder(L"");
        ASSERT_FALSE(context.folder.empty());
    }
    void TearDown() override {
        g.Stop();
        if (context.leftButtonDown) SendMouse(MOUSEEVENTF_LEFTUP);
        if (context.previewDc) DeleteDC(context.previewDc);
        if (context.previewBitmap) DeleteObject(context.previewBitmap);
        RemoveFolderAndFiles(context.folder);
        CleanRegistry();
    }
};

// A frame has the size of the format it was delivered in.
void ExpectWholeFrames(BadStreamTest& t, const std::set<size_t>& sizes) {
    for (const GrabbedSample& sample : t.g.callback.Samples())
        ASSERT_TRUE(sizes.count(sample.data.size())) << "a frame of " << sample.data.size() << " bytes";
}

TEST_P(BadStreamTest, FramesArriveAndStoppingWorks) {
    const auto& [c, whileStreaming] = GetParam();
    if (c.wineGap && RunningOnWine()) GTEST_SKIP() << c.wineGap;
    if (!whileStreaming) {
        Deadline deadline(std::string(c.name) + ": the settings", 20000);
        c.setUp(f, context);
    }
    {
        Deadline deadline(std::string(c.name) + ": connecting and running", 20000);
        Run();
    }
    ASSERT_TRUE(g.callback.WaitFor(2, 10000)) << "frames arrive";
    const DWORD firstBytes = frameBytes;
    if (whileStreaming) {
        Deadline deadline(std::string(c.name) + ": the settings while streaming", 20000);
        c.setUp(f, context);
    }
    {
        Deadline deadline(std::string(c.name) + ": streaming", 30000);
        NextFrame(3);
        AM_MEDIA_TYPE type{};
        ASSERT_EQ(g.ConnectedType(&type), S_OK);
        const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_GT(info->bmiHeader.biWidth, 0);
        EXPECT_GT(info->bmiHeader.biHeight, 0);
        ExpectWholeFrames(*this, {firstBytes, info->bmiHeader.biSizeImage});
        CoTaskMemFree(type.pbFormat);
        if (c.check) c.check(*this);
    }
    {
        Deadline deadline(std::string(c.name) + ": stopping", 10000);
        EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
    }
    const int stopped = g.callback.Count();
    PumpMessages(50);
    EXPECT_EQ(g.callback.Count(), stopped) << "no frame after the stop";
    EXPECT_FALSE(f.Pin().FrameWindowForTesting().HasRecord());
    EXPECT_FALSE(f.Pin().ScreenshotsForTesting().WorkerRunningForTesting());
}

// A live window captured through a crop rectangle.
StreamCase CroppedWindow(const char* name, LONG source, LONG left, LONG top, LONG width, LONG height) {
    return {name, [=](LocalFilter& f, StreamContext& c) {
                CaptureRedWindow(f, c, source);
                SetCrop(f, left, top, width, height);
            }};
}

// The frame window is made when a stream starts, from the settings then.
StreamCase AtStart(StreamCase c) {
    c.atStartOnly = true;
    return c;
}

const StreamCase kStreamCases[] = {
    {"RegionAtTheFarCorner",
     [](LocalFilter& f, StreamContext&) { SetRegion(f, INT_MAX, INT_MAX, INT_MAX, INT_MAX); }},
    {"RegionOfLowestValues",
     [](LocalFilter& f, StreamContext&) { SetRegion(f, INT_MIN, INT_MIN, INT_MIN, INT_MIN); }},
    {"RegionOfMinusOne", [](LocalFilter& f, StreamContext&) { SetRegion(f, -1, -1, -1, -1); }},
    {"EmptyRegion", [](LocalFilter& f, StreamContext&) { SetRegion(f, 0, 0, 0, 0); }},
    {"HugeRegionFromTheOrigin", [](LocalFilter& f, StreamContext&) { SetRegion(f, 0, 0, INT_MAX, INT_MAX); }},
    {"AroundTheMouseHuge",
     [](LocalFilter& f, StreamContext&) {
         SetRegion(f, 0, 0, INT_MAX, INT_MAX);
         f.area->SetCaptureAreaSource(lumaren::AroundMouse);
     }},
    {"AroundTheMouseLowest",
     [](LocalFilter& f, StreamContext&) {
         SetRegion(f, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
         f.area->SetCaptureAreaSource(lumaren::AroundMouse);
     }},
    {"AroundTheMouseEmpty",
     [](LocalFilter& f, StreamContext&) {
         SetRegion(f, 0, 0, 0, 0);
         f.area->SetCaptureAreaSource(lumaren::AroundMouse);
     }},
    {"UnknownSourceLowest", [](LocalFilter& f, StreamContext&) { f.area->SetCaptureAreaSource(INT_MIN); }},
    {"WindowModeClosedWindow",
     [](LocalFilter& f, StreamContext&) {
         DWORD closed = 0;
         {
             TestWindow window(L"Lumaren Bad Input Closed", 0, 0, 100, 100);
             closed = HandleOf(window.Handle());
         }
         ASSERT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(closed))));
         f.area->SetWindowHandleToCapture(closed);
         f.area->SetCaptureAreaSource(lumaren::Window);
     },
     [](BadStreamTest& t) { EXPECT_EQ(t.f.Pin().CapturedForTesting().handle, nullptr) << "the region instead"; }},
    {"WindowScreenAreaNeverAWindow",
     [](LocalFilter& f, StreamContext&) {
         f.area->SetWindowHandleToCapture(0xFFFFFFFF);
         f.area->SetCaptureAreaSource(lumaren::WindowScreenArea);
     },
     [](BadStreamTest& t) { EXPECT_EQ(t.f.Pin().CapturedForTesting().handle, nullptr) << "the region instead"; }},
    CroppedWindow("WindowModeCropOfHighestValues", lumaren::Window, INT_MAX, INT_MAX, INT_MAX, INT_MAX),
    CroppedWindow("WindowModeCropOfLowestValues", lumaren::Window, INT_MIN, INT_MIN, -1, INT_MIN),
    CroppedWindow("WindowScreenAreaCropOfLowestValues", lumaren::WindowScreenArea, INT_MIN, INT_MIN, INT_MIN,
                  INT_MIN),
    {"OutputMatchingAHugeCrop",
     [](LocalFilter& f, StreamContext& c) {
         CaptureRedWindow(f, c, lumaren::Window);
         SetCrop(f, 0, 0, INT_MAX, INT_MAX);
         f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE);
     }},
    {"OutputMatchingANegativeRegion",
     [](LocalFilter& f, StreamContext&) {
         SetRegion(f, 0, 0, INT_MIN, -1);
         f.video->SetMatchOutputSizeToSourceSize(VARIANT_TRUE);
     }},
    AtStart({"FrameWindowOfTheWidestBorder",
             [](LocalFilter& f, StreamContext&) { SetFrameWindow(f, 1, INT_MAX); }}),
    AtStart({"FrameWindowOfTheLowestBorder",
             [](LocalFilter& f, StreamContext&) { SetFrameWindow(f, 2, INT_MIN); }}),
    AtStart({"FrameWindowOfTheHighestMode",
             [](LocalFilter& f, StreamContext&) { SetFrameWindow(f, INT_MAX, 1); }}),
    AtStart({"FrameWindowOfTheLowestMode",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, INT_MIN, INT_MIN, INT_MIN, INT_MIN);
                 SetFrameWindow(f, INT_MIN, INT_MIN);
             }}),
    AtStart({"FrameWindowAroundAHugeAreaAroundTheMouse",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, 0, 0, INT_MAX, INT_MAX);
                 f.area->SetCaptureAreaSource(lumaren::AroundMouse);
                 SetFrameWindow(f, 1, 3);
             }}),
    // Short dashes of the default border around an area far beyond the screen.
    AtStart({"FrameWindowShortDashesAroundAHugeAreaAroundTheMouse",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, 0, 0, INT_MAX, INT_MAX);
                 f.area->SetCaptureAreaSource(lumaren::AroundMouse);
                 f.area->SetFrameWindowMode(3);
             }}),
    // A window of the largest size dashed every other pixel: 65,536 dashes.
    AtStart({"FrameWindowFinestDashesAroundAHugeAreaAroundTheMouse",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, 0, 0, INT_MAX, INT_MAX);
                 f.area->SetCaptureAreaSource(lumaren::AroundMouse);
                 SetFrameWindow(f, 3, 1);
             },
             nullptr,
             "Wine's X11 driver ends the process (X error BadLength in X_ShapeRectangles) for a window "
             "region of more than about 32,000 rectangles"}),
    AtStart({"FrameWindowDashesOfNoBorderAroundAHugeRegion",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, 0, 0, INT_MAX, INT_MAX);
                 SetFrameWindow(f, 2, 0);
             }}),
    AtStart({"FrameWindowShortDashesOfBorderMinusOneAroundAHugeRegion",
             [](LocalFilter& f, StreamContext&) {
                 SetRegion(f, 0, 0, INT_MAX, INT_MAX);
                 SetFrameWindow(f, 3, -1);
             }}),
    {"InvalidColoursEverywhere",
     [](LocalFilter& f, StreamContext&) {
         f.area->SetFrameWindowColor(CLR_INVALID);
         f.area->SetMaskColor(CLR_INVALID);
         f.area->AddMaskRect(10, 10, 50, 50);
         f.video->SetMouseCursorLeftClickAnimationColor(CLR_INVALID);
         f.video->SetMouseCursorRightClickAnimationColor(CLR_INVALID);
         f.video->SetMouseHotSpotColor(CLR_INVALID);
         f.video->SetCaptureMouseCursor(VARIANT_TRUE);
         SetFrameWindow(f, 1, 3);
         SetCursorPos(100, 100);
     }},
    {"MasksOfEveryExtreme",
     [](LocalFilter& f, StreamContext&) {
         const LONG extremes[] = {INT_MIN, -1, 0, INT_MAX};
         for (LONG left : extremes)
             for (LONG top : extremes)
                 for (LONG width : extremes)
                     for (LONG height : extremes) f.area->AddMaskRect(left, top, width, height);
     }},
    {"AMaskReachingPastTheFrame",
     [](LocalFilter& f, StreamContext& c) {
         RedBackground(c);
         f.area->SetMaskColor(kGreen);
         f.area->AddMaskRect(10, 20, INT_MAX, INT_MAX);
     },
     [](BadStreamTest& t) {
         const GrabbedSample frame = t.NextFrame();
         EXPECT_EQ(t.Pixel(frame, 5, 5), kRed) << "outside the mask";
         EXPECT_EQ(t.Pixel(frame, 10, 20), kGreen) << "the mask's corner";
         EXPECT_EQ(t.Pixel(frame, 319, 239), kGreen) << "the mask reaches to the frame's end";
     }},
    {"TheLargestHotSpot",
     [](LocalFilter& f, StreamContext& c) {
         RedBackground(c);
         f.video->SetCaptureMouseCursor(VARIANT_TRUE);
         f.video->SetShowMouseHotSpot(VARIANT_TRUE);
         f.video->SetMouseHotSpotColor(RGB(0, 0, 255));
         f.video->SetMouseSpotRadius(INT_MAX);
         SetCursorPos(100, 100);
     },
     [](BadStreamTest& t) {
         const GrabbedSample frame = t.NextFrame();
         const COLORREF corner = t.Pixel(frame, 319, 239);
         EXPECT_GT(GetBValue(corner), 60) << "the disc covers the whole frame, translucent";
         EXPECT_GT(GetRValue(corner), 60);
     }},
    {"ClicksAnimatedForTheLongestDuration",
     [](LocalFilter& f, StreamContext& c) {
         RedBackground(c);
         f.video->SetCaptureMouseCursor(VARIANT_TRUE);
         f.video->SetAnimateMouseClicks(VARIANT_TRUE);
         f.video->SetAnimateMouseButtons(VARIANT_TRUE);
         f.video->SetMouseAnimationDuration(INT_MAX);
         f.video->SetFPS(1.0e7f);
         SetCursorPos(100, 100);
         SendMouse(MOUSEEVENTF_LEFTDOWN);
         c.leftButtonDown = true;
     }},
    {"TheFastestFrameRate", [](LocalFilter& f, StreamContext&) { f.video->SetFPS(1.0e7f); }},
    {"ALongCaption",
     [](LocalFilter& f, StreamContext&) {
         const Bstr caption(Repeated(L"Lumaren ", 100000));
         f.video->SetCaptionText(caption.get());
     }},
    {"ALongCaptionOfPlaceholders",
     [](LocalFilter& f, StreamContext&) {
         const Bstr caption(Repeated(L"{RUNNINGMSEC}{CURRENTSEC}", 100000));
         f.video->SetCaptionText(caption.get());
     }},
    {"OverlaysAtTheExtremes",
     [](LocalFilter& f, StreamContext&) {
         const Bstr text(Repeated(L"Lumaren {RUNNINGMSEC} ", 100000));
         const Bstr font(Repeated(L"No Such Font ", 100000));
         for (LONG at : kIntegers) {
             f.video->AddTextOverlay(at, at, text.get(), font.get(), 16, -1, -1, -1, CLR_INVALID);
             f.video->AddTextOverlayWithBackgroundARGB(at, -at, text.get(), nullptr, 40, 1, 1, 1, 255, 255,
                                                       255, 255, 0, 0, 0, 128);
         }
         f.video->AddTextOverlay(0, 0, nullptr, nullptr, INT_MAX, 0, 0, 0, 0);
     }},
    {"ScreenshotsOfAnUnknownFormatOnTheFastestTimer",
     [](LocalFilter& f, StreamContext& c) {
         const Bstr folder(c.folder);
         f.video->SetScreenshotOutputFolder(folder.get());
         f.video->SetScreenshotImageFormat(INT_MIN);
         f.video->SetScreenshotTimerPeriod(INT_MIN);
         f.video->SetScreenshotSavingMode(lumaren::ScreenshotOnTimer);
     },
     [](BadStreamTest& t) {
         t.NextFrame(5);
         ASSERT_TRUE(t.f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
         EXPECT_EQ(FilesIn(t.context.folder), 0) << "an unknown format writes nothing";
     }},
    {"ATimerPeriodRaisedToTheLongest",
     [](LocalFilter& f, StreamContext& c) {
         const Bstr folder(c.folder);
         f.video->SetScreenshotOutputFolder(folder.get());
         f.video->SetScreenshotImageFormat(lumaren::ScreenshotFormatBmp);
         f.video->SetScreenshotTimerPeriod(100);
         f.video->SetScreenshotSavingMode(lumaren::ScreenshotOnTimer);
     },
     [](BadStreamTest& t) {
         t.NextFrame(10);
         ASSERT_EQ(t.f.video->SetScreenshotTimerPeriod(INT_MAX), S_OK);
         t.NextFrame(10);  // past the shot already due, 100 ms after the last
         ASSERT_TRUE(t.f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
         const int files = FilesIn(t.context.folder);
         t.NextFrame(10);
         ASSERT_TRUE(t.f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
         EXPECT_EQ(FilesIn(t.context.folder), files) << "the next shot is due in 24 days";
     }},
    {"ScreenshotsIntoAFolderOf100000Characters",
     [](LocalFilter& f, StreamContext& c) {
         const Bstr folder(c.folder + L"\\" + Repeated(L"f", 100000));
         f.video->SetScreenshotOutputFolder(folder.get());
         f.video->SetScreenshotSavingMode(lumaren::ScreenshotOnTimer);
         f.video->SetScreenshotTimerPeriod(0);
     },
     [](BadStreamTest& t) { EXPECT_FALSE(t.f.Pin().ScreenshotsForTesting().WorkerRunningForTesting()) << "no such folder"; }},
    {"ScreenshotRequestsOfBadNames",
     [](LocalFilter& f, StreamContext& c) {
         const Bstr folder(c.folder);
         f.video->SetScreenshotOutputFolder(folder.get());
         f.video->SetScreenshotSavingMode(INT_MAX);  // the worker runs; only requests shoot
     },
     [](BadStreamTest& t) {
         // A worker runs only when the mode was set before the stream started.
         const bool running = t.f.Pin().ScreenshotsForTesting().WorkerRunningForTesting();
         const Bstr longName(t.context.folder + L"\\" + Repeated(L"n", 100000) + L".png");
         ASSERT_EQ(t.f.video->TakeScreenshot(longName.get()), S_OK);
         t.NextFrame(2);
         ASSERT_TRUE(t.f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
         EXPECT_EQ(FilesIn(t.context.folder), 0) << "no file of a name too long";
         const Bstr cut(t.context.folder + std::wstring(L"\\shot.png\0.exe", 14));
         ASSERT_EQ(t.f.video->TakeScreenshot(cut.get()), S_OK);
         t.NextFrame(2);
         ASSERT_TRUE(t.f.Pin().ScreenshotsForTesting().WaitIdleForTesting(5000));
         EXPECT_EQ(GetFileAttributesW((t.context.folder + L"\\shot.png").c_str()) != INVALID_FILE_ATTRIBUTES,
                   running)
             << "the name ends at its NUL";
         EXPECT_EQ(FilesIn(t.context.folder), running ? 1 : 0);
     }},
    {"PreviewIntoADeletedContext",
     [](LocalFilter& f, StreamContext&) {
         HDC deleted = CreateCompatibleDC(nullptr);
         DeleteDC(deleted);
         f.video->SetPreview(deleted, 0, 0, 320, 240, 1);
     }},
    {"PreviewIntoAHandleThatIsNoContext",
     [](LocalFilter& f, StreamContext&) {
         f.video->SetPreview(reinterpret_cast<HDC>(static_cast<uintptr_t>(0x00FFFFFF)), 0, 0, 320, 240, 1);
     }},
    {"PreviewOfExtremeRectangles",
     [](LocalFilter& f, StreamContext& c) {
         c.previewDc = CreateCompatibleDC(nullptr);
         c.previewBitmap = CreateBitmap(64, 64, 1, 32, nullptr);
         SelectObject(c.previewDc, c.previewBitmap);
         f.video->SetPreview(c.previewDc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);
     },
     [](BadStreamTest& t) {
         t.NextFrame(2);
         t.f.video->SetPreview(t.context.previewDc, INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1);
         t.NextFrame(2);
         t.f.video->SetPreview(t.context.previewDc, 0, 0, INT_MIN, INT_MIN, INT_MAX);
         t.NextFrame(2);
         t.f.video->SetPreview(t.context.previewDc, 0, 0, 64, 64, 1);
         t.NextFrame(2);
     }},
    {"LoadedWithoutTheSettersChecks",
     [](LocalFilter& f, StreamContext&) {
         // Value names and texts the setters would refuse.
         const std::pair<const wchar_t*, std::wstring> stored[] = {
             {L"OutputWidth", L"0"},
             {L"OutputHeight", L"-5"},
             {L"MouseAnimationDuration", L"0"},
             {L"MouseSpotRadius", L"-2147483648"},
             {L"ScreenshotTimerPeriod", L"0"},
             {L"ScreenshotSavingMode", L"-1"},
             {L"ScreenshotImageFormat", L"-1"},
             {L"CaptureRectWidth", L"99999999999"},
             {L"CaptureRectHeight", L"-99999999999"},
             {L"FPS", L"1e-45"},
             {L"CaptureAreaSource", L"2147483647"},
             {L"CaptureMouseCursor", L"1"},
             {L"AnimateMouseClicks", L"1"},
             {L"ShowMouseHotSpot", L"1"},
         };
         for (const auto& [name, text] : stored) {
             ASSERT_TRUE(WriteValue(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, text.c_str(),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
         }
         ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
         LONG value = 0;
         f.video->GetOutputWidth(&value);
         EXPECT_EQ(value, 0) << "loaded as stored";
         f.video->GetMouseAnimationDuration(&value);
         EXPECT_EQ(value, 0);
         f.area->GetCaptureRectWidth(&value);
         EXPECT_EQ(value, INT_MAX) << "beyond 32 bits: the nearest";
         f.area->GetCaptureRectHeight(&value);
         EXPECT_EQ(value, INT_MIN);
         float fps = 0;
         f.video->GetFPS(&fps);
         EXPECT_EQ(fps, lumaren::kDefaultFps) << "a rate that cannot pace";
         f.video->SetCaptionText(nullptr);  // hands the loaded settings to the pin
     },
     [](BadStreamTest& t) {
         EXPECT_EQ(t.f.Pin().Applied().outputWidth, 320) << "the pin keeps the size it could deliver";
         EXPECT_EQ(t.f.Pin().Applied().outputHeight, 240);
     }},
};

// Each case set up before the graph runs and, unless it takes effect only
// at a start, changed while it streams.
std::vector<std::tuple<StreamCase, bool>> StreamRuns() {
    std::vector<std::tuple<StreamCase, bool>> runs;
    for (const StreamCase& c : kStreamCases) {
        runs.emplace_back(c, false);
        if (!c.atStartOnly) runs.emplace_back(c, true);
    }
    return runs;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStreamTest, ::testing::ValuesIn(StreamRuns()),
                         [](const ::testing::TestParamInfo<std::tuple<StreamCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_WhileStreaming" : "_BeforeRunning");
                         });

}  // namespace
