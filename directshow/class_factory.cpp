/*
 * Turns a class table into COM class objects and the objects they create. GetClassObject finds the
 * entry for a class and wraps it in a factory, whose CreateInstance calls that entry's create
 * function. Factories and server locks are counted in ModuleCounts, which CanUnloadNow consults.
 */
#include "directshow/class_factory.h"

#include <new>

#include "directshow/com_boundary.h"

namespace dshow {

// Keeps a pointer into the table, so the table must outlive the factory.
CClassFactory::CClassFactory(const ClassTableEntry* entry) noexcept
    : CSingleInterfaceUnknown(0), entry_(entry) {
    ModuleCounts::ObjectCreated();
}

CClassFactory::~CClassFactory() { ModuleCounts::ObjectDestroyed(); }

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object hands out only its inner unknown.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;

    // A construction that throws has freed what it made; the host gets
    // its HRESULT.
    return ComBoundary([&] {
        HRESULT hr = S_OK;
        CUnknown* object = entry_->create(outer, &hr);
        // A null object is a failure even if the creator set no error; E_OUTOFMEMORY then stands
        // in.
        if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            // No reference has been taken yet, so the object is deleted directly and not released.
            delete object;
            return hr;
        }
        // The query's reference keeps the object; dropping ours deletes it on failure.
        object->NonDelegatingAddRef();
        hr = object->NonDelegatingQueryInterface(riid, ppv);
        object->NonDelegatingRelease();
        return hr;
    });
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
    ModuleCounts::Lock(lock != FALSE);
    return S_OK;
}

HRESULT GetClassObject(ClassTable table, REFCLSID clsid, REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Tested before the lookup, so an unsupported interface gives E_NOINTERFACE even for an
    // unknown class.
    if (riid != IID_IClassFactory && riid != IID_IUnknown) return E_NOINTERFACE;
    for (const ClassTableEntry& entry : table) {
        if (*entry.clsid != clsid) continue;
        auto* factory = new (std::nothrow) CClassFactory(&entry);
        if (!factory) return E_OUTOFMEMORY;
        factory->AddRef();
        *ppv = static_cast<IClassFactory*>(factory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() noexcept { return ModuleCounts::CanUnload() ? S_OK : S_FALSE; }

void RunInitRoutines(ClassTable table, bool loading) noexcept {
    for (const ClassTableEntry& entry : table)
        if (entry.init) entry.init(loading ? TRUE : FALSE, entry.clsid);
}

}  // namespace dshow
