/*
 * Writes and removes the filter's registration: a server key for its class id, and entries with
 * the DirectShow filter mapper in two categories. The legacy-category pair handles the server key
 * together with the entry, while the camera pair touches only the video input device category.
 * Both registering functions take their description from FilterRegistration(), so the two entries
 * describe the same filter. Each call sets up COM and creates a mapper for itself, so nothing is
 * kept between calls.
 */
#include "server/filter_registration.h"

#include <dshow.h>

#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "directshow/registration.h"
#include "directshow/win32_handles.h"
#include "filter/filter_settings.h"
#include "server/class_table.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

namespace {

// The mapper passed in must be empty: GetAddressOf does not release a pointer already held.
HRESULT CreateMapper(ComPtr<IFilterMapper2>& mapper) {
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(mapper.GetAddressOf()));
}

// COM on the calling thread for one registration call.
class ComForCall : public dshow::ComInitialization {
public:
    ComForCall() noexcept : ComInitialization(COINIT_APARTMENTTHREADED, OnExit::FreeUnusedLibrariesFirst) {}
};

}  // namespace

HRESULT RegisterFilterWithMapper() {
    std::wstring path;
    HRESULT hr = dshow::ModulePath(&path);
    if (FAILED(hr)) return hr;
    const ComForCall com;
    hr = dshow::WriteServerKey(CLSID_LumarenScreenCapture, kFilterName, path);
    if (FAILED(hr)) return hr;
    // Declared after com, so it is released first; an interface pointer must not outlive COM's
    // initialization on the thread.
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(mapper);
    if (FAILED(hr)) return hr;
    // Starts null, so the mapper is given no moniker to write through; one it hands back is
    // released on return.
    ComPtr<IMoniker> moniker;
    const REGFILTER2 filter = dshow::MakeRegFilter2(FilterRegistration());
    return mapper->RegisterFilter(CLSID_LumarenScreenCapture, kFilterName, moniker.GetAddressOf(),
                                  &CLSID_LegacyAmFilterCategory, nullptr, &filter);
}

HRESULT UnregisterFilterFromMapper() {
    std::wstring path;
    HRESULT hr = dshow::ModulePath(&path);
    if (FAILED(hr)) return hr;
    const ComForCall com;
    if (FAILED(com.Result())) return com.Result();
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(mapper);
    if (FAILED(hr)) return hr;
    hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, CLSID_LumarenScreenCapture);
    mapper.Reset();
    if (FAILED(hr)) return hr;
    return dshow::DeleteServerKey(CLSID_LumarenScreenCapture);
}

HRESULT RegisterCameraEntry() {
    const ComForCall com;
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CreateMapper(mapper);
    if (FAILED(hr)) return hr;
    const REGFILTER2 filter = dshow::MakeRegFilter2(FilterRegistration());
    // No instance name: the mapper names the entry after the class id, so
    // unregistering finds it by the class id alone.
    return mapper->RegisterFilter(CLSID_LumarenScreenCapture, kFilterName, nullptr,
                                  &CLSID_VideoInputDeviceCategory, nullptr, &filter);
}

HRESULT UnregisterCameraEntry() {
    const ComForCall com;
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CreateMapper(mapper);
    if (FAILED(hr)) return hr;
    hr = mapper->UnregisterFilter(&CLSID_VideoInputDeviceCategory, nullptr,
                                  CLSID_LumarenScreenCapture);
    // The entry is gone either way; uninstallers need not know whether the
    // user had chosen it.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
    // Other failures, including one to create the mapper, still reach the caller.
    return hr;
}

}  // namespace lumaren
