// The opt-in camera entry: DllInstall's command line, regsvr32 /i:camera and
// its companions, and the entry as programs that list cameras see it.
#include <gtest/gtest.h>

#include <dshow.h>

#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "server/install_command.h"
#include "tests/support/device_helpers.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"

namespace {

using Microsoft::WRL::ComPtr;
using lumaren::InstallTarget;
using namespace testing_support;

// Exercises the camera entry at three levels: the command parser alone, the module's install call
// inside this process, and a real regsvr32 process whose effect is read back from the registry.
// The fixture's tests share registry state that outlives the process, so each one removes both
// registrations before and after it runs. The table-driven regsvr32 test builds a starting state,
// runs one command line and compares three keys. The last test goes further, binding the listed
// device as a host would and streaming from it.
constexpr wchar_t kFilterName[] = L"Lumaren Screen Capturing Filter";

struct CommandCase {
    const wchar_t* commandLine;
    std::optional<InstallTarget> target;
};

// Case, outer whitespace and one pair of quotes are ignored, and the text inside the quotes is
// trimmed again, so a quoted " Camera " still gives Camera. What remains must be the whole word: a
// prefix, a longer word, a second word or an unclosed quote gives no target.
const CommandCase kCommands[] = {
    {L"camera", InstallTarget::Camera},
    {L"CAMERA", InstallTarget::Camera},
    {L"Camera", InstallTarget::Camera},
    {L"  camera\t", InstallTarget::Camera},
    {L"\"camera\"", InstallTarget::Camera},
    {L"\" Camera \"", InstallTarget::Camera},
    {nullptr, std::nullopt},
    {L"", std::nullopt},
    {L"   ", std::nullopt},
    {L"\"\"", std::nullopt},
    {L"cam", std::nullopt},
    {L"cameras", std::nullopt},
    {L"camera,extra", std::nullopt},
    {L"camera extra", std::nullopt},
    {L"\"camera", std::nullopt},
    {L"c amera", std::nullopt},
    // A Cyrillic "А" that looks like the Latin one.
    {L"c\u0410mera", std::nullopt},
};

TEST(InstallCommand, NamesTheCameraOrNothing) {
    for (const CommandCase& c : kCommands) {
        // A std::wstring must not be built from a null pointer, so null gets a printable
        // substitute here. The parser still receives the original pointer.
        const std::wstring shown = c.commandLine ? c.commandLine : L"(null)";
        // Comparing optionals catches a wrong target as well as an unexpected acceptance. The
        // message keeps only the low byte of each character, so U+0410 prints as byte 0x10; the
        // comparison is unaffected.
        EXPECT_EQ(lumaren::ParseInstallCommand(c.commandLine), c.target)
            << testing::PrintToString(std::string(shown.begin(), shown.end()));
    }
}

// Independent of the class key: after /n /i:camera this is true while ClassKeyExists is false.
bool CameraEntryExists() {
    return KeyExists(HKEY_CLASSES_ROOT, CategoryEntryKey(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture));
}
bool LegacyEntryExists() {
    return KeyExists(HKEY_CLASSES_ROOT, CategoryEntryKey(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture));
}
bool ClassKeyExists() { return KeyExists(HKEY_CLASSES_ROOT, ClassKey(CLSID_LumarenScreenCapture)); }

class CameraRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the framework skip the test body.
        ASSERT_NE(module.Handle(), nullptr);
        Clear();
    }
    void TearDown() override { Clear(); }
    // Neither the camera entry nor the normal registration.
    void Clear() {
        // Two calls are needed because plain unregistration leaves the camera entry in place.
        // Their results are ignored, since either registration may be absent and removing the
        // normal one then fails.
        module.Install(FALSE, L"camera");
        module.Unregister();
    }
    LoadedModule module;
};

TEST_F(CameraRegistration, UnknownCommandLinesAreRejectedAndChangeNothing) {
    for (const BOOL install : {TRUE, FALSE}) {
        // The cast gives null the same type as the literals; a bare nullptr would keep the list's
        // element type from being deduced.
        for (const wchar_t* commandLine : {static_cast<const wchar_t*>(nullptr), L"", L"bogus", L"camera extra"}) {
            EXPECT_EQ(module.Install(install, commandLine), E_INVALIDARG)
                << "install " << install << ", " << (commandLine ? "text" : "null");
        }
    }
    // SetUp cleared both registrations, so anything found here was written by a rejected call.
    EXPECT_FALSE(CameraEntryExists());
    EXPECT_FALSE(ClassKeyExists());
}

TEST_F(CameraRegistration, InstallingTwiceAndRemovingTwiceSucceed) {
    ASSERT_EQ(module.Install(TRUE, L"camera"), S_OK);
    ASSERT_EQ(module.Install(TRUE, L"Camera"), S_OK);
    EXPECT_TRUE(CameraEntryExists());
    EXPECT_EQ(module.Install(FALSE, L"camera"), S_OK);
    EXPECT_FALSE(CameraEntryExists());
    EXPECT_EQ(module.Install(FALSE, L"camera"), S_OK) << "nothing left to remove is no failure";
}

// What the registry holds before and after one regsvr32 call.
enum class Before { Nothing, Registered, RegisteredWithCamera };

// The two registrations own different keys: the normal one writes the class key and the legacy
// entry, the camera command only the camera entry.
struct Expected {
    bool classKey;
    bool legacyEntry;
    bool cameraEntry;
};

struct Regsvr32Case {
    Before before;
    const wchar_t* arguments;
    bool succeeds;
    Expected after;
};

// /n leaves out the plain registration call, /i adds the install call and /u turns either into
// removal. From RegisteredWithCamera, /u /n /i:camera therefore ends at {true, true, false}, while
// the same line without /n clears all three.
const Regsvr32Case kRegsvr32Cases[] = {
    // Normal registration and the camera entry.
    {Before::Nothing, L"/i:camera", true, {true, true, true}},
    // The camera entry alone.
    {Before::Nothing, L"/n /i:camera", true, {false, false, true}},
    {Before::Registered, L"/n /i:CAMERA", true, {true, true, true}},
    // Removing exactly the camera entry.
    {Before::RegisteredWithCamera, L"/u /n /i:camera", true, {true, true, false}},
    {Before::Registered, L"/u /n /i:camera", true, {true, true, false}},
    // Undoing both.
    {Before::RegisteredWithCamera, L"/u /i:camera", true, {false, false, false}},
    // Plain registration and unregistration do what they always did, and
    // leave the camera entry alone.
    {Before::Nothing, L"", true, {true, true, false}},
    {Before::RegisteredWithCamera, L"", true, {true, true, true}},
    {Before::Registered, L"/u", true, {false, false, false}},
    {Before::RegisteredWithCamera, L"/u", true, {false, false, true}},
    // An unknown install command fails after the normal registration ran.
    {Before::Nothing, L"/i:bogus", false, {true, true, false}},
    {Before::Nothing, L"/n /i", false, {false, false, false}},
};

TEST_F(CameraRegistration, Regsvr32) {
    for (const Regsvr32Case& c : kRegsvr32Cases) {
        // The starting state appears as its number, so RegisteredWithCamera reads "after 2".
        const std::string name = "regsvr32 " + std::string(c.arguments, c.arguments + wcslen(c.arguments)) +
                                 " after " + std::to_string(static_cast<int>(c.before));
        SCOPED_TRACE(name);
        // All rows run in one test, so SetUp cleans only before the first; without this a row
        // would inherit the previous row's keys.
        Clear();
        if (c.before != Before::Nothing) {
            ASSERT_EQ(module.Register(), S_OK);
        }
        if (c.before == Before::RegisteredWithCamera) {
            ASSERT_EQ(module.Install(TRUE, L"camera"), S_OK);
        }

        const std::optional<DWORD> exitCode = RunRegsvr32(c.arguments);
        // A missing exit code means the launch failed, which differs from regsvr32 reporting
        // failure. The check is fatal because the next line dereferences the value.
        ASSERT_TRUE(exitCode.has_value()) << "regsvr32 did not run";
        EXPECT_EQ(*exitCode == 0, c.succeeds) << "exit code " << *exitCode;
        // Failing rows are compared too: /i:bogus returns an error yet leaves the class key and
        // the legacy entry behind.
        EXPECT_EQ(ClassKeyExists(), c.after.classKey);
        EXPECT_EQ(LegacyEntryExists(), c.after.legacyEntry);
        EXPECT_EQ(CameraEntryExists(), c.after.cameraEntry);
    }
}

TEST_F(CameraRegistration, ListedAmongVideoInputDevicesAndDeliversFrames) {
    ASSERT_EQ(RunRegsvr32(L"/i:camera"), 0u);
    {
        const ComPtr<IMoniker> moniker = FindInCategory(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture);
        ASSERT_NE(moniker, nullptr) << "not listed by the system device enumerator";
        EXPECT_EQ(ReadBagText(moniker.Get(), L"FriendlyName"), kFilterName);

        // A camera host binds the moniker and streams from the filter.
        ComPtr<IBaseFilter> filter;
        // Binding creates the filter from its class registration, so the entry alone, as /n
        // /i:camera leaves it, would not be enough here.
        ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        ComPtr<IVideoProperties> video;
        ASSERT_EQ(filter.As(&video), S_OK) << "the bound object is the Lumaren filter";
        ASSERT_EQ(video->SetOutputWidth(320), S_OK);
        ASSERT_EQ(video->SetOutputHeight(240), S_OK);
        GrabberGraph graph;
        ASSERT_EQ(graph.Build(filter.Get()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        // The wait for three samples has to precede the access to At(2) below.
        ASSERT_TRUE(graph.callback.WaitFor(3, 10000)) << "no frames from the bound filter";
        graph.Stop();
        const GrabbedSample frame = graph.callback.At(2);
        // 320 x 240 pixels at three bytes each make 230400 bytes. It is a lower bound, so a format
        // with four bytes per pixel passes as well.
        EXPECT_GE(frame.data.size(), 320u * 240u * 3u);
    }

    // The block above has released the moniker, the filter and the graph by now. /n keeps the
    // normal registration, which the last two checks rely on and TearDown removes.
    ASSERT_EQ(RunRegsvr32(L"/u /n /i:camera"), 0u);
    EXPECT_EQ(FindInCategory(CLSID_VideoInputDeviceCategory, CLSID_LumarenScreenCapture), nullptr)
        << "still listed as a camera";
    EXPECT_NE(FindInCategory(CLSID_LegacyAmFilterCategory, CLSID_LumarenScreenCapture), nullptr)
        << "the normal registration must stay";
    EXPECT_TRUE(ClassKeyExists());
}

}  // namespace
