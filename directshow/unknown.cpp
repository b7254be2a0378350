/*
 * Keeps an object's own reference count and answers for its own IUnknown, while the controlling
 * unknown may be an outer object.
 */
#include "directshow/unknown.h"

namespace dshow {

CUnknown::CUnknown(IUnknown* outer) noexcept
    : owner_(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
    ModuleCounts::ObjectCreated();
}

CUnknown::~CUnknown() { ModuleCounts::ObjectDestroyed(); }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) return GetInterface(NonDelegatingUnknown(), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(refs_.fetch_add(1) + 1);
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    const LONG remaining = refs_.fetch_sub(1) - 1;
    if (remaining == 0) {
        // A destructor that hands out and drops a reference must not delete twice.
        refs_.store(1);
        delete this;
        return 0;
    }
    // Zero is returned only after deletion; a count of -1 reports 1.
    return static_cast<ULONG>(remaining > 0 ? remaining : 1);
}

}  // namespace dshow
