/*
 * Loads the DLL under test from the test program's own folder and calls its COM entry points by
 * name, without linking to it. LoadedModule holds one library reference for its lifetime and looks
 * an export up anew at each call, answering E_FAIL when it is not found. The free functions beside
 * it read, write and delete registry keys, which lets a test check what registration wrote.
 */
#include "tests/support/module_helpers.h"

#include <objbase.h>

#include <vector>

namespace testing_support {

std::wstring ModuleDllPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps the trailing separator, so the file name can follow directly: C:\t\a.exe becomes
    // C:\t\.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"LumarenScreenCapture.dll";
}

LoadedModule::LoadedModule() : module_(LoadLibraryW(ModuleDllPath().c_str())) {}

LoadedModule::~LoadedModule() {
    if (module_) FreeLibrary(module_);
}

HRESULT LoadedModule::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const {
    auto f = Export<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>("DllGetClassObject");
    return f ? f(clsid, riid, ppv) : E_FAIL;
}

HRESULT LoadedModule::CanUnloadNow() const {
    auto f = Export<HRESULT(STDAPICALLTYPE*)()>("DllCanUnloadNow");
    return f ? f() : E_FAIL;
}

HRESULT LoadedModule::Register() const {
    auto f = Export<HRESULT(STDAPICALLTYPE*)()>("DllRegisterServer");
    return f ? f() : E_FAIL;
}

HRESULT LoadedModule::Unregister() const {
    auto f = Export<HRESULT(STDAPICALLTYPE*)()>("DllUnregisterServer");
    return f ? f() : E_FAIL;
}

HRESULT LoadedModule::Install(BOOL install, const wchar_t* commandLine) const {
    auto f = Export<HRESULT(STDAPICALLTYPE*)(BOOL, LPCWSTR)>("DllInstall");
    return f ? f(install, commandLine) : E_FAIL;
}

bool KeyExists(HKEY root, const std::wstring& path, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return std::nullopt;
    std::optional<std::wstring> result;
    DWORD bytes = 0;
    if (RegGetValueW(key, nullptr, name, RRF_RT_ANY, nullptr, nullptr, &bytes) == ERROR_SUCCESS) {
        // The call above asked for the size alone; this buffer takes the data. The extra element
        // ends the text: a 4-byte value gives 4 / 2 + 1 = 3 elements, and the last stays zero.
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegGetValueW(key, nullptr, name, RRF_RT_ANY, nullptr, text.data(), &bytes) == ERROR_SUCCESS)
            result = std::wstring(text.data());
    }
    RegCloseKey(key);
    return result;
}

// The result is dropped, so a key that does not exist is no error here.
void DeleteTree(HKEY root, const std::wstring& path) { RegDeleteTreeW(root, path.c_str()); }

bool WriteValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                DWORD bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG error = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
    return error == ERROR_SUCCESS;
}

std::wstring ClassKey(REFCLSID clsid) {
    // Room for the 38 characters of a braced GUID and the terminating zero.
    wchar_t text[39];
    StringFromGUID2(clsid, text, 39);
    return std::wstring(L"CLSID\\") + text;
}

bool RunningOnWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one of Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

}  // namespace testing_support
