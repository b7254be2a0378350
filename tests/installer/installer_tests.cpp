// The installer and its uninstaller, run silently as an administrator's
// script runs them: what the machine holds after each, and the installed
// filter at work.
#include <gtest/gtest.h>

#include <dshow.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "tests/support/device_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumarenScreenCapture";

const CLSID* const kClasses[] = {&CLSID_LumarenScreenCapture, &CLSID_LumarenCaptureAreaPage,
                                 &CLSID_LumarenVideoPage, &CLSID_LumarenAboutPage};
const IID* const kInterfaces[] = {&IID_ICaptureAreaProperties, &IID_IVideoProperties, &IID_IVersionProperties,
                                  &IID_IStorageProperties};
const wchar_t* const kInstalledFiles[] = {
    L"LumarenScreenCapture.dll",      L"LumarenScreenCapture.tlb",        L"README.md",
    L"include\\LumarenScreenCapture.h", L"include\\LumarenScreenCapture.idl", L"examples\\record_region.c",
    L"tools\\lumaren-record.exe",     L"tools\\lumaren-graph-info.exe",   L"tools\\record_region.exe",
    L"uninstall.exe",
};

// The setup program: a Windows path, or a Unix one that Wine translates.
std::wstring SetupPath() {
    const char* value = std::getenv("LUMAREN_SETUP");
    if (!value) return {};
    using ToDos = LPWSTR(CDECL*)(LPCSTR);
    const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (value[0] == '/' && toDos) {
        LPWSTR dos = toDos(value);
        if (!dos) return {};
        std::wstring path(dos);
        HeapFree(GetProcessHeap(), 0, dos);
        return path;
    }
    return std::wstring(value, value + std::strlen(value));
}

std::wstring InstallFolder() {
    wchar_t folder[MAX_PATH];
    ExpandEnvironmentStringsW(L"%ProgramFiles%\\Lumaren Screen Capture", folder, MAX_PATH);
    return folder;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring GuidKey(const wchar_t* root, REFGUID guid) {
    wchar_t text[39];
    StringFromGUID2(guid, text, 39);
    return std::wstring(root) + text;
}

bool CameraEntryExists() {
    return KeyExists(HKEY_CLASSES_ROOT, CategoryEntryKey(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture));
}

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        setup = SetupPath();
        ASSERT_FALSE(setup.empty()) << "LUMAREN_SETUP names no installer";
        ASSERT_TRUE(FileExists(setup)) << "no installer at the path LUMAREN_SETUP names";
        folder = InstallFolder();
        // What an interrupted earlier run left behind.
        if (FileExists(folder + L"\\uninstall.exe")) Uninstall();
        RemoveDirectoryW(folder.c_str());
        ASSERT_FALSE(FileExists(folder)) << "another installation is in " << folder;
    }
    void TearDown() override {
        // Whatever a failed check left behind, for the tests that follow.
        if (FileExists(folder + L"\\uninstall.exe")) Uninstall();
    }

    std::optional<DWORD> Install(const std::wstring& options = {}) {
        return RunProgram(L"\"" + setup + L"\" /S" + options);
    }
    // As a user or a script starts it: the uninstaller hands its work to a
    // copy of itself, which RunProgram waits for too.
    std::optional<DWORD> Uninstall() { return RunProgram(L"\"" + folder + L"\\uninstall.exe\" /S"); }

    void ExpectInstalled() {
        for (const wchar_t* file : kInstalledFiles)
            EXPECT_TRUE(FileExists(folder + L"\\" + file)) << "missing " << file;
        for (const CLSID* clsid : kClasses) {
            const std::optional<std::wstring> server =
                ReadString(HKEY_CLASSES_ROOT, ClassKey(*clsid) + L"\\InprocServer32", nullptr);
            ASSERT_TRUE(server.has_value()) << "a class key is missing";
            EXPECT_EQ(_wcsicmp(server->c_str(), (folder + L"\\LumarenScreenCapture.dll").c_str()), 0)
                << "the class is served by another module";
        }
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT,
                              CategoryEntryKey(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture)));
        const std::optional<std::wstring> library = ReadString(
            HKEY_CLASSES_ROOT, GuidKey(L"TypeLib\\", LIBID_LumarenScreenCaptureLib) + L"\\1.0\\0\\win64", nullptr);
        ASSERT_TRUE(library.has_value()) << "the type library is not registered";
        EXPECT_EQ(_wcsicmp(library->c_str(), (folder + L"\\LumarenScreenCapture.dll").c_str()), 0)
            << "the registered library is not the one the DLL holds";
        for (const IID* iid : kInterfaces)
            EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, GuidKey(L"Interface\\", *iid) + L"\\ProxyStubClsid32", nullptr),
                      L"{00020424-0000-0000-C000-000000000046}")
                << "an interface is not marshalled by the universal marshaler";
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), folder);
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"),
                  L"\"" + folder + L"\\uninstall.exe\" /S");
    }

    void ExpectNothingLeft() {
        for (const wchar_t* file : kInstalledFiles) EXPECT_FALSE(FileExists(folder + L"\\" + file)) << "left: " << file;
        EXPECT_FALSE(FileExists(folder)) << "the installation folder is left";
        for (const CLSID* clsid : kClasses) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*clsid)));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT,
                               CategoryEntryKey(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture)))
            << "the filter mapper's entry is left";
        EXPECT_FALSE(CameraEntryExists()) << "the camera entry is left";
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, GuidKey(L"TypeLib\\", LIBID_LumarenScreenCaptureLib)));
        for (const IID* iid : kInterfaces) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, GuidKey(L"Interface\\", *iid)));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "still listed under installed programs";
    }

    std::wstring setup;
    std::wstring folder;
};

TEST_F(Installer, SilentInstallGivesAWorkingFilterAndSilentUninstallRemovesEverything) {
    ASSERT_EQ(Install(), 0u);
    ExpectInstalled();
    EXPECT_TRUE(CameraEntryExists()) << "the camera entry is chosen by default";
    {
        // A host creates the installed filter by its class id and streams.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        GrabberGraph graph;
        ASSERT_EQ(graph.Build(filter.Get()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        EXPECT_TRUE(graph.callback.WaitFor(3, 10000)) << "no frames from the installed filter";
        graph.Stop();
        // And a camera host finds it among the video input devices.
        const ComPtr<IMoniker> camera = FindInCategory(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(ReadBagText(camera.Get(), L"FriendlyName"), L"Lumaren Screen Capturing Filter");
    }
    // The installed DLL goes before the uninstaller deletes it.
    CoFreeUnusedLibrariesEx(0, 0);

    ASSERT_TRUE(Uninstall().has_value()) << "the uninstaller did not end";
    ExpectNothingLeft();
}

TEST_F(Installer, SilentInstallWithoutTheCameraEntry) {
    ASSERT_EQ(Install(L" /NOCAMERA"), 0u);
    ExpectInstalled();
    EXPECT_FALSE(CameraEntryExists());
    ASSERT_TRUE(Uninstall().has_value());
    ExpectNothingLeft();
}

}  // namespace
