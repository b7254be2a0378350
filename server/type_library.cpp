#include "server/type_library.h"

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "directshow/registration.h"
#include "directshow/win32_handles.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

HRESULT RegisterTypeLibrary() {
    std::wstring path;
    HRESULT hr = dshow::ModulePath(&path);
    if (FAILED(hr)) return hr;
    // The module's path loads resource TYPELIB 1; the registration names
    // the module, so the library goes wherever the module goes.
    ComPtr<ITypeLib> library;
    hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    return RegisterTypeLib(library.Get(), path.data(), nullptr);
}

HRESULT UnregisterTypeLibrary() {
    // Never registered, or removed before: nothing is left to remove, which
    // UnRegisterTypeLib would report as a failure.
    dshow::UniqueBstr registered;
    if (FAILED(QueryPathOfRegTypeLib(LIBID_LumarenScreenCaptureLib, 1, 0, LOCALE_NEUTRAL, registered.put())))
        return S_OK;
    registered.reset();
    // Each width of module registers the library for its own platform.
    constexpr SYSKIND platform = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
    return UnRegisterTypeLib(LIBID_LumarenScreenCaptureLib, 1, 0, LOCALE_NEUTRAL, platform);
}

}  // namespace lumaren
