// The module's exports.
#include <windows.h>

#include "decorations/frame_window.h"
#include "directshow/class_factory.h"
#include "directshow/com_boundary.h"
#include "directshow/registration.h"
#include "server/class_table.h"
#include "server/filter_registration.h"
#include "server/install_command.h"
#include "server/type_library.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        dshow::RunInitRoutines(lumaren::ModuleClassTable(), true);
    } else if (reason == DLL_PROCESS_DETACH) {
        dshow::RunInitRoutines(lumaren::ModuleClassTable(), false);
        // Unloaded while the process goes on (not at its end): no class may
        // keep a window procedure in the unloaded image.
        if (!reserved) lumaren::UnregisterFrameWindowClass();
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    // Allocates nothing that throws.
    return dshow::GetClassObject(lumaren::ModuleClassTable(), clsid, riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return dshow::CanUnloadNow(); }

// The type library goes with the classes: without it the control
// interfaces cannot be marshalled to another apartment.
extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    return dshow::ComBoundary([] {
        HRESULT hr = lumaren::RegisterFilterWithMapper();
        if (FAILED(hr)) return hr;
        hr = dshow::AMovieDllRegisterServer2(lumaren::ModuleClassTable(), TRUE);
        if (FAILED(hr)) return hr;
        return lumaren::RegisterTypeLibrary();
    });
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    return dshow::ComBoundary([] {
        HRESULT hr = lumaren::UnregisterFilterFromMapper();
        if (FAILED(hr)) return hr;
        hr = dshow::AMovieDllRegisterServer2(lumaren::ModuleClassTable(), FALSE);
        if (FAILED(hr)) return hr;
        return lumaren::UnregisterTypeLibrary();
    });
}

// regsvr32 /i:camera (with the normal registration) or /n /i:camera (alone)
// adds the camera entry; with /u it is removed again.
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR commandLine) {
    const std::optional<lumaren::InstallTarget> target = lumaren::ParseInstallCommand(commandLine);
    if (!target) return E_INVALIDARG;
    switch (*target) {
    case lumaren::InstallTarget::Camera:
        return dshow::ComBoundary(
            [install] { return install ? lumaren::RegisterCameraEntry() : lumaren::UnregisterCameraEntry(); });
    }
    return E_INVALIDARG;
}
