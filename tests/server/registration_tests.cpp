// Self-registration of the DLL: class keys, the filter mapper's entry, and
// what unregistering removes.
#include <gtest/gtest.h>

#include <dshow.h>
#include <oleauto.h>

#include <cstring>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "directshow/registration.h"
#include "tests/support/device_helpers.h"
#include "tests/support/module_helpers.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;

// Registers and unregisters the DLL inside this process, then reads the result back from the
// registry and through the system's filter mapper. The tables of classes and interfaces drive both
// the checks after registering and those after removal, so the two cover the same keys. The
// fixture unregisters after each test. Two tests disturb the state on purpose: one registers the
// type library from a separate file beforehand, the other takes away the mapper's entry before
// unregistering.
struct ClassCase {
    const CLSID* clsid;
    const wchar_t* name;
};

// The three pages share one name, so only the class id tells their rows apart.
const ClassCase kClasses[] = {
    {&CLSID_LumarenScreenCapture, L"Lumaren Screen Capturing Filter"},
    {&CLSID_LumarenCaptureAreaPage, L"Screen Capturing Property Page"},
    {&CLSID_LumarenVideoPage, L"Screen Capturing Property Page"},
    {&CLSID_LumarenAboutPage, L"Screen Capturing Property Page"},
};

// The filter's entry in the legacy filter category: merit and pin flags
// from its FilterData, or nothing when it is not there.
struct MapperEntry {
    std::wstring friendlyName;
    DWORD merit = 0;
    DWORD pins = 0;
    DWORD firstPinFlags = 0;
};

// Only a missing moniker gives an empty result. An entry without FilterData comes back with merit,
// pins and flags at 0, which the registration test then reports as wrong values.
std::optional<MapperEntry> FindInLegacyCategory() {
    const ComPtr<IMoniker> moniker = FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture);
    if (!moniker) return std::nullopt;
    MapperEntry entry;
    entry.friendlyName = ReadBagText(moniker.Get(), L"FriendlyName").value_or(L"");
    const std::vector<BYTE> data = ReadBagBytes(moniker.Get(), L"FilterData").value_or(std::vector<BYTE>{});
    // version, merit, pin count, reserved; then per pin a signature and its flags.
    std::vector<DWORD> words(data.size() / sizeof(DWORD));
    // Copying avoids reading the byte buffer through a DWORD pointer. The division drops an
    // incomplete last word: 43 bytes give 10 words, and 40 bytes are copied.
    if (!words.empty()) std::memcpy(words.data(), data.data(), words.size() * sizeof(DWORD));
    if (words.size() > 2) {
        entry.merit = words[1];
        entry.pins = words[2];
    }
    // The header fills words 0 to 3, the first pin's signature is word 4 and its flags are word 5,
    // so at least six words must be there.
    if (entry.pins > 0 && words.size() > 5) entry.firstPinFlags = words[5];
    return entry;
}

// Asks the mapper itself, which shows that the stored data can be matched and not merely that it
// exists. False means either no match or a mapper that could not be used.
bool MapperMatchesVideoOutput() {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(mapper.GetAddressOf()))))
        return false;
    // One pair of major type and subtype, which is why the count passed below is 1 and not 2;
    // GUID_NULL leaves the subtype open.
    const GUID outputTypes[2] = {MEDIATYPE_Video, GUID_NULL};
    ComPtr<IEnumMoniker> found;
    // The merit argument is a lower limit and equals the filter's own merit, so a higher one would
    // leave the filter out. No input pin is asked for, but an output pin is.
    if (FAILED(mapper->EnumMatchingFilters(&found, 0, FALSE, MERIT_DO_NOT_USE, FALSE, 0, nullptr, nullptr,
                                           nullptr, FALSE, TRUE, 1, outputTypes, nullptr, nullptr)))
        return false;
    ComPtr<IMoniker> moniker;
    // At the end Next returns S_FALSE, which is also a success code, so the loop must compare with
    // S_OK. Each round releases the previous moniker before the pointer is filled again.
    while (found->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK)
        if (MonikerNamesClass(moniker.Get(), CLSID_LumarenScreenCapture)) return true;
    return false;
}

const IID* const kInterfaces[] = {&IID_ICaptureAreaProperties, &IID_IVideoProperties, &IID_IVersionProperties,
                                  &IID_IStorageProperties};

std::wstring LibraryKey() { return L"TypeLib\\" + dshow::GuidText(LIBID_LumarenScreenCaptureLib); }
// The module registers the library for its own platform.
const std::wstring kLibraryPlatformKey = sizeof(void*) == 8 ? L"\\1.0\\0\\win64" : L"\\1.0\\0\\win32";
std::wstring InterfaceKey(REFIID iid) { return L"Interface\\" + dshow::GuidText(iid); }

class Registration : public ::testing::Test {
protected:
    // The result is ignored because some tests have already unregistered, and a further attempt
    // may then fail.
    void TearDown() override { module.Unregister(); }
    LoadedModule module;
};

TEST_F(Registration, WritesFourClassKeysAndTheMapperEntry) {
    ASSERT_NE(module.Handle(), nullptr);
    ASSERT_EQ(module.Register(), S_OK);
    for (const ClassCase& c : kClasses) {
        const std::wstring key = ClassKey(*c.clsid);
        // The substitute text makes an absent key readable in the failure message.
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key, nullptr).value_or(L"<missing>"), c.name);
        const std::optional<std::wstring> server =
            ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", nullptr);
        ASSERT_TRUE(server.has_value());
        // Windows paths do not depend on case, so a different spelling of the same file passes.
        EXPECT_EQ(_wcsicmp(server->c_str(), ModuleDllPath().c_str()), 0) << *server;
        // Both lets the object be created directly in either kind of apartment.
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, key + L"\\InprocServer32", L"ThreadingModel"), L"Both");
    }
    const std::optional<MapperEntry> entry = FindInLegacyCategory();
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->friendlyName, L"Lumaren Screen Capturing Filter");
    // Automatic graph building passes over filters of this merit, so a host has to add this one
    // explicitly.
    EXPECT_EQ(entry->merit, static_cast<DWORD>(MERIT_DO_NOT_USE));
    EXPECT_EQ(entry->pins, 1u);
    // Only the output bit is tested, as the word may carry other flags.
    EXPECT_NE(entry->firstPinFlags & REG_PINFLAG_B_OUTPUT, 0u) << "the one pin is an output";
    EXPECT_TRUE(MapperMatchesVideoOutput()) << "found as a filter with a video output pin";

    // The type library in the module, with its interfaces for the universal marshaler.
    const std::optional<std::wstring> library = ReadString(HKEY_CLASSES_ROOT, LibraryKey() + kLibraryPlatformKey, nullptr);
    ASSERT_TRUE(library.has_value()) << "the type library is not registered";
    EXPECT_EQ(_wcsicmp(library->c_str(), ModuleDllPath().c_str()), 0) << "the library's file is another one";
    for (const IID* iid : kInterfaces) {
        // The proxy-stub class is shared by many interfaces; the TypeLib value beside it tells the
        // marshaler which library describes this one, so both are needed.
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, InterfaceKey(*iid) + L"\\ProxyStubClsid32", nullptr),
                  L"{00020424-0000-0000-C000-000000000046}");
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, InterfaceKey(*iid) + L"\\TypeLib", nullptr),
                  dshow::GuidText(LIBID_LumarenScreenCaptureLib));
    }
}

TEST_F(Registration, SecondRegistrationStillSucceeds) {
    ASSERT_EQ(module.Register(), S_OK);
    ASSERT_EQ(module.Register(), S_OK);
    EXPECT_TRUE(FindInLegacyCategory().has_value());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_LumarenAboutPage)));
}

TEST_F(Registration, UnregisterRemovesEverything) {
    ASSERT_EQ(module.Register(), S_OK);
    ASSERT_EQ(module.Unregister(), S_OK);
    for (const ClassCase& c : kClasses)
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*c.clsid)));
    EXPECT_FALSE(FindInLegacyCategory().has_value());
    // The key is checked without the version and platform suffix, so a leftover of another version
    // or platform fails too.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, LibraryKey()));
    for (const IID* iid : kInterfaces) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, InterfaceKey(*iid)));
}

// An earlier installation registered the library's separate file.
TEST_F(Registration, RegistrationTakesOverALibraryRegisteredFromItsFile) {
    const std::wstring dll = ModuleDllPath();
    // Cutting three characters keeps the dot, so a path ending in name.dll becomes one ending in
    // name.tlb.
    const std::wstring file = dll.substr(0, dll.size() - 3) + L"tlb";
    ComPtr<ITypeLib> library;
    // This stores the path of the .tlb file under the library's key, giving the following
    // registration a foreign value to replace.
    ASSERT_EQ(LoadTypeLibEx(file.c_str(), REGKIND_REGISTER, &library), S_OK);
    library.Reset();
    ASSERT_EQ(module.Register(), S_OK);
    const std::optional<std::wstring> registered =
        ReadString(HKEY_CLASSES_ROOT, LibraryKey() + kLibraryPlatformKey, nullptr);
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(_wcsicmp(registered->c_str(), dll.c_str()), 0);
    ASSERT_EQ(module.Unregister(), S_OK);
    // Removal must work as well for a library that was first registered from the other file.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, LibraryKey()));
}

TEST_F(Registration, UnregisterWithoutMapperEntryFailsAndKeepsTheKeys) {
    ASSERT_EQ(module.Register(), S_OK);
    // Only the mapper's entry goes; the class keys stay.
    ComPtr<IFilterMapper2> mapper;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                               reinterpret_cast<void**>(mapper.GetAddressOf())),
              S_OK);
    ASSERT_EQ(mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_LumarenScreenCapture),
              S_OK);
    // With the mapper's entry gone, unregistering has to report the failure and leave the class
    // keys and the library as they were, not half removed.
    const HRESULT hr = module.Unregister();
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    for (const ClassCase& c : kClasses)
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*c.clsid)));
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, LibraryKey())) << "the library goes with the classes";
    // Restores the mapper's entry so that the unregistration in TearDown can succeed; otherwise
    // the class keys would outlive the test.
    module.Register();
}

}  // namespace
