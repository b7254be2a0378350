#include "server/filter_registration.h"

#include <dshow.h>

#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "directshow/registration.h"
#include "filter/filter_settings.h"
#include "server/class_table.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

namespace {

HRESULT CreateMapper(ComPtr<IFilterMapper2>& mapper) {
    return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(mapper.GetAddressOf()));
}

}  // namespace

HRESULT RegisterFilterWithMapper() {
    std::wstring path;
    HRESULT hr = dshow::ModulePath(&path);
    if (FAILED(hr)) return hr;
    const HRESULT init = CoInitialize(nullptr);
    hr = dshow::WriteServerKey(CLSID_LumarenScreenCapture, kFilterName, path);
    if (SUCCEEDED(hr)) {
        ComPtr<IFilterMapper2> mapper;
        hr = CreateMapper(mapper);
        if (SUCCEEDED(hr)) {
            IMoniker* moniker = nullptr;
            const REGFILTER2 filter = dshow::MakeRegFilter2(FilterRegistration());
            hr = mapper->RegisterFilter(CLSID_LumarenScreenCapture, kFilterName, &moniker,
                                        &CLSID_LegacyAmFilterCategory, nullptr, &filter);
            if (moniker) moniker->Release();
        }
    }
    CoFreeUnusedLibraries();
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

HRESULT UnregisterFilterFromMapper() {
    std::wstring path;
    HRESULT hr = dshow::ModulePath(&path);
    if (FAILED(hr)) return hr;
    const HRESULT init = CoInitialize(nullptr);
    if (FAILED(init)) return init;
    {
        ComPtr<IFilterMapper2> mapper;
        hr = CreateMapper(mapper);
        if (SUCCEEDED(hr)) {
            hr = mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr,
                                          CLSID_LumarenScreenCapture);
            mapper.Reset();
            if (SUCCEEDED(hr)) hr = dshow::DeleteServerKey(CLSID_LumarenScreenCapture);
        }
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    return hr;
}

}  // namespace lumaren
