/*
 * Enters the classes of a table in the registry and with the DirectShow filter mapper, and takes
 * them out again. AMovieDllRegisterServer2 drives both directions: it finds the module's path,
 * writes or deletes the server keys, and has RegisterFilters deal with the entries that carry
 * filter data. RegisterFilters prefers IFilterMapper2 and falls back to the older IFilterMapper
 * when the newer one cannot be created. Errors travel up as HRESULTs, and the first one ends the
 * pass.
 */
#include "directshow/registration.h"

#include <objbase.h>

#include <vector>
#include <wrl/client.h>

#include "directshow/module_instance.h"
#include "directshow/win32_handles.h"

using Microsoft::WRL::ComPtr;

namespace dshow {

HRESULT ModulePath(std::wstring* path) {
    // Wide characters and a growing buffer: a path outside the ANSI code page
    // or longer than MAX_PATH must not be registered garbled or cut.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(ModuleInstance(), buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
        // A path that does not fit is cut and reported with the buffer's full size, so only a
        // smaller length proves it whole. The buffer doubles from 260 to 520, 1040 and so on; the
        // last try is at 33280, the first size to reach the limit below.
        if (length < buffer.size()) {
            path->assign(buffer.data(), length);
            return S_OK;
        }
        if (buffer.size() >= 32768) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring GuidText(REFGUID guid) {
    // The text is 38 characters: 32 digits, 4 hyphens and 2 braces. The terminating null makes 39.
    wchar_t text[39] = {};
    StringFromGUID2(guid, text, 39);
    return text;
}

namespace {

LONG SetStringValue(HKEY key, const wchar_t* name, const std::wstring& value) {
    // The registry counts bytes and expects the terminating null to be included: "Both" is stored
    // as (4 + 1) * 2 = 10 bytes. A null name sets the key's default value.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

HRESULT WriteServerKey(REFCLSID clsid, const wchar_t* name, const std::wstring& modulePath) {
    const std::wstring keyName = L"CLSID\\" + GuidText(clsid);
    UniqueHKey classKey;
    LONG error = RegCreateKeyW(HKEY_CLASSES_ROOT, keyName.c_str(), classKey.put());
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    error = SetStringValue(classKey.get(), nullptr, name ? name : L"");
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);

    UniqueHKey serverKey;
    error = RegCreateKeyW(classKey.get(), L"InprocServer32", serverKey.put());
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    error = SetStringValue(serverKey.get(), nullptr, modulePath);
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    error = SetStringValue(serverKey.get(), L"ThreadingModel", L"Both");
    if (error != ERROR_SUCCESS) return HRESULT_FROM_WIN32(error);
    return S_OK;
}

HRESULT DeleteServerKey(REFCLSID clsid) {
    const std::wstring keyName = L"CLSID\\" + GuidText(clsid);
    // Removes the key with all its subkeys, depth first.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, keyName.c_str());
    return S_OK;
}

REGFILTER2 MakeRegFilter2(const FilterRegistrationData& data) noexcept {
    REGFILTER2 filter{};
    filter.dwVersion = 1;
    filter.dwMerit = data.merit;
    filter.cPins = data.pinCount;
    // The pin array is pointed to, not copied, so data's pins must outlive the returned structure.
    filter.rgPins = data.pins;
    return filter;
}

namespace {

// The older mapper wants each pin and each pin type registered one by one.
HRESULT RegisterWithMapper1(IFilterMapper* mapper, const FilterRegistrationData& data,
                            const wchar_t* name, bool registering) {
    // Clears an earlier entry first. When registering, the result is dropped, because a filter
    // that was not there yet is the normal case.
    HRESULT hr = mapper->UnregisterFilter(*data.clsid);
    if (!registering) return hr;
    hr = mapper->RegisterFilter(*data.clsid, name, data.merit);
    // Both loops test hr before each step, so the first failure stops them and is returned. Two
    // pins with 1 and 3 media types lead to 2 RegisterPin and 4 RegisterPinType calls.
    for (ULONG p = 0; SUCCEEDED(hr) && p < data.pinCount; ++p) {
        const REGFILTERPINS& pin = data.pins[p];
        hr = mapper->RegisterPin(*data.clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero,
                                 pin.bMany, pin.clsConnectsToFilter ? *pin.clsConnectsToFilter
                                                                    : CLSID_NULL,
                                 pin.strConnectsToPin);
        for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t)
            hr = mapper->RegisterPinType(*data.clsid, pin.strName, *pin.lpMediaType[t].clsMajorType,
                                         *pin.lpMediaType[t].clsMinorType);
    }
    return hr;
}

HRESULT RegisterFilters(ClassTable table, bool registering) {
    const ComInitialization com(COINIT_APARTMENTTHREADED, ComInitialization::OnExit::FreeUnusedLibrariesFirst);
    HRESULT hr = S_OK;
    {
        // Both pointers are released at the end of this block, before com frees unused libraries
        // and leaves COM.
        ComPtr<IFilterMapper2> mapper2;
        ComPtr<IFilterMapper> mapper1;
        hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, reinterpret_cast<void**>(mapper2.GetAddressOf()));
        if (FAILED(hr))
            hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper,
                                  reinterpret_cast<void**>(mapper1.GetAddressOf()));
        if (SUCCEEDED(hr)) {
            for (const ClassTableEntry& entry : table) {
                // An entry without filter data is a plain COM class; its server key is all it
                // needs.
                if (!entry.filter) continue;
                const FilterRegistrationData& data = *entry.filter;
                if (mapper2) {
                    // When registering, this result is overwritten by that of RegisterFilter
                    // below; when unregistering, it is the entry's result.
                    hr = mapper2->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr,
                                                   *entry.clsid);
                    if (registering) {
                        const REGFILTER2 reg = MakeRegFilter2(data);
                        hr = mapper2->RegisterFilter(*entry.clsid, entry.name, nullptr,
                                                     &CLSID_LegacyAmFilterCategory, nullptr, &reg);
                    }
                } else {
                    hr = RegisterWithMapper1(mapper1.Get(), data, entry.name, registering);
                }
                // Nothing to remove is not a failure of this pass.
                if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
                if (FAILED(hr)) break;
            }
        }
    }
    return hr;
}

}  // namespace

HRESULT AMovieDllRegisterServer2(ClassTable table, BOOL registering) {
    std::wstring path;
    HRESULT hr = ModulePath(&path);
    if (FAILED(hr)) return hr;

    // Server keys come before the mapper entries, so a key that cannot be written stops the call
    // before any filter is listed.
    if (registering) {
        for (const ClassTableEntry& entry : table) {
            hr = WriteServerKey(*entry.clsid, entry.name, path);
            if (FAILED(hr)) return hr;
        }
    }
    hr = RegisterFilters(table, registering != FALSE);
    // The order is reversed here: the keys go only after the mapper pass succeeded, so a filter
    // still listed after a failure keeps the key it is created through.
    if (!registering && SUCCEEDED(hr)) {
        for (const ClassTableEntry& entry : table) DeleteServerKey(*entry.clsid);
    }
    return hr;
}

}  // namespace dshow
