// The built DLL as tests use it: its path, its exports, registration, and
// reading the registry.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace testing_support {

// LumarenScreenCapture.dll next to the running test program.
std::wstring ModuleDllPath();

class LoadedModule {
public:
    LoadedModule();
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE Handle() const noexcept { return module_; }
    HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) const;
    HRESULT CanUnloadNow() const;
    HRESULT Register() const;
    HRESULT Unregister() const;
    HRESULT Install(BOOL install, const wchar_t* commandLine) const;

private:
    template <typename F>
    F Export(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    HMODULE module_;
};

// view: 0 for this process's own registry view, KEY_WOW64_32KEY or
// KEY_WOW64_64KEY for the 32-bit or the 64-bit one.
bool KeyExists(HKEY root, const std::wstring& path, REGSAM view = 0);
std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path, const wchar_t* name, REGSAM view = 0);
void DeleteTree(HKEY root, const std::wstring& path);
// Stores the bytes as they are, of any type, creating the key; false on failure.
bool WriteValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                DWORD bytes);

// Whether the platform is Wine, for tests that show where Wine differs.
bool RunningOnWine();

// "CLSID\{...}" of a class.
std::wstring ClassKey(REFCLSID clsid);

}  // namespace testing_support
