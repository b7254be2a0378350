// The filter as a host gets it from COM: its interfaces, pages, errors,
// aggregation and its place in a real graph.
#include <gtest/gtest.h>

#include <dshow.h>
#include <ocidl.h>

#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "LumarenScreenCapture.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;

// Goes through COM as a host does: the module is registered once for the whole suite, and every
// test then creates a fresh filter by its class ID. The tests look at what a host depends on, from
// interfaces and error texts to screenshot folders, aggregation and membership in a graph. Both
// pointers of the fixture lead to the same filter, so LastError gives the text left by calls made
// through either, or through any interface queried from them.
class FilterObject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        module_ = new LoadedModule;
        ASSERT_EQ(module_->Register(), S_OK);
    }
    static void TearDownTestSuite() {
        module_->Unregister();
        delete module_;
    }
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(filter.As(&version), S_OK);
    }
    std::wstring LastError() {
        BSTR text = nullptr;
        EXPECT_EQ(version->GetLastErrorText(&text), S_OK);
        std::wstring result = text ? text : L"";
        SysFreeString(text);
        return result;
    }

    static LoadedModule* module_;
    ComPtr<IBaseFilter> filter;
    ComPtr<IVersionProperties> version;
};

LoadedModule* FilterObject::module_ = nullptr;

TEST_F(FilterObject, AnswersItsInterfaces) {
    const IID* ids[] = {&IID_ICaptureAreaProperties, &IID_IVideoProperties, &IID_IVersionProperties,
                        &IID_IStorageProperties,    &IID_ISpecifyPropertyPages, &IID_IBaseFilter,
                        &IID_IMediaFilter,          &IID_IPersist,         &IID_IAMovieSetup,
                        &IID_IUnknown};
    // Each successful query adds a reference that has to be given back, or the filter would
    // outlive its test.
    for (const IID* iid : ids) {
        IUnknown* itf = nullptr;
        EXPECT_EQ(filter->QueryInterface(*iid, reinterpret_cast<void**>(&itf)), S_OK);
        if (itf) itf->Release();
    }
    // Starts as a non-null value, so the check below proves that the failed query cleared it, as
    // COM requires.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(filter->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    CLSID clsid{};
    ASSERT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_LumarenScreenCapture);
}

TEST_F(FilterObject, StartsWithNoError) { EXPECT_EQ(LastError(), L"No error."); }

TEST_F(FilterObject, NullOutPointerOfQueryInterfaceIsReported) {
    EXPECT_EQ(filter->QueryInterface(IID_IVideoProperties, nullptr), E_POINTER);
    EXPECT_EQ(LastError(), L"Pointer provided as parameter to a function is invalid.");
    // GetVersion serves only as a successful call that resets the text, and its string still has
    // to be freed by the caller.
    BSTR versionText = nullptr;
    ASSERT_EQ(version->GetVersion(&versionText), S_OK);
    SysFreeString(versionText);
    EXPECT_EQ(LastError(), L"No error.") << "the next successful call resets the text";
}

// The order is part of the check, as a host shows the pages in the order of this list.
TEST_F(FilterObject, NamesItsThreePagesInOrder) {
    ComPtr<ISpecifyPropertyPages> pages;
    ASSERT_EQ(filter.As(&pages), S_OK);
    CAUUID list{};
    ASSERT_EQ(pages->GetPages(&list), S_OK);
    ASSERT_EQ(list.cElems, 3u);
    EXPECT_EQ(list.pElems[0], CLSID_LumarenCaptureAreaPage);
    EXPECT_EQ(list.pElems[1], CLSID_LumarenVideoPage);
    EXPECT_EQ(list.pElems[2], CLSID_LumarenAboutPage);
    // The array belongs to the caller once GetPages has returned it.
    CoTaskMemFree(list.pElems);
    // Refused like a null pointer to QueryInterface, but without recording an error text.
    EXPECT_EQ(pages->GetPages(nullptr), E_POINTER);
    EXPECT_EQ(LastError(), L"No error.") << "GetPages leaves the error text alone";
}

TEST_F(FilterObject, EachFilterGetsItsOwnScreenshotFolder) {
    ComPtr<IVideoProperties> first;
    ASSERT_EQ(filter.As(&first), S_OK);
    // Both filters are alive at the same time, so the second cannot simply be given a folder the
    // first has already left.
    ComPtr<IVideoProperties> second;
    ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IVideoProperties, reinterpret_cast<void**>(second.GetAddressOf())),
              S_OK);
    BSTR a = nullptr;
    BSTR b = nullptr;
    ASSERT_EQ(first->GetScreenshotOutputFolder(&a), S_OK);
    ASSERT_EQ(second->GetScreenshotOutputFolder(&b), S_OK);
    // Rules out an empty path before the two are compared.
    ASSERT_NE(SysStringLen(a), 0u);
    EXPECT_STRNE(a, b);
    const DWORD attributes = GetFileAttributesW(a);
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    RemoveDirectoryW(a);
    RemoveDirectoryW(b);
    SysFreeString(a);
    SysFreeString(b);
}

// The folder of a filter, or an empty text.
std::wstring FolderOf(IVideoProperties* video) {
    BSTR text = nullptr;
    if (FAILED(video->GetScreenshotOutputFolder(&text))) return {};
    std::wstring folder = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return folder;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Both checks are needed: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would
    // pass the directory test on its own.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Chat programs make the camera's filter again and again: no filter leaves
// an empty folder behind, while one with a screenshot in it stays.
TEST_F(FilterObject, ItsScreenshotFolderGoesWithItWhileEmpty) {
    std::vector<std::wstring> folders;
    for (int i = 0; i < 20; ++i) {
        // Declared inside the loop so that each filter is released at the end of its pass, before
        // the next one is made.
        ComPtr<IVideoProperties> video;
        ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoProperties,
                                   reinterpret_cast<void**>(video.GetAddressOf())),
                  S_OK);
        folders.push_back(FolderOf(video.Get()));
        ASSERT_TRUE(IsFolder(folders.back())) << i;
        // Only the first folder gets a file, which makes it the one that must stay.
        if (i == 0) {
            HANDLE file = CreateFileW((folders[0] + L"\\shot.png").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                      nullptr);
            CloseHandle(file);
        }
    }
    EXPECT_TRUE(IsFolder(folders[0])) << "a folder with a shot in it stays";
    for (size_t i = 1; i < folders.size(); ++i) EXPECT_FALSE(IsFolder(folders[i])) << i;
    // The file goes first, because RemoveDirectoryW removes only an empty folder.
    DeleteFileW((folders[0] + L"\\shot.png").c_str());
    RemoveDirectoryW(folders[0].c_str());
}

// 128 filters made at once on 8 threads (COM's multithreaded apartment, as
// the class allows), six times over: each gets a folder of its own.
TEST_F(FilterObject, ManyFiltersMadeAtOnceEachGetAFolder) {
    constexpr int kThreads = 8;
    constexpr int kEach = 16;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::wstring> folders(kThreads * kEach);
        // Not a vector of bool, which packs its elements into shared words: threads writing
        // neighbouring elements would then get in each other's way.
        std::vector<char> existed(kThreads * kEach, 0);
        // Two meeting points for the threads: ready lets them start creating together, and made
        // holds them until all have finished creating.
        std::atomic<int> ready{0}, made{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // The result is kept because only a successful call may be paired with
                // CoUninitialize.
                const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                ++ready;
                while (ready.load() < kThreads) Sleep(0);
                // Holds on to the filters, since a released one takes its folder with it and its
                // name could then turn up again.
                std::vector<ComPtr<IVideoProperties>> alive;
                for (int k = 0; k < kEach; ++k) {
                    ComPtr<IVideoProperties> video;
                    if (FAILED(CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IVideoProperties, reinterpret_cast<void**>(video.GetAddressOf()))))
                        continue;
                    // Every filter has a place of its own, so no lock is needed: thread 2 with its
                    // filter 3 writes to 2 * 16 + 3 = 35. If creation fails, the place stays empty
                    // and is counted below.
                    folders[static_cast<size_t>(t * kEach + k)] = FolderOf(video.Get());
                    alive.push_back(video);
                }
                // All of them alive at once before any goes (and takes its folder).
                ++made;
                while (made.load() < kThreads) Sleep(1);
                for (int k = 0; k < kEach; ++k) {
                    const size_t at = static_cast<size_t>(t * kEach + k);
                    // Looked up while all the filters are still held, as the folders disappear
                    // with them.
                    existed[at] = IsFolder(folders[at]) ? 1 : 0;
                }
                // The filters have to be released before COM is shut down on this thread.
                alive.clear();
                if (SUCCEEDED(init)) CoUninitialize();
            });
        }
        for (std::thread& thread : threads) thread.join();
        int empty = 0, missing = 0;
        for (size_t i = 0; i < folders.size(); ++i) {
            empty += folders[i].empty() ? 1 : 0;
            // Counts only folders that have a name, so a filter without one is not reported twice.
            missing += !folders[i].empty() && !existed[i] ? 1 : 0;
        }
        EXPECT_EQ(empty, 0) << "every filter has a folder";
        EXPECT_EQ(missing, 0) << "and it existed while the filter lived";
        // Sorting puts equal names next to each other, where adjacent_find can see them.
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(std::adjacent_find(folders.begin(), folders.end()), folders.end()) << "no two share one";
    }
}

// An outer object that aggregates the filter and counts its own references.
class Outer : public IUnknown {
public:
    // Answers IUnknown itself, which makes it the identity of the whole, and passes any other
    // interface on to the filter inside.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Does not delete at 0, because the object lives on the test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The first reference stands for the test itself.
    ULONG refs = 1;
    IUnknown* inner = nullptr;
};

TEST_F(FilterObject, CanBeAggregated) {
    Outer outer;
    // A class being aggregated may be asked only for IUnknown. What comes back is the filter's own
    // inner IUnknown, which does not pass its calls on to the outer object.
    ASSERT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    IVideoProperties* video = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(&video)), S_OK);
    EXPECT_EQ(outer.refs, 2u) << "references through the filter's interfaces go to the outer object";
    IUnknown* identity = nullptr;
    ASSERT_EQ(video->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // Asking an inner interface for IUnknown must lead back to the outer object, or a host would
    // see two identities for one object.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    LONG width = 0;
    EXPECT_EQ(video->GetOutputWidth(&width), S_OK);
    EXPECT_EQ(width, 640);
    video->Release();
    EXPECT_EQ(outer.refs, 1u);
    void* p = reinterpret_cast<void*>(1);
    // The same request for another interface than IUnknown must be refused.
    EXPECT_EQ(CoCreateInstance(CLSID_LumarenScreenCapture, &outer, CLSCTX_INPROC_SERVER,
                               IID_IBaseFilter, &p),
              CLASS_E_NOAGGREGATION);
    // This reference is counted by the filter itself and not by the outer object, so it is given
    // back separately and last.
    outer.inner->Release();
}

TEST_F(FilterObject, JoinsARealGraphWithOneOutputPin) {
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(graph.GetAddressOf())),
              S_OK);
    ASSERT_EQ(graph->AddFilter(filter.Get(), L"Screen"), S_OK);
    FILTER_INFO info{};
    ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, L"Screen");
    EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph.Get()));
    // QueryFilterInfo adds a reference to the graph, which the caller has to release.
    if (info.pGraph) info.pGraph->Release();

    ComPtr<IEnumPins> pins;
    ASSERT_EQ(filter->EnumPins(&pins), S_OK);
    ComPtr<IPin> pin;
    int count = 0;
    // Releases the previous pin before its pointer is overwritten by the next one.
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ++count;
        PIN_INFO pinInfo{};
        ASSERT_EQ(pin->QueryPinInfo(&pinInfo), S_OK);
        EXPECT_STREQ(pinInfo.achName, L"Output");
        EXPECT_EQ(pinInfo.dir, PINDIR_OUTPUT);
        // QueryPinInfo likewise hands out a reference, here to the filter.
        pinInfo.pFilter->Release();
    }
    EXPECT_EQ(count, 1);
    ASSERT_EQ(graph->RemoveFilter(filter.Get()), S_OK);
}

}  // namespace
