// The aggregation-aware IUnknown base and the module's object counts.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace dshow {

// The inner unknown of an object that may be aggregated. Its vtable has the
// layout of IUnknown, so it can be handed out as the object's own IUnknown.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

// Counts of live COM objects (class objects included) and of server locks;
// the module may unload only when both are zero.
class ModuleCounts {
public:
    static void ObjectCreated() noexcept { objects_.fetch_add(1); }
    static void ObjectDestroyed() noexcept { objects_.fetch_sub(1); }
    static void Lock(bool lock) noexcept {
        if (lock)
            locks_.fetch_add(1);
        else
            locks_.fetch_sub(1);
    }
    static LONG Objects() noexcept { return objects_.load(); }
    static LONG Locks() noexcept { return locks_.load(); }
    static bool CanUnload() noexcept { return objects_.load() == 0 && locks_.load() <= 0; }

private:
    static inline std::atomic<LONG> objects_{0};
    static inline std::atomic<LONG> locks_{0};
};

class CUnknown : public INonDelegatingUnknown {
public:
    // outer: the controlling unknown when aggregated, else null.
    explicit CUnknown(IUnknown* outer) noexcept;
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The controlling unknown: the outer object, or this object's own.
    IUnknown* GetOwner() const noexcept { return owner_; }
    IUnknown* NonDelegatingUnknown() noexcept {
        return reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this));
    }

protected:
    // Stores an interface of this object and adds a reference through it.
    static HRESULT GetInterface(IUnknown* itf, void** ppv) noexcept {
        if (!ppv) return E_POINTER;
        *ppv = itf;
        itf->AddRef();
        return S_OK;
    }

private:
    IUnknown* const owner_;
    std::atomic<LONG> refs_{0};
};

// IUnknown of an object that is never aggregated and answers one interface
// besides IUnknown: the enumerators and the class objects. refs is the
// count it starts with; the object deletes itself when it falls to zero.
template <typename Interface>
class CSingleInterfaceUnknown : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == __uuidof(Interface)) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG remaining = refs_.fetch_sub(1) - 1;
        if (remaining == 0) delete this;
        return static_cast<ULONG>(remaining);
    }

protected:
    explicit CSingleInterfaceUnknown(LONG refs) noexcept : refs_(refs) {}
    virtual ~CSingleInterfaceUnknown() = default;

private:
    std::atomic<LONG> refs_;
};

}  // namespace dshow

// IUnknown of every interface of a CUnknown-derived class forwards to the
// controlling unknown.
#define DSHOW_DECLARE_IUNKNOWN                                                       \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {     \
        return GetOwner()->QueryInterface(riid, ppv);                                \
    }                                                                                \
    ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }       \
    ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }
