// A host of the tests' own that streams and saves timed screenshots until it
// is killed: shot_host DLL FOLDER. It uses only the public header.
#include <windows.h>
#include <dshow.h>

#include <cstdio>
#include <cwchar>

#include "LumarenScreenCapture.h"

namespace {

// The platform's Null Renderer; its id is not in the headers.
const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

// Takes the pointer by reference and clears it, so a null or already released pointer can be
// passed again without harm.
template <typename T>
void Release(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The pin returned carries a reference that the caller owns. Pins of the other direction are
// released and cleared in the loop, so null comes back when none matches.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted) break;
        Release(pin);
    }
    pins->Release();
    return pin;
}

}  // namespace

// Each stage that can fail has its own exit code, from 2 for missing arguments to 7 for a graph
// that does not run.
int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    HMODULE module = LoadLibraryW(argv[1]);
    if (!module) return 3;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // The class factory is fetched straight from the DLL named on the command line, so that very
    // file is used and the filter need not be registered. The step through void* converts between
    // unrelated function pointer types.
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    IBaseFilter* source = nullptr;
    if (!get || FAILED(get(CLSID_LumarenScreenCapture, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&source))))
        return 4;
    ICaptureAreaProperties* area = nullptr;
    IVideoProperties* video = nullptr;
    source->QueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(&area));
    source->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(&video));
    area->SetCaptureAreaSource(LumarenCaptureRegion);
    // Region and output have the same size, 1280 x 720, which is the size the test expects in each
    // file's header.
    area->SetCaptureRectWidth(1280);
    area->SetCaptureRectHeight(720);
    video->SetOutputWidth(1280);
    video->SetOutputHeight(720);
    video->SetCaptureMouseCursor(VARIANT_FALSE);
    BSTR folder = SysAllocString(argv[2]);
    video->SetScreenshotOutputFolder(folder);
    SysFreeString(folder);
    // A shot at every frame the worker is free for.
    video->SetScreenshotImageFormat(1);
    video->SetScreenshotTimerPeriod(1);
    video->SetScreenshotSavingMode(2);

    IGraphBuilder* graph = nullptr;
    IBaseFilter* renderer = nullptr;
    IMediaControl* control = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))) ||
        FAILED(CoCreateInstance(kNullRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&renderer))))
        return 5;
    graph->AddFilter(source, L"Screen");
    graph->AddFilter(renderer, L"Renderer");
    IPin* out = FirstPin(source, PINDIR_OUTPUT);
    IPin* in = FirstPin(renderer, PINDIR_INPUT);
    // The pins are checked first because ConnectDirect needs both of them.
    if (!out || !in || FAILED(graph->ConnectDirect(out, in, nullptr))) return 6;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    if (FAILED(control->Run())) return 7;
    std::wprintf(L"running\n");
    // Output to a pipe is buffered, and a killed process never flushes it, so the line is pushed
    // out at once.
    std::fflush(stdout);
    // Until the test kills the process.
    for (;;) {
        // The main thread is a single-threaded apartment and has to dispatch messages for COM
        // calls into it to arrive. The sleep keeps the loop from using a whole core.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(10);
    }
}
