// The DLL's class objects and its unload test, through its exports.
#include <gtest/gtest.h>

#include <ocidl.h>

#include "LumarenScreenCapture.h"
#include "tests/support/module_helpers.h"

namespace {

using namespace testing_support;

// Checks when the module reports that it may unload and how its class objects answer good and bad
// requests. A class object, an object created from it and a server lock each keep the module in
// use, so the lifetime tests drop them one at a time and ask CanUnloadNow in between. Each test
// loads the module for itself.
const CLSID* const kClassIds[] = {&CLSID_LumarenScreenCapture, &CLSID_LumarenCaptureAreaPage,
                                  &CLSID_LumarenVideoPage, &CLSID_LumarenAboutPage};

TEST(ClassObjects, EachClassHasOneAndItKeepsTheModuleLoaded) {
    LoadedModule module;
    ASSERT_NE(module.Handle(), nullptr);
    // The baseline: without S_OK here, the S_FALSE answers below would prove nothing.
    ASSERT_EQ(module.CanUnloadNow(), S_OK);
    for (const CLSID* clsid : kClassIds) {
        IClassFactory* factory = nullptr;
        ASSERT_EQ(module.GetClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
        IUnknown* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
        // The factory goes first, so the next S_FALSE can come only from the created object.
        factory->Release();
        EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "the object is alive";
        object->Release();
        // Checked in each round, so a reference leaked by one class is not blamed on the next.
        EXPECT_EQ(module.CanUnloadNow(), S_OK);
    }
}

TEST(ClassObjects, LockServerKeepsTheModule) {
    LoadedModule module;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_LumarenAboutPage, IID_IUnknown, reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(TRUE);
    factory->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    // The lock is undone through a class object fetched anew, which works because it counts for
    // the module and not for one factory reference.
    ASSERT_EQ(module.GetClassObject(CLSID_LumarenAboutPage, IID_IUnknown, reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(ClassObjects, WrongInterfaceOrClassOrPointer) {
    LoadedModule module;
    // The non-null start value shows that a failed call clears the output instead of leaving it
    // untouched.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(module.GetClassObject(CLSID_LumarenScreenCapture, IID_IDispatch, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    p = reinterpret_cast<void*>(1);
    // An interface id stands in for a class that the module does not serve.
    EXPECT_EQ(module.GetClassObject(IID_IDispatch, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(module.GetClassObject(CLSID_LumarenScreenCapture, IID_IClassFactory, nullptr), E_POINTER);
}

TEST(ClassObjects, PagesCannotBeAggregatedExceptThroughIUnknown) {
    LoadedModule module;
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_LumarenVideoPage, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    void* p = reinterpret_cast<void*>(1);
    IPropertyPage* page = nullptr;
    // Creating the page without an outer object succeeds first, so the refusal below is due to
    // aggregation and not to the interface.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, reinterpret_cast<void**>(&page)), S_OK);
    if (page) page->Release();
    // The factory refuses before it would use the outer object.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IPropertyPage, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    factory->Release();
}

}  // namespace
