/*
 * Exercises COM object lifetime, aggregation and class factories with a small test object. CThing
 * reports its destruction through a flag, and Outer aggregates a CThing to show which object
 * receives references and identity queries. The factory tests go from a class table through
 * GetClassObject to CreateInstance, with creators that succeed, fail with an object and fail
 * without one. Object and lock counts are shared by the whole module, so each test has to release
 * what it makes.
 */
#include <gtest/gtest.h>

#include "directshow/class_factory.h"
#include "directshow/unknown.h"

namespace {

using dshow::CUnknown;
using dshow::ModuleCounts;

// {9D4B6C2A-1E3F-4A5B-8C7D-6E5F4A3B2C1D}
const IID IID_ITestThing = {0x9D4B6C2A, 0x1E3F, 0x4A5B, {0x8C, 0x7D, 0x6E, 0x5F, 0x4A, 0x3B, 0x2C, 0x1D}};

struct ITestThing : IUnknown {
    virtual int STDMETHODCALLTYPE Value() = 0;
};

class CThing : public CUnknown, public ITestThing {
public:
    // A new object starts with a count of zero, so its creator has to add a reference before using
    // it; the first release after that deletes it.
    explicit CThing(IUnknown* outer, bool* destroyed = nullptr) : CUnknown(outer), destroyed_(destroyed) {}
    ~CThing() override {
        if (destroyed_) *destroyed_ = true;
    }
    // Sends the IUnknown calls made through ITestThing to the outer object when there is one, and
    // otherwise to the non-delegating methods of this object.
    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // The cast selects the ITestThing base. The object has more than one base with virtual
        // methods, so a plain this could be the wrong pointer for the caller.
        if (riid == IID_ITestThing) return GetInterface(static_cast<ITestThing*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    int STDMETHODCALLTYPE Value() override { return 42; }

private:
    bool* destroyed_;
};

// An outer object that aggregates a CThing.
class Outer : public IUnknown {
public:
    // The inner object is held by its non-delegating count. A delegating AddRef would come back to
    // this object's own count and hold nothing.
    Outer() : inner_(new CThing(this)) { inner_->NonDelegatingAddRef(); }
    ~Outer() { inner_->NonDelegatingRelease(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // The non-delegating query is needed here: the delegating one would call this method again
        // without end. The interface it finds still adds its reference to the outer object.
        return inner_->NonDelegatingQueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Only counts, since the outer objects of the tests live on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    ULONG refs = 1;
    CThing* inner_;
};

TEST(Unknown, DeletesItselfOnLastRelease) {
    bool destroyed = false;
    auto* thing = new CThing(nullptr, &destroyed);
    thing->NonDelegatingAddRef();
    ITestThing* itf = nullptr;
    ASSERT_EQ(thing->NonDelegatingQueryInterface(IID_ITestThing, reinterpret_cast<void**>(&itf)), S_OK);
    EXPECT_EQ(itf->Value(), 42);
    // The count is 2 here, one from the explicit AddRef and one from the query. This brings it to
    // 1, and only the release after it reaches zero and deletes.
    itf->Release();
    EXPECT_FALSE(destroyed);
    thing->NonDelegatingRelease();
    EXPECT_TRUE(destroyed);
}

TEST(Unknown, NullOutPointerAndUnknownInterface) {
    auto* thing = new CThing(nullptr);
    thing->NonDelegatingAddRef();
    EXPECT_EQ(thing->NonDelegatingQueryInterface(IID_ITestThing, nullptr), E_POINTER);
    // Starts as a non-null value, so that the check for null shows that a failed query clears the
    // pointer.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(thing->NonDelegatingQueryInterface(IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    thing->NonDelegatingRelease();
}

TEST(Unknown, AggregatedInterfacesDelegateToTheOuterObject) {
    Outer outer;
    ITestThing* itf = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_ITestThing, reinterpret_cast<void**>(&itf)), S_OK);
    EXPECT_EQ(outer.refs, 2u) << "the reference goes to the outer object";
    IUnknown* back = nullptr;
    ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
    EXPECT_EQ(back, static_cast<IUnknown*>(&outer)) << "identity is the outer object's";
    back->Release();
    itf->Release();
    EXPECT_EQ(outer.refs, 1u);
}

TEST(Unknown, CountsLiveObjects) {
    // Compared with a starting value and not with zero, so that other live objects do not matter.
    const LONG before = ModuleCounts::Objects();
    auto* thing = new CThing(nullptr);
    thing->NonDelegatingAddRef();
    EXPECT_EQ(ModuleCounts::Objects(), before + 1);
    thing->NonDelegatingRelease();
    EXPECT_EQ(ModuleCounts::Objects(), before);
}

// {1A2B3C4D-5E6F-4071-8293-A4B5C6D7E8F9}
const CLSID CLSID_Thing = {0x1A2B3C4D, 0x5E6F, 0x4071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
// {0F0E0D0C-0B0A-4908-8706-050403020100}
const CLSID CLSID_Failing = {0x0F0E0D0C, 0x0B0A, 0x4908, {0x87, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00}};

// Leaves the result untouched, so success depends on the value the factory puts there before the
// call.
CUnknown* CreateThing(IUnknown* outer, HRESULT*) { return new CThing(outer); }
bool g_failingDestroyed = false;
CUnknown* CreateFailing(IUnknown* outer, HRESULT* result) {
    *result = E_ACCESSDENIED;
    // Returns an object together with a failure. The factory then owns an object that nobody will
    // use and has to delete it.
    return new CThing(outer, &g_failingDestroyed);
}
CUnknown* CreateNothing(IUnknown*, HRESULT* result) {
    *result = E_OUTOFMEMORY;
    return nullptr;
}

// The table needs only distinct GUIDs as keys, so the last entry borrows the interface id as its
// class id.
const dshow::ClassTableEntry kTable[] = {
    {L"Thing", &CLSID_Thing, &CreateThing, nullptr, nullptr},
    {L"Failing", &CLSID_Failing, &CreateFailing, nullptr, nullptr},
    {L"Nothing", &IID_ITestThing, &CreateNothing, nullptr, nullptr},
};

TEST(ClassFactory, CreatesObjectsOfItsEntry) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    ITestThing* thing = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_ITestThing, reinterpret_cast<void**>(&thing)), S_OK);
    EXPECT_EQ(thing->Value(), 42);
    thing->Release();
    factory->Release();
}

TEST(ClassFactory, ErrorsOfGetClassObject) {
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void*>(1);
    // An interface id serves as a class id that the table does not hold.
    EXPECT_EQ(dshow::GetClassObject(kTable, IID_IDispatch, IID_IClassFactory, &p),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ClassFactory, AggregationOnlyForIUnknown) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IUnknown, reinterpret_cast<void**>(&factory)),
              S_OK);
    Outer outer;
    void* p = reinterpret_cast<void*>(1);
    // An outer object may ask only for IUnknown, because that gives it the non-delegating unknown
    // with which it controls the inner object. Another interface would send its references back to
    // the outer one.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_ITestThing, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    EXPECT_NE(inner, static_cast<IUnknown*>(&outer)) << "the inner unknown comes back";
    // Ends the inner object through its own count, without changing that of outer.
    inner->Release();
    factory->Release();
}

TEST(ClassFactory, FailedConstructionIsDeletedAndReported) {
    IClassFactory* factory = nullptr;
    ASSERT_EQ(dshow::GetClassObject(kTable, CLSID_Failing, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    void* p = nullptr;
    // The flag is global and keeps its value when the tests are repeated in one process, so it is
    // cleared first.
    g_failingDestroyed = false;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestThing, &p), E_ACCESSDENIED);
    EXPECT_TRUE(g_failingDestroyed);
    EXPECT_EQ(p, nullptr);
    factory->Release();

    ASSERT_EQ(dshow::GetClassObject(kTable, IID_ITestThing, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    // With no object to delete, the creator's own error must still reach the caller.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_ITestThing, &p), E_OUTOFMEMORY);
    factory->Release();
}

TEST(ClassFactory, UnloadWaitsForClassObjectsAndLocks) {
    // The checks below mean something only if no earlier test has left an object or a lock behind.
    ASSERT_EQ(dshow::CanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    EXPECT_EQ(dshow::CanUnloadNow(), S_FALSE) << "a class object is a live object";
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(dshow::CanUnloadNow(), S_FALSE) << "a server lock keeps the module";
    ASSERT_EQ(dshow::GetClassObject(kTable, CLSID_Thing, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory)),
              S_OK);
    // The lock was taken through a factory that no longer exists and is undone through another
    // one: the lock count belongs to the module, not to a factory.
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(dshow::CanUnloadNow(), S_OK);
}

}  // namespace
