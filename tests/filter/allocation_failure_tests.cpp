// Running out of memory inside a COM call: every allocation a setter (or
// the creation of the filter) makes is made to fail in turn, once; the call
// must return E_OUTOFMEMORY and leave the filter exactly as it was, and the
// same call must then succeed.
//
// The failure is armed for the calling thread only, right around the call
// under test (tests/support/failing_allocations).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "directshow/media_type.h"
#include "directshow/unknown.h"
#include "filter/stored_settings.h"
#include "server/class_table.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/module_helpers.h"
#include "tests/support/test_windows.h"


namespace {

using namespace testing_support;

// Runs call with the allocation after `succeeding` others failing; whether
// that allocation was reached.
template <typename Call>
bool FailingAllocation(long succeeding, Call call, HRESULT* result) {
    allocationFailed = false;
    allocationsBeforeFailure = succeeding;
    *result = call();
    allocationsBeforeFailure = -1;
    return allocationFailed;
}

// Everything of a filter that a setter may change: every stored setting in
// its text form, the settings that are not stored, the location, the
// overlays and what the pin was handed.
std::vector<std::wstring> StateOf(LocalFilter& f) {
    const lumaren::FilterSettings s = f.object->SettingsForTesting();
    std::vector<std::wstring> state;
    for (const lumaren::StoredSetting& entry : lumaren::StoredSettings())
        state.push_back(std::wstring(entry.name) + L"=" + lumaren::SettingText(entry, s));
    const lumaren::RegistryLocation location = f.object->LocationForTesting();
    auto number = [](auto value) { return std::to_wstring(value); };
    state.insert(state.end(), {
        L"caption=" + s.CaptionText,
        L"error=" + s.LastErrorText,
        L"handle=" + number(reinterpret_cast<uintptr_t>(s.WindowHandleToCapture)),
        L"mask=" + number(s.MaskRect.left) + L"," + number(s.MaskRect.top) + L"," + number(s.MaskRect.width) +
            L"," + number(s.MaskRect.height),
        L"source=" + number(s.SourceWidth) + L"x" + number(s.SourceHeight),
        L"frame window=" + number(s.FrameWindowMode),
        L"root=" + number(reinterpret_cast<uintptr_t>(location.root)),
        L"path=" + location.keyPath,
    });
    LONG overlays = 0;
    f.video->GetOverlayCount(&overlays);
    state.push_back(L"overlays=" + number(overlays));
    const lumaren::AppliedSettings& a = f.Pin().Applied();
    state.insert(state.end(), {
        L"pin output=" + number(a.outputWidth) + L"x" + number(a.outputHeight),
        L"pin capture=" + number(a.geometry.CaptureLeft) + L"," + number(a.geometry.CaptureTop) + L"," +
            number(a.geometry.CaptureWidth) + L"," + number(a.geometry.CaptureHeight),
        L"pin folder=" + a.screenshots.folder,
        L"pin masks=" + number(f.Pin().MaskRectsForTesting().Rects().size()),
        L"pin window=" + number(reinterpret_cast<uintptr_t>(f.Pin().CapturedForTesting().handle)),
        L"pin caption right=" + number(f.Pin().CaptionStateForTesting().Rect().right),
    });
    return state;
}

struct SetterCase {
    const char* name;
    std::function<HRESULT(LocalFilter&)> call;
    // The overlay methods report any failure to add as E_FAIL.
    HRESULT alsoAllowed = E_OUTOFMEMORY;
};

// Arguments made before the failure is armed.
const std::wstring kLongText(300, L'x');
const std::wstring kLongFolder = L"C:\\" + kLongText;

const SetterCase kSetters[] = {
    {"SetCaptionText", [](LocalFilter& f) { return f.video->SetCaptionText(Bstr(kLongText).get()); }},
    {"SetOutputWidth", [](LocalFilter& f) { return f.video->SetOutputWidth(800); }},
    {"SetScreenshotOutputFolder",
     [](LocalFilter& f) { return f.video->SetScreenshotOutputFolder(Bstr(kLongFolder).get()); }},
    {"SetWindowToCapture (searched)",
     [](LocalFilter& f) { return f.area->SetWindowToCapture(Bstr(L"Allocation Target").get()); }},
    {"AddMaskRect", [](LocalFilter& f) { return f.area->AddMaskRect(1, 2, 30, 40); }},
    {"SetRegistryKeyPath",
     [](LocalFilter& f) { return f.storage->SetRegistryKeyPath(Bstr(L"Software\\Lumaren\\Allocation").get()); }},
    {"ResetRegistryLocation", [](LocalFilter& f) { return f.storage->ResetRegistryLocation(); }},
    {"LoadSettingsFromRegistry", [](LocalFilter& f) { return f.storage->LoadSettingsFromRegistry(); }},
    {"AddTextOverlay",
     [](LocalFilter& f) {
         return f.video->AddTextOverlay(1, 1, Bstr(kLongText).get(), Bstr(L"").get(), 12, 0, 0, 0, 0);
     },
     E_FAIL},
    {"AddTextOverlay with placeholders",
     [](LocalFilter& f) {
         return f.video->AddTextOverlay(1, 1, Bstr(L"{RUNNINGSEC} of {CURRENTYEAR}").get(), Bstr(L"").get(), 12,
                                        0, 0, 0, 0);
     },
     E_FAIL},
    {"GetSourceSize",
     [](LocalFilter& f) {
         LONG width = 0, height = 0;
         return f.video->GetSourceSize(&width, &height);
     }},
};

constexpr long kMostAllocations = 5000;

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren\\Allocation");
        // A window mode, so that updates search for the window by its title.
        f.area->SetCaptureAreaSource(lumaren::Window);
        f.storage->SetRegistryKeyPath(Bstr(L"Software\\Lumaren\\Allocation").get());
        f.storage->SaveSettingsToRegistry();
        f.storage->ResetRegistryLocation();
        const std::wstring storedWidth = L"777";
        WriteValue(HKEY_CURRENT_USER, L"Software\\Lumaren\\Screen Capturing Filter", L"OutputWidth", REG_SZ,
                   storedWidth.c_str(), static_cast<DWORD>((storedWidth.size() + 1) * sizeof(wchar_t)));
    }
    void TearDown() override {
        DeleteTree(HKEY_CURRENT_USER, L"Software\\Lumaren\\Allocation");
        DeleteTree(HKEY_CURRENT_USER, kSettingsKey);
    }

    TestWindow target{L"Allocation Target", 50, 50, 300, 200};
    LocalFilter f;
};

// Fails each allocation of the call in turn; each failure must give
// E_OUTOFMEMORY (or alsoAllowed) and leave the filter as it was.
void ExpectEveryFailureUndone(LocalFilter& f, const std::function<HRESULT()>& call,
                              HRESULT alsoAllowed = E_OUTOFMEMORY) {
    long reached = 0;
    for (long succeeding = 0; succeeding < kMostAllocations; ++succeeding) {
        const std::vector<std::wstring> before = StateOf(f);
        HRESULT hr = E_FAIL;
        if (!FailingAllocation(succeeding, call, &hr)) {
            EXPECT_TRUE(SUCCEEDED(hr)) << "with every allocation granted: " << std::hex << hr;
            break;
        }
        ++reached;
        ASSERT_TRUE(hr == E_OUTOFMEMORY || hr == alsoAllowed) << "allocation " << succeeding << ": " << std::hex << hr;
        ASSERT_EQ(StateOf(f), before) << "allocation " << succeeding << " changed the filter";
    }
    EXPECT_GT(reached, 0) << "the call allocates nothing that could fail";
    EXPECT_LT(reached, kMostAllocations);
}

TEST_F(AllocationFailure, EveryAllocationOfASetterFailingGivesOutOfMemoryAndAnUnchangedFilter) {
    for (const SetterCase& c : kSetters) {
        SCOPED_TRACE(c.name);
        ExpectEveryFailureUndone(f, [&] { return c.call(f); }, c.alsoAllowed);
    }
}

// The pin's stream configuration changes the settings as a setter does.
TEST_F(AllocationFailure, EveryAllocationOfSetFormatFailingGivesOutOfMemoryAndAnUnchangedFilter) {
    Microsoft::WRL::ComPtr<IAMStreamConfig> config;
    ASSERT_EQ(f.Pin().NonDelegatingQueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf())),
              S_OK);
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    ASSERT_GT(count, 1);
    AM_MEDIA_TYPE* other = nullptr;
    std::vector<BYTE> caps(static_cast<size_t>(size));
    ASSERT_EQ(config->GetStreamCaps(count - 1, &other, caps.data()), S_OK);
    ExpectEveryFailureUndone(f, [&] { return config->SetFormat(other); });
    dshow::DeleteMediaType(other);
}

TEST_F(AllocationFailure, EveryAllocationOfTheCreationFailingGivesOutOfMemoryAndNoObject) {
    Microsoft::WRL::ComPtr<IClassFactory> factory;
    ASSERT_EQ(dshow::GetClassObject(lumaren::ModuleClassTable(), CLSID_LumarenScreenCapture, IID_IClassFactory,
                                    reinterpret_cast<void**>(factory.GetAddressOf())),
              S_OK);
    long reached = 0;
    for (long succeeding = 0; succeeding < kMostAllocations; ++succeeding) {
        const LONG objects = dshow::ModuleCounts::Objects();
        IBaseFilter* made = nullptr;
        HRESULT hr = E_FAIL;
        const bool failed = FailingAllocation(
            succeeding,
            [&] { return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&made)); },
            &hr);
        if (!failed) {
            EXPECT_EQ(hr, S_OK);
            ASSERT_NE(made, nullptr);
            made->Release();
            EXPECT_EQ(dshow::ModuleCounts::Objects(), objects);
            break;
        }
        ++reached;
        ASSERT_EQ(hr, E_OUTOFMEMORY) << "allocation " << succeeding;
        ASSERT_EQ(made, nullptr);
        ASSERT_EQ(dshow::ModuleCounts::Objects(), objects) << "allocation " << succeeding << " left an object";
    }
    EXPECT_GT(reached, 0);
}

}  // namespace
