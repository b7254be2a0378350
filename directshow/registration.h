// Self-registration: COM server keys under HKEY_CLASSES_ROOT and the
// table-driven pass that also enters filters with the filter mapper.
#pragma once

#include <string>

#include "directshow/class_factory.h"

namespace dshow {

// The full path of this module, or the Win32 error as an HRESULT.
HRESULT ModulePath(std::wstring* path);

// "{XXXXXXXX-...}" in upper case, as COM writes class ids.
std::wstring GuidText(REFGUID guid);

// HKCR\CLSID\{clsid} = name, with InprocServer32 = module and
// ThreadingModel = "Both". Registry errors come back as HRESULTs.
HRESULT WriteServerKey(REFCLSID clsid, const wchar_t* name, const std::wstring& modulePath);
// Deletes HKCR\CLSID\{clsid} with all its subkeys; a missing key is no error.
HRESULT DeleteServerKey(REFCLSID clsid);

// REGFILTER2 (version 1) for the filter mapper.
REGFILTER2 MakeRegFilter2(const FilterRegistrationData& data) noexcept;

// Registers (or unregisters) every class of the table: server keys and, for
// the entries that describe a filter, the filter mapper's entry in the
// legacy filter category.
HRESULT AMovieDllRegisterServer2(ClassTable table, BOOL registering);

}  // namespace dshow
