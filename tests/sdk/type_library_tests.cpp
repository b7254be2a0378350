// The type library built from the IDL, read back as a host reads it, and
// held against the public header's vtables: same ids, same number of
// methods, every method in the same slot.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <map>
#include <string>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "tests/sdk/header_vtables.h"
#include "tests/support/module_helpers.h"

namespace {

using Microsoft::WRL::ComPtr;

// Loads the type library lying next to the module, whose path comes from swapping the last three
// letters of the DLL's path for "tlb", and compares it with the tables the C compiler made from
// the public header. The fixture opens the library anew for each test; the tests then walk its
// type descriptions through small holders that give each borrowed block back to the ITypeInfo it
// came from. One test opens the library held inside the DLL as well and compares the two. Nothing
// is registered, so the tests leave the registry alone.
std::wstring TypeLibraryPath() {
    std::wstring path = testing_support::ModuleDllPath();
    return path.substr(0, path.size() - 3) + L"tlb";
}

// Cuts each character to one byte, which suits the ASCII identifiers it is compared with. A null
// string gives an empty result.
std::string Narrow(const BSTR text) {
    std::string result;
    for (UINT i = 0; text && i < SysStringLen(text); ++i) result += static_cast<char>(text[i]);
    return result;
}

// A block that an ITypeInfo hands out and takes back (attributes, a
// function's description), given back with the holder.
template <typename T, void (STDMETHODCALLTYPE ITypeInfo::*Release)(T*)>
class TypeInfoBlock {
public:
    // The pointer is borrowed without a reference, so the ITypeInfo must outlive the holder. The
    // tests declare the ComPtr first, and locals are destroyed in reverse order.
    explicit TypeInfoBlock(ITypeInfo* info) : info_(info) {}
    ~TypeInfoBlock() {
        // A block is null when the fetch failed, and then there is nothing to give back.
        if (block_) (info_->*Release)(block_);
    }
    // A copy would release the same block a second time.
    TypeInfoBlock(const TypeInfoBlock&) = delete;
    TypeInfoBlock& operator=(const TypeInfoBlock&) = delete;
    T** put() { return &block_; }
    // Null after a failed fetch, so the bool conversion has to be tested before this is used.
    const T* operator->() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    ITypeInfo* info_;
    T* block_ = nullptr;
};

class TypeAttr : public TypeInfoBlock<TYPEATTR, &ITypeInfo::ReleaseTypeAttr> {
public:
    // The base is built first, so put() already has a place to write. The result code is dropped;
    // a failure shows as a null block.
    explicit TypeAttr(ITypeInfo* info) : TypeInfoBlock(info) { info->GetTypeAttr(put()); }
};

class FuncDesc : public TypeInfoBlock<FUNCDESC, &ITypeInfo::ReleaseFuncDesc> {
public:
    FuncDesc(ITypeInfo* info, UINT index) : TypeInfoBlock(info) { info->GetFuncDesc(index, put()); }
};

// The name is allocated for the caller, who frees it. A failure gives an empty name, which is in
// no method table and so fails the lookup.
std::string MemberName(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    if (FAILED(info->GetDocumentation(id, &name, nullptr, nullptr, nullptr))) return {};
    std::string result = Narrow(name);
    SysFreeString(name);
    return result;
}

// Follows entry 0 of the implemented types, which for an interface is the one it derives from. Any
// failure gives GUID_NULL, which cannot match IID_IUnknown.
GUID BaseInterface(ITypeInfo* info) {
    HREFTYPE ref = 0;
    ComPtr<ITypeInfo> base;
    if (FAILED(info->GetRefTypeOfImplType(0, &ref)) || FAILED(info->GetRefTypeInfo(ref, &base)))
        return GUID_NULL;
    TypeAttr attr(base.Get());
    // The id is copied into the return value before the holder's destructor gives the block back.
    return attr ? attr->guid : GUID_NULL;
}

class TypeLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // REGKIND_NONE loads the file without registering it.
        const HRESULT hr = LoadTypeLibEx(TypeLibraryPath().c_str(), REGKIND_NONE, &library);
        ASSERT_EQ(hr, S_OK) << "LoadTypeLibEx of the type library next to the DLL";
    }
    ComPtr<ITypeLib> library;
};

TEST_F(TypeLibrary, IsTheHeadersLibrary) {
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_LumarenScreenCaptureLib);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->syskind, sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32) << "built for this module's platform";
    // There are only EXPECTs between fetching and releasing, so a failed check cannot leave the
    // test before this line.
    library->ReleaseTLibAttr(attr);
}

TEST_F(TypeLibrary, DescribesEachInterfaceAsTheHeaderLaysItOut) {
    // The loops run over this table, so a lost row would otherwise just mean fewer checks.
    ASSERT_EQ(lumarenHeaderInterfaceCount, 4u);
    for (unsigned i = 0; i < lumarenHeaderInterfaceCount; ++i) {
        const LumarenHeaderInterface& header = lumarenHeaderInterfaces[i];
        SCOPED_TRACE(header.name);
        // The name table must cover the header: a method missing from it would
        // go unchecked.
        ASSERT_EQ(header.methodCount, header.ownMethods) << "the test's name table misses methods";

        ComPtr<ITypeInfo> info;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*header.iid, &info), S_OK) << "interface id not in the library";
        TypeAttr attr(info.Get());
        ASSERT_TRUE(attr);
        EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
        // For such an interface cFuncs leaves out the inherited methods, so it is compared with
        // the count that excludes IUnknown's three.
        EXPECT_EQ(attr->cFuncs, header.ownMethods) << "method count differs from the header's vtable";
        EXPECT_EQ(attr->cImplTypes, 1);
        EXPECT_EQ(BaseInterface(info.Get()), IID_IUnknown);

        std::map<std::string, unsigned> slots;
        for (unsigned m = 0; m < header.methodCount; ++m) slots[header.methods[m].name] = header.methods[m].slot;
        for (UINT f = 0; f < attr->cFuncs; ++f) {
            FuncDesc desc(info.Get(), f);
            ASSERT_TRUE(desc);
            const std::string name = MemberName(info.Get(), desc->memid);
            const auto found = slots.find(name);
            ASSERT_NE(found, slots.end()) << name << " is not a method of the header's interface";
            // oVft is a byte offset: 24 in a 64-bit library and 12 in a 32-bit one both mean slot
            // 3.
            EXPECT_EQ(static_cast<unsigned>(desc->oVft) / sizeof(void*), found->second)
                << name << " is in another vtable slot than in the header";
            EXPECT_EQ(desc->funckind, FUNC_PUREVIRTUAL) << name;
            EXPECT_EQ(desc->callconv, CC_STDCALL) << name;
            EXPECT_EQ(desc->elemdescFunc.tdesc.vt, VT_HRESULT) << name;
        }
    }
}

// The header's HDC must stay as wide as a handle for hosts that pass one.
TEST_F(TypeLibrary, PreviewDeviceContextIsPointerSized) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IVideoProperties, &info), S_OK);
    // GetIDsOfNames takes pointers to writable text, hence an array and not a literal.
    OLECHAR name[] = L"SetPreview";
    LPOLESTR names[] = {name};
    MEMBERID id = 0;
    ASSERT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK);
    TypeAttr attr(info.Get());
    ASSERT_TRUE(attr);
    for (UINT f = 0; f < attr->cFuncs; ++f) {
        FuncDesc desc(info.Get(), f);
        if (!desc || desc->memid != id) continue;
        // Fatal, so that the first parameter is known to exist before it is read.
        ASSERT_EQ(desc->cParams, 6);
        const VARTYPE vt = desc->lprgelemdescParam[0].tdesc.vt;
        // The handle may be described as an integer of the platform's width or as VT_INT_PTR.
        // VT_I4 passes in a 32-bit build and fails in a 64-bit one, where it would cut the handle
        // in half.
        const bool pointerSized = sizeof(void*) == 8 ? (vt == VT_I8 || vt == VT_INT_PTR) : (vt == VT_I4 || vt == VT_INT_PTR);
        EXPECT_TRUE(pointerSized) << "the device context is of type " << vt;
        // Leaves at the first match, so reaching the end of the loop means the method was not
        // found.
        return;
    }
    FAIL() << "SetPreview not found";
}

// The DLL holds the same library as its resource, which registration names.
TEST_F(TypeLibrary, TheModuleHoldsTheSameLibrary) {
    ComPtr<ITypeLib> held;
    ASSERT_EQ(LoadTypeLibEx(testing_support::ModuleDllPath().c_str(), REGKIND_NONE, &held), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(held->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, LIBID_LumarenScreenCaptureLib);
    EXPECT_EQ(attr->wMajorVerNum, 1);
    held->ReleaseTLibAttr(attr);
    ASSERT_EQ(held->GetTypeInfoCount(), library->GetTypeInfoCount());
    for (unsigned i = 0; i < lumarenHeaderInterfaceCount; ++i) {
        ComPtr<ITypeInfo> fromFile, fromModule;
        ASSERT_EQ(library->GetTypeInfoOfGuid(*lumarenHeaderInterfaces[i].iid, &fromFile), S_OK);
        ASSERT_EQ(held->GetTypeInfoOfGuid(*lumarenHeaderInterfaces[i].iid, &fromModule), S_OK);
        TypeAttr fileAttr(fromFile.Get());
        TypeAttr moduleAttr(fromModule.Get());
        ASSERT_TRUE(fileAttr && moduleAttr);
        // Compares the number of methods, not each slot; the slots are checked on the file alone.
        EXPECT_EQ(moduleAttr->cFuncs, fileAttr->cFuncs) << lumarenHeaderInterfaces[i].name;
        EXPECT_NE(moduleAttr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION, 0)
            << lumarenHeaderInterfaces[i].name << " is not marshalled by the universal marshaler";
    }
}

TEST_F(TypeLibrary, NamesTheFilterClassWithItsInterfaces) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_LumarenScreenCapture, &info), S_OK);
    TypeAttr attr(info.Get());
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // Fatal, because the loop uses the same index on the header table, which has four rows.
    ASSERT_EQ(attr->cImplTypes, 4);
    for (UINT i = 0; i < attr->cImplTypes; ++i) {
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> implemented;
        ASSERT_EQ(info->GetRefTypeOfImplType(i, &ref), S_OK);
        ASSERT_EQ(info->GetRefTypeInfo(ref, &implemented), S_OK);
        TypeAttr implementedAttr(implemented.Get());
        ASSERT_TRUE(implementedAttr);
        // Compared by position, so the class must list its interfaces in the order of the header
        // table.
        EXPECT_EQ(implementedAttr->guid, *lumarenHeaderInterfaces[i].iid) << "interface " << i;
    }
}

}  // namespace
