// Settings kept as text values in the registry of the test prefix.
#include <gtest/gtest.h>

#include <vector>

#include "filter/stored_settings.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/module_helpers.h"

namespace {

using namespace testing_support;

// Runs real filters against the registry and checks which values they create, copy, convert or
// refuse. The helpers write and list values directly, so a test can prepare a key and then see
// what the filter left in it. Construction already reads the auto-load switch, so values meant for
// auto-loading must be written before the LocalFilter exists. Loading changes the settings alone;
// the pin takes them over at the next setter. One fixture uses the default location, the other a
// key whose handle the host holds.
void WriteText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    HKEY opened = nullptr;
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ counts bytes and includes the closing NUL: "30" is three characters, so
    // 6 bytes.
    RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// A key that cannot be opened gives an empty list, the same as a key without values. The unnamed
// default value, once set, is listed as an empty name and counts in the size.
std::vector<std::wstring> ValueNames(HKEY root, const std::wstring& key) {
    std::vector<std::wstring> names;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // RegEnumValueW overwrites the length with that of the name it found, so the full buffer
        // size must be given anew for each index.
        DWORD length = 256;
        if (RegEnumValueW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The returned length leaves out the NUL, so it is the exact length of the name.
        names.emplace_back(name, length);
    }
    RegCloseKey(opened);
    return names;
}

// A null name reads the key's default value. The marker keeps an absent value apart from one
// stored as empty text, which loading does create.
std::wstring Stored(const wchar_t* name) {
    return ReadString(HKEY_CURRENT_USER, kSettingsKey, name).value_or(L"<missing>");
}

class Persistence : public ::testing::Test {
protected:
    // Cleaning beforehand matters as much as afterwards: every filter built at the default
    // location leaves its auto-load switch, so a test of another fixture may have left one behind.
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        // Removing the parent key also removes the other paths below it that LocationMethods saves
        // to.
        DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren");
        DeleteTree(HKEY_LOCAL_MACHINE, L"Software\\Lumaren");
    }
};

TEST_F(Persistence, FirstFilterLeavesOnlyTheAutoLoadSwitch) {
    // Building the filter is the whole action under test; nothing is loaded or saved.
    LocalFilter f;
    const std::vector<std::wstring> names = ValueNames(HKEY_CURRENT_USER, kSettingsKey);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], L"AutoLoadSettingsFromRegistry");
    EXPECT_EQ(Stored(L"AutoLoadSettingsFromRegistry"), L"0");
}

TEST_F(Persistence, LoadingAnEmptyKeyCreatesEveryValueWithItsDefault) {
    LocalFilter f;
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    std::vector<std::wstring> names = ValueNames(HKEY_CURRENT_USER, kSettingsKey);
    // The switch is not part of the StoredSettings table, so it adds one to the 31, and the crop
    // switch is counted through its empty name.
    EXPECT_EQ(names.size(), 32u) << "31 values and the auto-load switch";
    const lumaren::FilterSettings defaults;
    for (const lumaren::StoredSetting& entry : lumaren::StoredSettings()) {
        const std::wstring expected = lumaren::DefaultText(entry, defaults);
        // A CurrentInteger entry defaults to the value the running filter holds, which a fresh
        // FilterSettings does not know. The left edge is therefore checked on its own below.
        if (entry.kind != lumaren::StoredSetting::Kind::CurrentInteger) {
            // The crop switch has an empty name in the table and is read as the key's default
            // value, hence the null.
            EXPECT_EQ(Stored(entry.name[0] ? entry.name : nullptr), expected) << "'" << entry.name << "'";
        }
    }
    EXPECT_EQ(Stored(nullptr), L"0") << "the unnamed default value";
    EXPECT_EQ(Stored(L"CaptureRectLeft"), L"640") << "the rectangle's current left edge";
    EXPECT_EQ(Stored(L"FPS"), L"23.976");
    EXPECT_EQ(Stored(L"ScreenshotOutputFolder"), L"");
    EXPECT_EQ(f.object->SettingsForTesting().ScreenshotOutputFolder, L"") << "a missing folder replaces the made one";
}

// The load finds nothing under the user key, takes the machine key's text and writes it to the
// user key as well, so both the stored value and the setting must show 320.
TEST_F(Persistence, ValuesOnlyUnderTheMachineKeyAreCopied) {
    WriteText(HKEY_LOCAL_MACHINE, kSettingsKey, L"OutputWidth", L"320");
    WriteText(HKEY_LOCAL_MACHINE, kSettingsKey, L"WindowToCapture", L"Calculator");
    LocalFilter f;
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    EXPECT_EQ(Stored(L"OutputWidth"), L"320");
    EXPECT_EQ(Stored(L"WindowToCapture"), L"Calculator");
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.OutputWidth, 320);
    EXPECT_EQ(s.WindowToCapture, L"Calculator");
}

TEST_F(Persistence, SaveWritesTheDocumentedTexts) {
    LocalFilter f;
    ASSERT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
    EXPECT_EQ(Stored(L"FPS"), L"23.976");
    EXPECT_EQ(Stored(L"MouseCursorLeftClickAnimationColor"), L"16711680");
    EXPECT_EQ(Stored(L"KeepAspectRatio"), L"1");
    EXPECT_EQ(Stored(nullptr), L"0");
    EXPECT_EQ(Stored(L"AutoLoadSettingsFromRegistry"), L"0") << "never written by a save";
    // The 31 values come from the save; the switch was already there from building the filter.
    EXPECT_EQ(ValueNames(HKEY_CURRENT_USER, kSettingsKey).size(), 32u);
}

// Each text takes another path: "30" converts whole, "12abc" gives its leading 12, "wide" has no
// number and gives the default 640, and the empty left edge leaves the setting alone.
TEST_F(Persistence, StoredTextsConvertOrFallBack) {
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"FPS", L"30");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputWidth", L"wide");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputHeight", L"12abc");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"CaptureRectLeft", L"");
    LocalFilter f;
    // Taken before the load, because the left edge is whatever the filter started with and not a
    // fixed number.
    const LONG leftBefore = f.object->SettingsForTesting().CaptureRectLeft;
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.FPS, 30.0f);
    EXPECT_EQ(s.OutputWidth, 640);
    EXPECT_EQ(s.OutputHeight, 12);
    EXPECT_EQ(s.CaptureRectLeft, leftBefore) << "an empty left edge keeps the current one";
}

// A DWORD of a number is read as its number (what an administrator types);
// other types as their bytes taken as text.
TEST_F(Persistence, DwordsReadAsNumbersAndOtherTypesAsText) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 12345;
    // Written without WriteText, which can store only REG_SZ.
    RegSetValueExW(key, L"OutputWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
    // The first two bytes are the character '7'; the third is half a character and is dropped, so
    // the result is 7 and not 77.
    const BYTE odd[3] = {'7', 0, '7'};
    RegSetValueExW(key, L"OutputHeight", 0, REG_BINARY, odd, sizeof(odd));
    RegCloseKey(key);
    LocalFilter f;
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.OutputWidth, 12345);
    EXPECT_EQ(s.OutputHeight, 7) << "an odd byte count reads the whole characters";
}

TEST_F(Persistence, AutoLoadSwitchMakesNewFiltersStartWithTheStoredSettings) {
    // These values must be in place before the filter is built, since the switch is read during
    // construction and no load is called here.
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"AutoLoadSettingsFromRegistry", L"1");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputWidth", L"800");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"CaptureAreaSource", L"0");
    LocalFilter f;
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_TRUE(s.AutoLoadSettingsFromRegistry);
    EXPECT_EQ(s.OutputWidth, 800);
    EXPECT_EQ(s.CaptureAreaSource, lumaren::Region);
    EXPECT_EQ(f.Pin().Applied().outputWidth, 800) << "the first geometry already carries them";
    // Auto-loading fills gaps just as an explicit load does.
    EXPECT_EQ(Stored(L"MouseSpotRadius"), L"60") << "missing values are created";
}

TEST_F(Persistence, LoadedSettingsReachThePinWithTheNextSetter) {
    LocalFilter f;
    // Written after construction, so the pin has already settled on 640 when the load brings in
    // 320.
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputWidth", L"320");
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    EXPECT_EQ(f.Pin().Applied().outputWidth, 640) << "loading runs no update";
    // A setter that has nothing to do with the size: the new width on the pin can come only from
    // the loaded settings.
    f.video->SetCaptionText(nullptr);
    EXPECT_EQ(f.Pin().Applied().outputWidth, 320);
}

TEST_F(Persistence, UnusableStoredSizesNeverReachTheFormat) {
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputWidth", L"100000");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"OutputHeight", L"100000");
    WriteText(HKEY_CURRENT_USER, kSettingsKey, L"FPS", L"0");
    LocalFilter f;
    ASSERT_EQ(f.storage->LoadSettingsFromRegistry(), S_OK);
    // The setter makes the pin look at the loaded sizes; without it the pin would show 640x480
    // merely because no update had run.
    f.video->SetCaptionText(nullptr);
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    EXPECT_EQ(s.OutputWidth, 100000) << "loaded as stored";
    EXPECT_EQ(s.FPS, lumaren::kDefaultFps) << "a rate that cannot pace reads like no number";
    EXPECT_EQ(f.Pin().Applied().outputWidth, 640) << "the pin keeps a size it can deliver";
    EXPECT_EQ(f.Pin().Applied().outputHeight, 480);
    AM_MEDIA_TYPE* type = nullptr;
    Microsoft::WRL::ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(f.Pin().QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf())), S_OK);
    ASSERT_EQ(config->GetFormat(&type), S_OK);
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat);
    EXPECT_EQ(info->bmiHeader.biWidth, 640);
    // Rows of 640 pixels need no padding at whole-byte depths from 16 bits up, so the plain
    // product holds; at 32 bits it is 640 * 480 * 4 = 1228800.
    EXPECT_EQ(info->bmiHeader.biSizeImage,
              static_cast<DWORD>(640 * 480 * (info->bmiHeader.biBitCount / 8)));
    // GetFormat hands the media type to the caller. The format block goes first, as its pointer is
    // inside the structure freed next.
    CoTaskMemFree(type->pbFormat);
    CoTaskMemFree(type);
}

TEST_F(Persistence, LocationMethods) {
    LocalFilter f;
    Bstr path(L"Software\\Lumaren\\Other");
    ASSERT_EQ(f.storage->SetRegistryKeyPath(path.get()), S_OK);
    EXPECT_EQ(f.object->LocationForTesting().keyPath, L"Software\\Lumaren\\Other\\");
    Bstr withSlash(L"Software\\Lumaren\\Third\\");
    ASSERT_EQ(f.storage->SetRegistryKeyPath(withSlash.get()), S_OK);
    EXPECT_EQ(f.object->LocationForTesting().keyPath, L"Software\\Lumaren\\Third\\");

    Bstr empty(L"");
    EXPECT_EQ(f.storage->SetRegistryKeyPath(empty.get()), E_INVALIDARG);
    EXPECT_EQ(f.object->LocationForTesting().keyPath, L"Software\\Lumaren\\Third\\") << "the old path stays";
    EXPECT_NE(f.LastError(), L"No error.");

    ASSERT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
    // The save followed the new path, still under the current user, because the root changes only
    // below.
    EXPECT_TRUE(ReadString(HKEY_CURRENT_USER, L"Software\\Lumaren\\Third", L"FPS").has_value());

    // This is the value of HKEY_LOCAL_MACHINE. As a LONG it is negative, and widening it with its
    // sign gives the same handle in a 64-bit process.
    ASSERT_EQ(f.storage->SetRegistryRootKey(static_cast<LONG>(0x80000002)), S_OK);
    EXPECT_EQ(f.object->LocationForTesting().root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(f.storage->SetRegistryRootKey(0x7FFFFFF0), E_INVALIDARG) << "neither a predefined root nor a key";
    EXPECT_EQ(f.object->LocationForTesting().root, HKEY_LOCAL_MACHINE);
    // One call puts back both the root and the path.
    ASSERT_EQ(f.storage->ResetRegistryLocation(), S_OK);
    EXPECT_EQ(f.object->LocationForTesting().root, HKEY_CURRENT_USER);
    EXPECT_EQ(f.object->LocationForTesting().keyPath, L"Software\\Lumaren\\Screen Capturing Filter\\");
}

// A host may open a key itself and hand its handle over as the root.
class HostOpenedKey : public ::testing::Test {
protected:
    static constexpr wchar_t kHostKey[] = L"Software\\Lumaren\\Host Opened";
    void SetUp() override {
        // A key left by an earlier run would bring its old values into the test.
        DeleteTree(HKEY_CURRENT_USER, kHostKey);
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kHostKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        // The handle is closed before the tree is deleted, because a deleted key lingers until its
        // last handle is closed. It is null if SetUp could not create the key.
        if (key) RegCloseKey(key);
        DeleteTree(HKEY_CURRENT_USER, kHostKey);
    }
    // The handle as a host passes it: its 32-bit value.
    LONG Value() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(key)); }
    // The location belongs to one filter, so each new filter needs this call. The path is relative
    // to the host's key, which puts the settings in its subkey Filter.
    void UseHostKey(LocalFilter& f) {
        ASSERT_EQ(f.storage->SetRegistryRootKey(Value()), S_OK);
        EXPECT_EQ(f.LastError(), L"No error.");
        // The filter keeps the very handle it was given, so the host must leave it open for as
        // long as the filter uses it.
        EXPECT_EQ(f.object->LocationForTesting().root, key);
        Bstr path(L"Filter");
        ASSERT_EQ(f.storage->SetRegistryKeyPath(path.get()), S_OK);
    }
    HKEY key = nullptr;
};

TEST_F(HostOpenedKey, SettingsAreSavedAndLoadedUnderIt) {
    {
        // This filter is gone before the second one is built, so the registry is all that carries
        // 800 and -12 across.
        LocalFilter f;
        UseHostKey(f);
        ASSERT_EQ(f.video->SetOutputWidth(800), S_OK);
        ASSERT_EQ(f.area->SetCaptureRectLeft(-12), S_OK);
        ASSERT_EQ(f.storage->SaveSettingsToRegistry(), S_OK);
    }
    // Reading by the full path from the user root shows that the values really lie below the
    // host's key.
    const std::wstring stored = std::wstring(kHostKey) + L"\\Filter";
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, stored, L"OutputWidth"), L"800");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, stored, L"CaptureRectLeft"), L"-12");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, stored, nullptr), L"0") << "CropRectEnabled in the default value";

    LocalFilter g;
    UseHostKey(g);
    // One saved value is taken out so that the load has a gap to fill.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, stored.c_str(), L"MouseSpotRadius");
    ASSERT_EQ(g.storage->LoadSettingsFromRegistry(), S_OK);
    const lumaren::FilterSettings s = g.object->SettingsForTesting();
    EXPECT_EQ(s.OutputWidth, 800);
    EXPECT_EQ(s.CaptureRectLeft, -12);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, stored, L"MouseSpotRadius"), L"60") << "a missing value is created there";
}

TEST_F(HostOpenedKey, HandlesThatAreNoOpenKeyAreRefused) {
    // A valid handle of the wrong kind. It is made before the key below is closed, so it cannot be
    // given that key's number.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kHostKey, 0, KEY_READ, &closed), ERROR_SUCCESS);
    RegCloseKey(closed);
    const struct {
        const char* name;
        LONG value;
    } cases[] = {
        {"an event", static_cast<LONG>(reinterpret_cast<intptr_t>(event))},
        {"a key closed before", static_cast<LONG>(reinterpret_cast<intptr_t>(closed))},
        {"the process itself", -1},
        {"no handle", 0},
        {"past the predefined roots", static_cast<LONG>(0x80000008)},
    };
    LocalFilter f;
    // A good root comes first, so that each refusal has something to leave unchanged.
    UseHostKey(f);
    for (const auto& c : cases) {
        EXPECT_EQ(f.storage->SetRegistryRootKey(c.value), E_INVALIDARG) << c.name;
        // The message shows the value as a signed number: 0x80000008 appears as -2147483640.
        EXPECT_EQ(f.LastError(), L"Registry root key '" + std::to_wstring(c.value) + L"' is invalid.") << c.name;
        EXPECT_EQ(f.object->LocationForTesting().root, key) << c.name << " replaced the host's key";
    }
    // Closed only after the loop, since the event case needs a live handle.
    CloseHandle(event);
}

}  // namespace
