// Filters as hosts find them: the system device enumerator's categories,
// the monikers' property bags; and programs (regsvr32, installers) run as a
// user runs them.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <optional>
#include <string>
#include <vector>
#include <wrl/client.h>

namespace testing_support {

// The moniker of the class in the category, through CLSID_SystemDeviceEnum;
// null when the category does not list it.
Microsoft::WRL::ComPtr<IMoniker> FindInCategory(REFCLSID category, REFCLSID clsid);

// A text value of the moniker's property bag ("FriendlyName", "CLSID").
std::optional<std::wstring> ReadBagText(IMoniker* moniker, const wchar_t* name);
// Whether the moniker's "CLSID" names the class.
bool MonikerNamesClass(IMoniker* moniker, REFCLSID clsid);
// A byte array of the property bag ("FilterData").
std::optional<std::vector<BYTE>> ReadBagBytes(IMoniker* moniker, const wchar_t* name);

// The filter mapper's key of a class in a category:
// CLSID\{category}\Instance\{clsid}.
std::wstring CategoryEntryKey(REFCLSID category, REFCLSID clsid);

// Runs a command line until it and every process it started have ended;
// the exit code of the first, or nothing when it could not be started or
// the processes did not end within the time (they are ended then).
std::optional<DWORD> RunProgram(const std::wstring& commandLine, DWORD timeoutMilliseconds = 60000);

// regsvr32 /s with the arguments on the DLL next to the test program.
std::optional<DWORD> RunRegsvr32(const std::wstring& arguments);

}  // namespace testing_support
