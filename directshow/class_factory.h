// The module's class table, the class objects made from it, and the unload test.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <span>

#include "directshow/unknown.h"

namespace dshow {

// Describes a filter to the filter mapper.
struct FilterRegistrationData {
    const CLSID* clsid;
    const wchar_t* name;
    DWORD merit;
    ULONG pinCount;
    const REGFILTERPINS* pins;
};

// Creates an object of one class; on failure returns null and sets *result.
using CreateInstanceFunction = CUnknown* (*)(IUnknown* outer, HRESULT* result);
// Runs when the module loads (true) or unloads (false).
using InitRoutine = void (*)(BOOL loading, const CLSID* clsid);

struct ClassTableEntry {
    const wchar_t* name;
    const CLSID* clsid;
    CreateInstanceFunction create;
    InitRoutine init;
    const FilterRegistrationData* filter;
};

using ClassTable = std::span<const ClassTableEntry>;

class CClassFactory final : public CSingleInterfaceUnknown<IClassFactory> {
public:
    explicit CClassFactory(const ClassTableEntry* entry) noexcept;

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ~CClassFactory() override;

    const ClassTableEntry* const entry_;
};

// DllGetClassObject over a class table.
HRESULT GetClassObject(ClassTable table, REFCLSID clsid, REFIID riid, void** ppv) noexcept;
// DllCanUnloadNow: S_OK when no object lives and no server lock is held.
HRESULT CanUnloadNow() noexcept;
// Runs the table's init routines (DllMain's attach and detach).
void RunInitRoutines(ClassTable table, bool loading) noexcept;

}  // namespace dshow
