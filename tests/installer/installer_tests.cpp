// The installer and its uninstaller, run silently as an administrator's
// script runs them: what the machine holds after each, and the installed
// filter at work.
#include <gtest/gtest.h>

#include <dshow.h>
#include <shlobj.h>
#include <shobjidl.h>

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

// Runs the real installer and uninstaller as child processes and then inspects the machine: files,
// both registry views, Start menu links and the text of the installed README. The fixture takes
// the installer's path from the environment and refuses to start while the installation folder
// exists. The same tables drive the check after installing and the check after uninstalling, so an
// entry added to one of them is looked for in both. The tests share one machine-wide installation,
// so they have to run one after another, and TearDown clears what a failed test leaves.
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\LumarenScreenCapture";

// Each class needs its own InprocServer32 key in both registry views, and its whole key must be
// gone after uninstalling.
const CLSID* const kClasses[] = {&CLSID_LumarenScreenCapture, &CLSID_LumarenCaptureAreaPage,
                                 &CLSID_LumarenVideoPage, &CLSID_LumarenAboutPage};
const IID* const kInterfaces[] = {&IID_ICaptureAreaProperties, &IID_IVideoProperties, &IID_IVersionProperties,
                                  &IID_IStorageProperties};
// Paths below the installation folder. Because uninstall.exe is listed, ExpectNothingLeft also
// demands that the uninstaller itself is gone, which is why the in-place test makes its own checks
// instead.
const wchar_t* const kInstalledFiles[] = {
    L"LumarenScreenCapture.dll",        L"LumarenScreenCapture.tlb",          L"README.txt",
    L"x86\\LumarenScreenCapture.dll",   L"x86\\LumarenScreenCapture.tlb",
    L"include\\LumarenScreenCapture.h", L"include\\LumarenScreenCapture.idl", L"examples\\record_region.c",
    L"tools\\lumaren-record.exe",       L"tools\\lumaren-graph-info.exe",     L"tools\\record_region.exe",
    L"tools\\lumaren-properties.exe",   L"uninstall.exe",
};

// The Start menu entries, for every user, and what each opens.
struct StartMenuEntry {
    const wchar_t* link;
    const wchar_t* target;  // below the installation folder
};
const StartMenuEntry kStartMenu[] = {
    {L"Lumaren Screen Capture settings.lnk", L"tools\\lumaren-properties.exe"},
    {L"Lumaren Screen Capture Read me.lnk", L"README.txt"},
};

// The buffer starts zeroed, so it is a terminated string even if the call writes nothing to it.
std::wstring StartMenuFolder() {
    wchar_t programs[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::wstring(programs) + L"\\Lumaren Screen Capture";
}

// The file a shortcut opens, or empty.
std::wstring LinkTarget(const std::wstring& link) {
    // The shell's link object reads the .lnk file through its IPersistFile side. COM must be
    // initialised on the calling thread; otherwise the creation fails and the empty result makes
    // the comparison in ExpectInstalled fail.
    Microsoft::WRL::ComPtr<IShellLinkW> shell;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    // Each step needs the one before it, and the || chain stops at the first that fails, so no
    // null pointer is used.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(shell.GetAddressOf()))) ||
        FAILED(shell.As(&file)) || FAILED(file->Load(link.c_str(), STGM_READ)))
        return {};
    wchar_t target[MAX_PATH] = {};
    if (FAILED(shell->GetPath(target, MAX_PATH, nullptr, 0))) return {};
    return target;
}

// Opened in binary mode so that "\r\n" arrives unchanged; the README test looks at the line ends.
// A file that cannot be opened gives an empty text.
std::string FileText(const std::wstring& path) {
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// A file the environment names: a Windows path, or a Unix one that Wine
// translates; empty when it names none.
std::wstring PathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return {};
    using ToDos = LPWSTR(CDECL*)(LPCSTR);
    // Wine's kernel32 exports this function and Windows' own does not, so a null pointer here
    // means plain Windows and the value is used as it stands.
    const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    // A leading slash marks a Unix path: with Wine's usual drive mapping "/tmp/setup.exe" becomes
    // "Z:\tmp\setup.exe". A Windows path skips the translation under Wine as well.
    if (value[0] == '/' && toDos) {
        LPWSTR dos = toDos(value);
        if (!dos) return {};
        std::wstring path(dos);
        // Wine allocates the result on the process heap and leaves it to the caller, so it is
        // freed here once the copy is made.
        HeapFree(GetProcessHeap(), 0, dos);
        return path;
    }
    return std::wstring(value, value + std::strlen(value));
}

// Each module is registered in the registry view of its own width.
struct ModuleView {
    const wchar_t* name;
    // The KEY_WOW64 flag that selects the registry view, whatever the width of the test process.
    REGSAM view;
    const wchar_t* module;    // below the installation folder
    // The last part of the type library's key, as in TypeLib\{id}\1.0\0\win64.
    const wchar_t* platform;  // of its type library
};
const ModuleView kViews[] = {
    {L"64-bit", KEY_WOW64_64KEY, L"LumarenScreenCapture.dll", L"win64"},
    {L"32-bit", KEY_WOW64_32KEY, L"x86\\LumarenScreenCapture.dll", L"win32"},
};

// The folder the installer is expected to choose by itself, since no test passes it one.
// %ProgramFiles% follows the width of the process: a 32-bit test on 64-bit Windows would get the
// x86 folder.
std::wstring InstallFolder() {
    wchar_t folder[MAX_PATH];
    ExpandEnvironmentStringsW(L"%ProgramFiles%\\Lumaren Screen Capture", folder, MAX_PATH);
    return folder;
}

// True for folders too, which the checks of the installation and Start menu folders rely on.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A GUID in braces takes 38 characters, and the terminator makes 39. The root must end in a
// backslash, as in "TypeLib\\", because the GUID is appended directly.
std::wstring GuidKey(const wchar_t* root, REFGUID guid) {
    wchar_t text[39];
    StringFromGUID2(guid, text, 39);
    return std::wstring(root) + text;
}

bool CameraEntryExists(REGSAM view) {
    return KeyExists(HKEY_CLASSES_ROOT, CategoryEntryKey(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture),
                     view);
}
// True if either view has the entry, so expecting it to be false proves that both are clear. The
// stricter function below is for expecting presence; its negation would accept an entry left in
// one view.
bool CameraEntryExists() { return CameraEntryExists(KEY_WOW64_64KEY) || CameraEntryExists(KEY_WOW64_32KEY); }
bool CameraEntryInBothViews() { return CameraEntryExists(KEY_WOW64_64KEY) && CameraEntryExists(KEY_WOW64_32KEY); }

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        setup = PathFromEnvironment("LUMAREN_SETUP");
        ASSERT_FALSE(setup.empty()) << "LUMAREN_SETUP names no installer";
        ASSERT_TRUE(FileExists(setup)) << "no installer at the path LUMAREN_SETUP names";
        folder = InstallFolder();
        // What an interrupted earlier run left behind.
        if (FileExists(folder + L"\\uninstall.exe")) Uninstall();
        // Removes the folder only if it is empty, such as one left by an uninstaller run in place.
        // A folder that still holds files stays, and the next check then stops the test before it
        // installs over them.
        RemoveDirectoryW(folder.c_str());
        ASSERT_FALSE(FileExists(folder)) << "another installation is in " << folder;
    }
    // Googletest calls this after a fatal ASSERT as well. After a test that ran to its end
    // uninstall.exe is already gone, and nothing is started.
    void TearDown() override {
        // Whatever a failed check left behind, for the tests that follow.
        if (FileExists(folder + L"\\uninstall.exe")) Uninstall();
    }

    // The options are appended as they are, so they must begin with a space, as " /NOCAMERA" does.
    // An empty result never equals 0u, so a test comparing with 0u fails for that too.
    std::optional<DWORD> Install(const std::wstring& options = {}) {
        return RunProgram(L"\"" + setup + L"\" /S" + options);
    }
    // As a user or a script starts it: the uninstaller hands its work to a
    // copy of itself, which RunProgram waits for too.
    std::optional<DWORD> Uninstall() { return RunProgram(L"\"" + folder + L"\\uninstall.exe\" /S"); }

    // Leaves the camera entry to the caller, because it depends on /NOCAMERA. A fatal ASSERT in
    // here ends this helper but not the test that called it.
    void ExpectInstalled() {
        for (const wchar_t* file : kInstalledFiles)
            EXPECT_TRUE(FileExists(folder + L"\\" + file)) << "missing " << file;
        for (const ModuleView& v : kViews) {
            const std::wstring module = folder + L"\\" + v.module;
            for (const CLSID* clsid : kClasses) {
                const std::optional<std::wstring> server =
                    ReadString(HKEY_CLASSES_ROOT, ClassKey(*clsid) + L"\\InprocServer32", nullptr, v.view);
                // Fatal because the value is dereferenced next.
                ASSERT_TRUE(server.has_value()) << "a class key is missing in the " << v.name << " view";
                // Windows paths ignore case, so a registration that differs in case alone is
                // accepted. In the 32-bit view the expected server is the DLL in the x86
                // subfolder.
                EXPECT_EQ(_wcsicmp(server->c_str(), module.c_str()), 0)
                    << "in the " << v.name << " view the class is served by " << *server;
            }
            EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT,
                                  CategoryEntryKey(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture), v.view))
                << "no filter mapper entry in the " << v.name << " view";
            // The key runs through version 1.0, language 0 and the platform. Its value must be the
            // DLL, which carries the library as a resource, and not the .tlb file installed beside
            // it.
            const std::optional<std::wstring> library =
                ReadString(HKEY_CLASSES_ROOT,
                           GuidKey(L"TypeLib\\", LIBID_LumarenScreenCaptureLib) + L"\\1.0\\0\\" + v.platform, nullptr,
                           v.view);
            ASSERT_TRUE(library.has_value()) << "the " << v.platform << " type library is not registered";
            EXPECT_EQ(_wcsicmp(library->c_str(), module.c_str()), 0)
                << "the registered " << v.platform << " library is not the one its DLL holds";
            // The universal marshaler builds proxies from the type library, so these keys depend
            // on the library registration checked just above.
            for (const IID* iid : kInterfaces)
                EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, GuidKey(L"Interface\\", *iid) + L"\\ProxyStubClsid32",
                                     nullptr, v.view),
                          L"{00020424-0000-0000-C000-000000000046}")
                    << "in the " << v.name << " view an interface is not marshalled by the universal marshaler";
        }
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), folder);
        // The same command line that Uninstall runs; the quotes are needed because the folder name
        // has spaces.
        EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString"),
                  L"\"" + folder + L"\\uninstall.exe\" /S");
        for (const StartMenuEntry& entry : kStartMenu) {
            const std::wstring link = StartMenuFolder() + L"\\" + entry.link;
            EXPECT_TRUE(FileExists(link)) << "no Start menu entry " << entry.link;
            // LinkTarget gives an empty string when the link cannot be read, so a broken link
            // fails here too.
            EXPECT_EQ(_wcsicmp(LinkTarget(link).c_str(), (folder + L"\\" + entry.target).c_str()), 0)
                << entry.link << " opens " << LinkTarget(link);
        }
    }

    // Uses EXPECT throughout, so one run reports all that was left and not just the first item.
    void ExpectNothingLeft() {
        for (const wchar_t* file : kInstalledFiles) EXPECT_FALSE(FileExists(folder + L"\\" + file)) << "left: " << file;
        // Also catches files the table does not list, since a folder with anything in it cannot be
        // removed.
        EXPECT_FALSE(FileExists(folder)) << "the installation folder is left";
        for (const ModuleView& v : kViews) {
            // Looks for the class key itself, so an emptied key without its InprocServer32 still
            // counts as left.
            for (const CLSID* clsid : kClasses)
                EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*clsid), v.view))
                    << "a class key is left in the " << v.name << " view";
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT,
                                   CategoryEntryKey(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture), v.view))
                << "the filter mapper's entry is left in the " << v.name << " view";
            // Expected to be absent whether or not the installation had the camera entry.
            EXPECT_FALSE(CameraEntryExists(v.view)) << "the camera entry is left in the " << v.name << " view";
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, GuidKey(L"TypeLib\\", LIBID_LumarenScreenCaptureLib), v.view));
            for (const IID* iid : kInterfaces)
                EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, GuidKey(L"Interface\\", *iid), v.view))
                    << "an interface key is left in the " << v.name << " view";
        }
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "still listed under installed programs";
        EXPECT_FALSE(FileExists(StartMenuFolder())) << "the Start menu entries are left";
    }

    std::wstring setup;
    // Without a trailing backslash; each use adds its own.
    std::wstring folder;
};

// The inner block releases the filter, the graph and the moniker before CoFreeUnusedLibrariesEx
// runs. While one of the filter's objects lived, the DLL would stay loaded and could not be
// deleted.
TEST_F(Installer, SilentInstallGivesAWorkingFilterAndSilentUninstallRemovesEverything) {
    ASSERT_EQ(Install(), 0u);
    ExpectInstalled();
    EXPECT_TRUE(CameraEntryInBothViews()) << "the camera entry is chosen by default, for both widths";
    {
        // A host creates the installed filter by its class id and streams.
        ComPtr<IBaseFilter> filter;
        // COM finds the DLL through the keys the installer has just written, so this proves the
        // registration as well as the file.
        ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        GrabberGraph graph;
        ASSERT_EQ(graph.Build(filter.Get()), S_OK);
        // Run may return S_FALSE while the graph is still changing state, so success is asked for
        // and not S_OK.
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        EXPECT_TRUE(graph.callback.WaitFor(3, 10000)) << "no frames from the installed filter";
        graph.Stop();
        // And a camera host finds it among the video input devices.
        const ComPtr<IMoniker> camera = FindInCategory(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(ReadBagText(camera.Get(), L"FriendlyName"), L"Lumaren Screen Capturing Filter");
    }
    // A 32-bit host in the same prefix creates the 32-bit module under the
    // same class id.
    const std::wstring narrowHost = PathFromEnvironment("LUMAREN_X86_GRAPH_INFO");
    // A missing variable fails the test and does not skip it; TearDown then uninstalls.
    ASSERT_FALSE(narrowHost.empty()) << "LUMAREN_X86_GRAPH_INFO names no 32-bit host";
    EXPECT_EQ(RunProgram(L"\"" + narrowHost + L"\""), 0u) << "the 32-bit host found no filter";
    // The installed DLL goes before the uninstaller deletes it.
    CoFreeUnusedLibrariesEx(0, 0);

    // The exit code is not looked at; what remains on the machine decides.
    ASSERT_TRUE(Uninstall().has_value()) << "the uninstaller did not end";
    ExpectNothingLeft();
}

// The users' part of the README, for Notepad, with no picture it does not have.
TEST_F(Installer, TheInstalledReadMeIsTheUsersOwn) {
    ASSERT_EQ(Install(), 0u);
    const std::string text = FileText(folder + L"\\README.txt");
    EXPECT_NE(text.find("for Windows users"), std::string::npos);
    for (const char* part : {"## Recording a clip", "## Using the camera in ffmpeg", "## Using the camera in OBS",
                             "AutoLoadSettingsFromRegistry", "## When something does not work", "_?="})
        EXPECT_NE(text.find(part), std::string::npos) << "no " << part;
    EXPECT_EQ(text.find(".png"), std::string::npos) << "a picture is named that is not installed";
    EXPECT_EQ(text.find("## For contributors"), std::string::npos) << "the contributors' part";
    // Compares the first line end: in "ab\r\n" the "\r\n" is at 2 and the "\n" at 3, which is 2 +
    // 1. With a bare "\n" the search for "\r\n" gives npos, npos + 1 wraps to 0, and the check
    // fails.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1) << "Windows line ends";
    ASSERT_TRUE(Uninstall().has_value());
}

// A script's way to wait: "_?=" runs the uninstaller in place, and its work
// is done when it returns; it leaves itself and the folder behind.
TEST_F(Installer, UninstallingInPlaceReturnsWhenDone) {
    ASSERT_EQ(Install(), 0u);
    CoFreeUnusedLibrariesEx(0, 0);
    // "_?=" comes last and its path has no quotes despite the spaces, because the uninstaller
    // takes the rest of the line as the folder. The string is not const since CreateProcessW may
    // write into its command line.
    std::wstring command = L"\"" + folder + L"\\uninstall.exe\" /S _?=" + folder;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // Waits for this one process, for up to 60 seconds. A timeout is reported and the checks below
    // still run.
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Only this process waited; nothing else of the uninstaller runs.
    for (const CLSID* clsid : kClasses) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey(*clsid)));
    EXPECT_FALSE(CameraEntryExists());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(FileExists(folder + L"\\LumarenScreenCapture.dll"));
    EXPECT_FALSE(FileExists(StartMenuFolder()));
    EXPECT_TRUE(FileExists(folder + L"\\uninstall.exe")) << "the running uninstaller cannot delete itself";
    EXPECT_TRUE(DeleteFileW((folder + L"\\uninstall.exe").c_str()));
    // Succeeds only on an empty folder, so it has to follow the deletion of uninstall.exe. It also
    // clears the way for the next test's SetUp.
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << "nothing else is left in the folder";
}

// ExpectInstalled still asks for the filter mapper entries, so /NOCAMERA may drop the camera entry
// and nothing else it checks.
TEST_F(Installer, SilentInstallWithoutTheCameraEntry) {
    ASSERT_EQ(Install(L" /NOCAMERA"), 0u);
    ExpectInstalled();
    EXPECT_FALSE(CameraEntryExists());
    ASSERT_TRUE(Uninstall().has_value());
    ExpectNothingLeft();
}

}  // namespace
