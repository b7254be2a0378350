// What the module leaves when it may unload: no window class of its own and
// no worker still running its code.
#include <gtest/gtest.h>

#include <dshow.h>

#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "decorations/screenshots.h"
#include "decorations/temp_folder.h"
#include "tests/support/deadline.h"
#include "tests/support/graph_helpers.h"
#include "tests/support/module_helpers.h"
#include "tests/support/unread_pipe.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace testing_support;

// Runs real capture graphs on a filter taken straight from the module's class factory, so nothing
// needs to be registered. One test follows the frame window's class through start, stop and
// unload. The other blocks a screenshot's write in a pipe, then checks that stopping stays bounded
// and that the module reports itself in use until the worker ends. Both keep the filter and the
// graph in an inner block, because those references would themselves hold the module.
constexpr wchar_t kFrameWindowClass[] = L"WINDOWCAMERACLASS";

// A filter of the loaded module, set to stream a small region.
ComPtr<IBaseFilter> ModuleFilter(const LoadedModule& module) {
    ComPtr<IClassFactory> factory;
    ComPtr<IBaseFilter> filter;
    // The condition stops at the first failure, so CreateInstance is not reached without a
    // factory. The factory reference ends with this function and the caller holds only the filter.
    if (FAILED(module.GetClassObject(CLSID_LumarenScreenCapture, IID_IClassFactory,
                                     reinterpret_cast<void**>(factory.GetAddressOf()))) ||
        FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()))))
        return nullptr;
    ComPtr<ICaptureAreaProperties> area;
    ComPtr<IVideoProperties> video;
    filter.As(&area);
    filter.As(&video);
    area->SetCaptureAreaSource(LumarenCaptureRegion);
    area->SetCaptureRectWidth(320);
    area->SetCaptureRectHeight(240);
    video->SetOutputWidth(320);
    video->SetOutputHeight(240);
    video->SetCaptureMouseCursor(VARIANT_FALSE);
    return filter;
}

// Window classes are looked up per module, so the handle must be the one the class was registered
// with.
bool ClassRegistered(HINSTANCE instance) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(instance, kFrameWindowClass, &info) != FALSE;
}

TEST(ModuleUnload, TheFrameWindowClassGoesWithItsLastWindowAndWithTheModule) {
    // Declared outside the block because the last check needs the value after the unload, when it
    // serves only as the key of the class lookup.
    HINSTANCE instance = nullptr;
    {
        LoadedModule module;
        ASSERT_NE(module.Handle(), nullptr);
        instance = module.Handle();
        {
            ComPtr<IBaseFilter> filter = ModuleFilter(module);
            ASSERT_TRUE(filter);
            ComPtr<ICaptureAreaProperties> area;
            filter.As(&area);
            area->SetFrameWindowMode(1);
            GrabberGraph graph;
            graph.callback.KeepData(false);
            ASSERT_EQ(graph.Build(filter.Get()), S_OK);
            ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
            ASSERT_TRUE(graph.callback.WaitFor(3, 5000));
            EXPECT_TRUE(ClassRegistered(instance)) << "registered while the frame window is shown";
            graph.Stop();
            // The filter and the graph are still alive here, so stopping alone must have removed
            // the class.
            EXPECT_FALSE(ClassRegistered(instance)) << "gone with the last frame window";
        }
        // As a class left registered at unload would be: the module takes it
        // away as it goes.
        WNDCLASSEXW left{};
        left.cbSize = sizeof(left);
        left.lpfnWndProc = &DefWindowProcW;
        left.hInstance = instance;
        left.lpszClassName = kFrameWindowClass;
        // Success also confirms that the module's own class is gone, since a second class of the
        // same name and instance would be refused.
        ASSERT_NE(RegisterClassExW(&left), 0);
        // A leftover window class does not count as use of the module.
        EXPECT_EQ(module.CanUnloadNow(), S_OK);
    }
    EXPECT_EQ(GetModuleHandleW(ModuleDllPath().c_str()), nullptr) << "the module was unloaded";
    EXPECT_FALSE(ClassRegistered(instance)) << "no class points into the unloaded image";
}

// A shot whose write never ends (a share that stopped answering, here a
// pipe nobody reads): Stop returns within its bound, and the module stays
// loaded until the worker it left has finished.
TEST(ModuleUnload, AWriteThatBlocksLetsStopReturnAndHoldsTheModule) {
    // Declared first and therefore destroyed last, so its span includes the destructors of the
    // module and the pipe.
    Deadline deadline("a stop while a screenshot's write blocks", 60000);
    LoadedModule module;
    UnreadPipe pipe;
    ASSERT_TRUE(pipe.Usable());
    const std::wstring folder = lumaren::MakeTempFolder(L"");
    {
        ComPtr<IBaseFilter> filter = ModuleFilter(module);
        ASSERT_TRUE(filter);
        ComPtr<IVideoProperties> video;
        filter.As(&video);
        BSTR text = SysAllocString(folder.c_str());
        video->SetScreenshotOutputFolder(text);
        SysFreeString(text);
        video->SetScreenshotImageFormat(1);
        video->SetScreenshotSavingMode(7);  // requests only
        GrabberGraph graph;
        graph.callback.KeepData(false);
        ASSERT_EQ(graph.Build(filter.Get()), S_OK);
        ASSERT_TRUE(SUCCEEDED(graph.control->Run()));
        ASSERT_TRUE(graph.callback.WaitFor(3, 5000));
        // The pipe's name is passed as the screenshot's file name, which sends the image into the
        // pipe instead of the folder.
        BSTR name = SysAllocString(pipe.Name().c_str());
        ASSERT_EQ(video->TakeScreenshot(name), S_OK);
        SysFreeString(name);
        ASSERT_TRUE(pipe.WaitConnected(5000)) << "the shot's write began";
        // The connection shows only that the pipe was opened; the pause gives the write time to
        // fill it and block.
        Sleep(200);
        const DWORD before = GetTickCount();
        graph.Stop();
        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // gives 0x20, or 32 ms.
        const DWORD stopped = GetTickCount() - before;
        RecordProperty("StopMs", static_cast<int>(stopped));
        // The extra 1500 ms leave room for the rest of the graph's stop on top of the wait for the
        // worker.
        EXPECT_LT(stopped, lumaren::kScreenshotStopWait + 1500) << "Stop returned within its bound";
    }
    // The block above has released the filter and the graph, so only the worker can still hold the
    // module. This must be asked before the pipe is closed, which ends the blocked write.
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "the worker still runs the module's code";
    pipe.Close();
    // The worker ends in its own time, so the answer is polled for up to five seconds; the check
    // after the loop turns a timeout into a failure.
    const DWORD start = GetTickCount();
    while (module.CanUnloadNow() != S_OK && GetTickCount() - start < 5000) Sleep(10);
    EXPECT_EQ(module.CanUnloadNow(), S_OK) << "once its write failed, the worker ended";
    // This call removes only an empty folder, which suffices because the shot went to the pipe.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
