// The control interfaces carried from a host's single-threaded apartment to
// its multithreaded one, as C#, Python and multi-threaded hosts need: the
// universal marshaler works from the type library that a plain regsvr32
// registers, and nothing crosses once regsvr32 /u has removed it.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <optional>
#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "directshow/registration.h"
#include "resources/version.h"
#include "tests/support/device_helpers.h"
#include "tests/support/filter_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"
#include "tests/support/worker_thread.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;
using dshow::GuidText;

// The universal marshaler's proxy-stub class.
constexpr wchar_t kUniversalMarshaler[] = L"{00020424-0000-0000-C000-000000000046}";

std::wstring InterfaceKey(REFIID iid) { return L"Interface\\" + GuidText(iid); }

// Calls through a proxy in the multithreaded apartment, each checked by
// what the object in the host's apartment then holds.
struct InterfaceCase {
    const char* name;
    const IID* iid;
    std::function<void(IUnknown* proxy)> call;
    std::function<void(LocalFilter& f)> check;
};

template <typename I>
I* As(IUnknown* unknown) {
    return static_cast<I*>(unknown);
}

const InterfaceCase kInterfaces[] = {
    {"ICaptureAreaProperties", &IID_ICaptureAreaProperties,
     [](IUnknown* proxy) {
         auto* area = As<ICaptureAreaProperties>(proxy);
         EXPECT_EQ(area->SetCaptureRectLeft(123), S_OK);
         LONG left = 0;
         EXPECT_EQ(area->GetCaptureRectLeft(&left), S_OK);
         EXPECT_EQ(left, 123);
         Bstr title(L"Fenster \u00FC");
         EXPECT_EQ(area->SetWindowToCapture(title.get()), S_OK);
         // The crop switch reads 1, not -1, through the marshaler too.
         EXPECT_EQ(area->SetCropRectEnabled(2), S_OK);
         VARIANT_BOOL enabled = VARIANT_FALSE;
         EXPECT_EQ(area->GetCropRectEnabled(&enabled), S_OK);
         EXPECT_EQ(enabled, 1);
     },
     [](LocalFilter& f) {
         const lumaren::FilterSettings s = f.object->SettingsForTesting();
         EXPECT_EQ(s.CaptureRectLeft, 123);
         EXPECT_EQ(s.WindowToCapture, L"Fenster \u00FC");
         EXPECT_TRUE(s.CropRectEnabled);
     }},
    {"IVideoProperties", &IID_IVideoProperties,
     [](IUnknown* proxy) {
         auto* video = As<IVideoProperties>(proxy);
         EXPECT_EQ(video->SetFPS(12.5f), S_OK);
         Bstr caption(L"Caption across apartments");
         EXPECT_EQ(video->SetCaptionText(caption.get()), S_OK);
         Bstr read;
         EXPECT_EQ(video->GetCaptionText(read.put()), S_OK);
         EXPECT_EQ(read.str(), L"Caption across apartments");
         LONG width = 0, height = 0;
         EXPECT_EQ(video->GetSourceSize(&width, &height), S_OK);
         EXPECT_GT(width, 0);
         EXPECT_GT(height, 0);
         // The device context travels as a pointer-sized integer.
         EXPECT_EQ(video->SetPreview(nullptr, 0, 0, 10, 10, 5), S_OK);
         EXPECT_EQ(video->SetOutputWidth(0), E_INVALIDARG) << "a refusal comes back as it is";
     },
     [](LocalFilter& f) {
         const lumaren::FilterSettings s = f.object->SettingsForTesting();
         EXPECT_EQ(s.FPS, 12.5f);
         EXPECT_EQ(s.CaptionText, L"Caption across apartments");
         EXPECT_EQ(s.PreviewInterval, 5);
         EXPECT_EQ(f.LastError(), L"Output width '0' is invalid.");
     }},
    {"IVersionProperties", &IID_IVersionProperties,
     [](IUnknown* proxy) {
         auto* version = As<IVersionProperties>(proxy);
         Bstr text;
         EXPECT_EQ(version->GetVersion(text.put()), S_OK);
         EXPECT_EQ(text.str(), LUMAREN_VERSION_WIDE_TEXT);
         EXPECT_EQ(version->GetLastErrorText(text.put()), S_OK);
         EXPECT_EQ(text.str(), L"No error.");
     },
     [](LocalFilter&) {}},
    {"IStorageProperties", &IID_IStorageProperties,
     [](IUnknown* proxy) {
         auto* storage = As<IStorageProperties>(proxy);
         Bstr path(L"Software\\Lumaren\\Marshalled");
         EXPECT_EQ(storage->SetRegistryKeyPath(path.get()), S_OK);
         EXPECT_EQ(storage->SetRegistryRootKey(static_cast<LONG>(0x80000002)), S_OK);
     },
     [](LocalFilter& f) {
         const lumaren::RegistryLocation location = f.object->LocationForTesting();
         EXPECT_EQ(location.keyPath, L"Software\\Lumaren\\Marshalled\\");
         EXPECT_EQ(location.root, HKEY_LOCAL_MACHINE);
     }},
};

// Marshals the filter's interface in this (single-threaded) apartment and
// unmarshals it in a worker of the multithreaded one, where body runs with
// the proxy; the result of marshalling and of unmarshalling.
struct Crossing {
    HRESULT marshalled = E_FAIL;
    HRESULT unmarshalled = E_FAIL;
    bool proxy = false;  // the worker got another pointer than the object's
};

Crossing CrossToMta(IUnknown* object, REFIID iid, const std::function<void(IUnknown*)>& body) {
    Crossing crossing;
    ComPtr<IUnknown> direct;
    object->QueryInterface(iid, reinterpret_cast<void**>(direct.GetAddressOf()));
    IStream* stream = nullptr;
    crossing.marshalled = CoMarshalInterThreadInterfaceInStream(iid, direct.Get(), &stream);
    if (FAILED(crossing.marshalled)) return crossing;
    Worker worker([&] {
        ComPtr<IUnknown> proxy;
        crossing.unmarshalled =
            CoGetInterfaceAndReleaseStream(stream, iid, reinterpret_cast<void**>(proxy.GetAddressOf()));
        if (FAILED(crossing.unmarshalled)) return;
        crossing.proxy = proxy.Get() != direct.Get();
        body(proxy.Get());
    });
    // The calls are served by this apartment's message loop.
    EXPECT_TRUE(WaitServingMessages(worker.Done(), 30000)) << "the worker's calls did not end";
    return crossing;
}

// regsvr32's exit code. Once in a loaded full run the program could not be
// started at all (no exit code); a second start is tried then.
std::optional<DWORD> Regsvr32(const std::wstring& arguments) {
    const std::optional<DWORD> code = RunRegsvr32(arguments);
    return code ? code : RunRegsvr32(arguments);
}

class Marshalling : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Regsvr32(L""), 0u) << "regsvr32"; }
    void TearDown() override { Regsvr32(L"/u"); }
};

TEST_F(Marshalling, EachInterfaceCrossesToTheMultithreadedApartmentAfterRegsvr32) {
    for (const InterfaceCase& c : kInterfaces) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, InterfaceKey(*c.iid) + L"\\ProxyStubClsid32", nullptr),
                  kUniversalMarshaler);
        LocalFilter f;
        const Crossing crossing = CrossToMta(f.filter.Get(), *c.iid, c.call);
        ASSERT_EQ(crossing.marshalled, S_OK) << std::hex << crossing.marshalled;
        ASSERT_EQ(crossing.unmarshalled, S_OK) << std::hex << crossing.unmarshalled;
        EXPECT_TRUE(crossing.proxy) << "the worker called through a proxy";
        c.check(f);
    }
}

TEST_F(Marshalling, TheRegisteredLibraryIsTheOneInTheModule) {
    ComPtr<ITypeLib> library;
    ASSERT_EQ(LoadRegTypeLib(LIBID_LumarenScreenCaptureLib, 1, 0, LOCALE_NEUTRAL, &library), S_OK);
    Bstr path;
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_LumarenScreenCaptureLib, 1, 0, LOCALE_NEUTRAL, path.put()), S_OK);
    EXPECT_EQ(_wcsicmp(path.get(), ModuleDllPath().c_str()), 0) << "the registered file is another one";
    for (const InterfaceCase& c : kInterfaces) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(library->GetTypeInfoOfGuid(*c.iid, &info), S_OK) << c.name;
        EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, InterfaceKey(*c.iid) + L"\\TypeLib", nullptr),
                  GuidText(LIBID_LumarenScreenCaptureLib))
            << c.name;
    }
}

TEST_F(Marshalling, NoInterfaceCrossesAfterRegsvr32U) {
    ASSERT_EQ(Regsvr32(L"/u"), 0u) << "regsvr32 /u";
    Bstr path;
    EXPECT_TRUE(FAILED(QueryPathOfRegTypeLib(LIBID_LumarenScreenCaptureLib, 1, 0, LOCALE_NEUTRAL, path.put())))
        << "the library is still registered";
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L"TypeLib\\" + GuidText(LIBID_LumarenScreenCaptureLib)));
    for (const InterfaceCase& c : kInterfaces) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, InterfaceKey(*c.iid)));
        LocalFilter f;
        const Crossing crossing = CrossToMta(f.filter.Get(), *c.iid, [](IUnknown*) {});
        EXPECT_TRUE(FAILED(crossing.marshalled)) << std::hex << crossing.marshalled;
    }
    // What the filter is besides its own interfaces still crosses.
    LocalFilter f;
    EXPECT_EQ(CrossToMta(f.filter.Get(), IID_IBaseFilter, [](IUnknown*) {}).unmarshalled, S_OK);
}

}  // namespace
