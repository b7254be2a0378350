// lumaren-record: records the screen through the Lumaren Screen Capturing
// Filter into an AVI file, as a host program would.
#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>
#include <wrl/client.h>

#include "LumarenScreenCapture.h"
#include "tools/avi_file.h"

using Microsoft::WRL::ComPtr;

namespace {

const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

struct Options {
    LONG mode = LumarenCaptureEntireScreen;
    LONG left = 0, top = 0, width = 640, height = 480;
    bool region = false;
    std::wstring window;
    LONG outputWidth = 640, outputHeight = 480;
    float fps = 25.0f;
    int bits = 0;  // 0: the filter's first choice
    double duration = 5.0;
    std::wstring output = L"capture.avi";
    std::wstring caption;
    std::wstring screenshot;
    bool cursor = true;
    enum class Writer { Auto, Platform, Own, None } writer = Writer::Auto;
};
using Writer = Options::Writer;

void Usage() {
    std::fwprintf(stderr,
                  L"usage: lumaren-record [options]\n"
                  L"  --mode screen|region|window|windowarea|mouse   what to capture (screen)\n"
                  L"  --region LEFT,TOP,WIDTH,HEIGHT                  the fixed region (and the mouse area size)\n"
                  L"  --window TEXT                                   part of the title of the window to capture\n"
                  L"  --size WIDTHxHEIGHT                             size of the video (640x480)\n"
                  L"  --fps RATE                                      frames per second (25)\n"
                  L"  --bits 24|32                                    bits per pixel (the filter's first choice)\n"
                  L"  --duration SECONDS                              how long to record (5)\n"
                  L"  --output FILE                                   the AVI file (capture.avi)\n"
                  L"  --caption TEXT                                  a caption in the corner\n"
                  L"  --screenshot FILE                               also save one frame, halfway, as a PNG file\n"
                  L"  --no-cursor                                     leave the mouse pointer out\n"
                  L"  --writer auto|platform|own|none                 the platform's AVI Mux and File Writer,\n"
                  L"                                                  or lumaren-record's own AVI writer (auto:\n"
                  L"                                                  the platform's, else our own); none\n"
                  L"                                                  counts the frames and writes no file\n");
}

bool ParseOptions(int argc, wchar_t** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        auto value = [&](const wchar_t** out) {
            if (i + 1 >= argc) {
                std::fwprintf(stderr, L"lumaren-record: %ls needs a value\n", name.c_str());
                return false;
            }
            *out = argv[++i];
            return true;
        };
        const wchar_t* v = nullptr;
        if (name == L"--help" || name == L"-h") {
            Usage();
            std::exit(0);
        } else if (name == L"--no-cursor") {
            o.cursor = false;
        } else if (name == L"--mode") {
            if (!value(&v)) return false;
            const std::wstring mode = v;
            if (mode == L"screen") o.mode = LumarenCaptureEntireScreen;
            else if (mode == L"region") o.mode = LumarenCaptureRegion;
            else if (mode == L"window") o.mode = LumarenCaptureWindow;
            else if (mode == L"windowarea") o.mode = LumarenCaptureWindowScreenArea;
            else if (mode == L"mouse") o.mode = LumarenCaptureAroundMouse;
            else {
                std::fwprintf(stderr, L"lumaren-record: unknown mode '%ls'\n", v);
                return false;
            }
        } else if (name == L"--region") {
            if (!value(&v)) return false;
            if (std::swscanf(v, L"%ld,%ld,%ld,%ld", &o.left, &o.top, &o.width, &o.height) != 4 ||
                o.width <= 0 || o.height <= 0) {
                std::fwprintf(stderr, L"lumaren-record: '%ls' is no region (LEFT,TOP,WIDTH,HEIGHT)\n", v);
                return false;
            }
            o.region = true;
        } else if (name == L"--window") {
            if (!value(&v)) return false;
            o.window = v;
        } else if (name == L"--size") {
            if (!value(&v)) return false;
            if (std::swscanf(v, L"%ldx%ld", &o.outputWidth, &o.outputHeight) != 2 || o.outputWidth <= 0 ||
                o.outputHeight <= 0) {
                std::fwprintf(stderr, L"lumaren-record: '%ls' is no size (WIDTHxHEIGHT)\n", v);
                return false;
            }
        } else if (name == L"--fps") {
            if (!value(&v)) return false;
            o.fps = std::wcstof(v, nullptr);
            if (!(o.fps >= 0.001f && o.fps <= 1000.0f)) {
                std::fwprintf(stderr, L"lumaren-record: '%ls' is no frame rate\n", v);
                return false;
            }
        } else if (name == L"--bits") {
            if (!value(&v)) return false;
            o.bits = _wtoi(v);
            if (o.bits != 24 && o.bits != 32) {
                std::fwprintf(stderr, L"lumaren-record: '%ls' bits are not offered (24 or 32)\n", v);
                return false;
            }
        } else if (name == L"--duration") {
            if (!value(&v)) return false;
            o.duration = std::wcstod(v, nullptr);
            if (!(o.duration > 0.0 && o.duration <= 24 * 3600.0)) {
                std::fwprintf(stderr, L"lumaren-record: '%ls' is no duration\n", v);
                return false;
            }
        } else if (name == L"--output") {
            if (!value(&v)) return false;
            o.output = v;
        } else if (name == L"--writer") {
            if (!value(&v)) return false;
            const std::wstring writer = v;
            if (writer == L"auto") o.writer = Writer::Auto;
            else if (writer == L"platform") o.writer = Writer::Platform;
            else if (writer == L"own") o.writer = Writer::Own;
            else if (writer == L"none") o.writer = Writer::None;
            else {
                std::fwprintf(stderr, L"lumaren-record: unknown writer '%ls'\n", v);
                return false;
            }
        } else if (name == L"--screenshot") {
            if (!value(&v)) return false;
            o.screenshot = v;
        } else if (name == L"--caption") {
            if (!value(&v)) return false;
            o.caption = v;
        } else {
            std::fwprintf(stderr, L"lumaren-record: unknown option '%ls'\n", name.c_str());
            Usage();
            return false;
        }
    }
    if ((o.mode == LumarenCaptureWindow || o.mode == LumarenCaptureWindowScreenArea) && o.window.empty()) {
        std::fwprintf(stderr, L"lumaren-record: the window modes need --window\n");
        return false;
    }
    return true;
}

// The registered filter, or the DLL next to this program when it is not registered.
HRESULT CreateFilter(ComPtr<IBaseFilter>& filter) {
    HRESULT hr = CoCreateInstance(CLSID_LumarenScreenCapture, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  reinterpret_cast<void**>(filter.GetAddressOf()));
    if (SUCCEEDED(hr)) return hr;
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll(path);
    dll.resize(dll.find_last_of(L"\\/") + 1);
    dll += L"LumarenScreenCapture.dll";
    HMODULE module = LoadLibraryW(dll.c_str());
    if (!module) return hr;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (!get || FAILED(get(CLSID_LumarenScreenCapture, IID_IClassFactory,
                           reinterpret_cast<void**>(factory.GetAddressOf()))))
        return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
}

HRESULT Configure(IBaseFilter* filter, const Options& o) {
    ComPtr<ICaptureAreaProperties> area;
    ComPtr<IVideoProperties> video;
    HRESULT hr = filter->QueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(area.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(video.GetAddressOf()));
    if (FAILED(hr)) return hr;
    area->SetCaptureAreaSource(o.mode);
    if (o.region) {
        area->SetCaptureRectLeft(o.left);
        area->SetCaptureRectTop(o.top);
        area->SetCaptureRectWidth(o.width);
        area->SetCaptureRectHeight(o.height);
    }
    if (!o.window.empty()) {
        BSTR title = SysAllocString(o.window.c_str());
        area->SetWindowToCapture(title);
        SysFreeString(title);
    }
    if (FAILED(hr = video->SetOutputWidth(o.outputWidth))) return hr;
    if (FAILED(hr = video->SetOutputHeight(o.outputHeight))) return hr;
    if (FAILED(hr = video->SetFPS(o.fps))) return hr;
    video->SetCaptureMouseCursor(o.cursor ? VARIANT_TRUE : VARIANT_FALSE);
    if (!o.caption.empty()) {
        BSTR caption = SysAllocString(o.caption.c_str());
        video->SetCaptionText(caption);
        SysFreeString(caption);
    }
    if (!o.screenshot.empty()) {
        // A mode of neither clicks nor timer: the worker runs for requests only.
        video->SetScreenshotSavingMode(3);
        video->SetScreenshotImageFormat(LumarenScreenshotFormatPng);
        wchar_t full[MAX_PATH];
        wchar_t* name = nullptr;
        if (GetFullPathNameW(o.screenshot.c_str(), MAX_PATH, full, &name) && name) {
            const std::wstring folder(full, name - full > 1 ? static_cast<size_t>(name - full - 1) : 0);
            BSTR text = SysAllocString(folder.c_str());
            video->SetScreenshotOutputFolder(text);
            SysFreeString(text);
        }
    }
    return S_OK;
}

// Asks the filter for one screenshot of the next frame.
void TakeScreenshot(IBaseFilter* filter, const std::wstring& path) {
    ComPtr<IVideoProperties> video;
    if (FAILED(filter->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(video.GetAddressOf())))) return;
    wchar_t full[MAX_PATH];
    if (!GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr)) return;
    BSTR name = SysAllocString(full);
    video->TakeScreenshot(name);
    SysFreeString(name);
}

// Counts the frames on their way to the file, and writes them itself when
// the recording does not go through the platform's AVI Mux.
class FrameSink final : public ISampleGrabberCB {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
            *ppv = static_cast<ISampleGrabberCB*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
        frames.fetch_add(1);
        if (file) {
            BYTE* data = nullptr;
            if (SUCCEEDED(sample->GetPointer(&data)) && data)
                file->AddFrame(data, static_cast<size_t>(sample->GetActualDataLength()));
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

    std::atomic<long> frames{0};
    lumaren_tools::AviFile* file = nullptr;
};

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
    }
    return nullptr;
}

int Fail(const wchar_t* what, HRESULT hr) {
    std::fwprintf(stderr, L"lumaren-record: %ls (0x%08lX)\n", what, static_cast<unsigned long>(hr));
    return 1;
}

HRESULT Create(REFCLSID clsid, ComPtr<IBaseFilter>& filter) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            reinterpret_cast<void**>(filter.GetAddressOf()));
}

// Connects the pin with its current format at another depth: the pin's
// own list offers 24 bits first, and hosts that want another depth name
// the whole type when they connect.
HRESULT ConnectAtDepth(IGraphBuilder* graph, IPin* output, IPin* input, int bits) {
    ComPtr<IAMStreamConfig> config;
    HRESULT hr = output->QueryInterface(IID_IAMStreamConfig, reinterpret_cast<void**>(config.GetAddressOf()));
    if (FAILED(hr)) return hr;
    AM_MEDIA_TYPE* type = nullptr;
    if (FAILED(hr = config->GetFormat(&type))) return hr;
    if (type->pbFormat && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        BITMAPINFOHEADER& header = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
        header.biClrUsed = 0;
        header.biSizeImage = static_cast<DWORD>(((header.biWidth * bits + 31) / 32) * 4 * std::labs(header.biHeight));
        type->subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
        type->lSampleSize = header.biSizeImage;
        hr = graph->ConnectDirect(output, input, type);
    } else {
        hr = E_UNEXPECTED;
    }
    CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    CoTaskMemFree(type);
    return hr;
}

// A graph of the capture filter and a Sample Grabber that sees every frame.
struct RecordingGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> grabberFilter;
    ComPtr<ISampleGrabber> grabber;

    HRESULT Start(IBaseFilter* source, FrameSink* sink, int bits) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(graph.GetAddressOf()));
        if (FAILED(hr) || FAILED(hr = Create(kSampleGrabber, grabberFilter))) return hr;
        graph.As(&control);
        grabberFilter.As(&grabber);
        graph->AddFilter(source, L"Lumaren Screen Capturing Filter");
        graph->AddFilter(grabberFilter.Get(), L"Frames");
        grabber->SetCallback(sink, 0);
        const ComPtr<IPin> output = FirstPin(source, PINDIR_OUTPUT);
        const ComPtr<IPin> input = FirstPin(grabberFilter.Get(), PINDIR_INPUT);
        if (!output || !input) return E_UNEXPECTED;
        if (bits) return ConnectAtDepth(graph.Get(), output.Get(), input.Get(), bits);
        return graph->ConnectDirect(output.Get(), input.Get(), nullptr);
    }

    // The grabber's output, with the type its input has: offered another,
    // Wine's grabber reconnects its input and the depth asked for is lost.
    HRESULT ConnectOnward(IPin* input) {
        AM_MEDIA_TYPE type{};
        HRESULT hr = grabber->GetConnectedMediaType(&type);
        if (FAILED(hr)) return hr;
        hr = graph->ConnectDirect(FirstPin(grabberFilter.Get(), PINDIR_OUTPUT).Get(), input, &type);
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk) type.pUnk->Release();
        return hr;
    }

    HRESULT ConnectedHeader(BITMAPINFOHEADER* header) {
        AM_MEDIA_TYPE type{};
        HRESULT hr = grabber->GetConnectedMediaType(&type);
        if (FAILED(hr)) return hr;
        if (type.pbFormat && type.cbFormat >= sizeof(VIDEOINFOHEADER))
            *header = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
        else
            hr = E_UNEXPECTED;
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk) type.pUnk->Release();
        return hr;
    }

    // Stops the filters one by one and takes them out: after a failed Run
    // the graph may count itself stopped while some filters are not, and
    // then cannot remove them.
    void TearDown() {
        if (!graph) return;
        if (control) control->Stop();
        if (grabber) grabber->SetCallback(nullptr, 0);
        std::vector<ComPtr<IBaseFilter>> filters;
        ComPtr<IEnumFilters> each;
        if (SUCCEEDED(graph->EnumFilters(&each))) {
            ComPtr<IBaseFilter> filter;
            while (each->Next(1, filter.ReleaseAndGetAddressOf(), nullptr) == S_OK) filters.push_back(filter);
        }
        for (auto& filter : filters) filter->Stop();
        for (auto& filter : filters) graph->RemoveFilter(filter.Get());
        grabber.Reset();
        grabberFilter.Reset();
        control.Reset();
        graph.Reset();
    }
    ~RecordingGraph() { TearDown(); }
};

// Runs the graph for the duration, counted from the first frame (the stream
// starts when the graph says, a little after the request to run), showing
// progress.
HRESULT RunFor(IMediaControl* control, FrameSink& sink, double duration, long* frames, IBaseFilter* filter,
               const std::wstring& screenshot) {
    const HRESULT hr = control->Run();
    if (FAILED(hr)) return hr;
    const ULONGLONG asked = GetTickCount64();
    while (sink.frames.load() == 0 && GetTickCount64() - asked < 5000) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(1);
    }
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG end = start + static_cast<ULONGLONG>(duration * 1000.0);
    const ULONGLONG halfway = start + static_cast<ULONGLONG>(duration * 500.0);
    bool shot = screenshot.empty();
    ULONGLONG nextReport = start + 500;
    for (ULONGLONG now = start; now < end; now = GetTickCount64()) {
        if (!shot && now >= halfway) {
            TakeScreenshot(filter, screenshot);
            shot = true;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (now >= nextReport) {
            const double seconds = static_cast<double>(now - start) / 1000.0;
            std::wprintf(L"\r  %ld frames, %.1f fps, %.1f s", sink.frames.load(), sink.frames.load() / seconds,
                         seconds);
            nextReport += 500;
        }
        Sleep(10);
    }
    control->Stop();
    const double seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    std::wprintf(L"\r  %ld frames, %.1f fps, %.1f s\n", sink.frames.load(), sink.frames.load() / seconds,
                 seconds);
    *frames = sink.frames.load();
    return S_OK;
}

// Through the platform's AVI Mux and File Writer.
HRESULT RecordWithPlatformMux(IBaseFilter* filter, const Options& o, const std::wstring& path, long* frames) {
    RecordingGraph g;
    FrameSink sink;
    HRESULT hr = g.Start(filter, &sink, o.bits);
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> mux, writer;
    if (FAILED(hr = Create(CLSID_AviDest, mux)) || FAILED(hr = Create(CLSID_FileWriter, writer))) return hr;
    // Full interleaving: as good as any for one video stream, and the only
    // mode Wine's mux accepts.
    ComPtr<IConfigInterleaving> interleaving;
    if (SUCCEEDED(mux.As(&interleaving))) interleaving->put_Mode(INTERLEAVE_FULL);
    ComPtr<IFileSinkFilter> fileSink;
    if (FAILED(hr = writer.As(&fileSink)) || FAILED(hr = fileSink->SetFileName(path.c_str(), nullptr))) return hr;
    g.graph->AddFilter(mux.Get(), L"AVI Mux");
    g.graph->AddFilter(writer.Get(), L"File Writer");
    if (FAILED(hr = g.ConnectOnward(FirstPin(mux.Get(), PINDIR_INPUT).Get())) ||
        FAILED(hr = g.graph->ConnectDirect(FirstPin(mux.Get(), PINDIR_OUTPUT).Get(),
                                           FirstPin(writer.Get(), PINDIR_INPUT).Get(), nullptr)))
        return hr;
    BITMAPINFOHEADER header{};
    g.ConnectedHeader(&header);
    std::wprintf(L"Recording %ldx%ld at %g fps, %u bits, for %g s through the AVI Mux into %ls\n", header.biWidth,
                 header.biHeight, o.fps, header.biBitCount, o.duration, path.c_str());
    return RunFor(g.control.Get(), sink, o.duration, frames, filter, o.screenshot);
}

// Writing the AVI file itself, from the frames the grabber sees; with no
// path, only counting them (a null renderer takes every frame).
HRESULT RecordWithOwnWriter(IBaseFilter* filter, const Options& o, const std::wstring& path, long* frames) {
    RecordingGraph g;
    FrameSink sink;
    HRESULT hr = g.Start(filter, &sink, o.bits);
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> renderer;
    const CLSID nullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
    if (FAILED(hr = Create(nullRenderer, renderer))) return hr;
    g.graph->AddFilter(renderer.Get(), L"Null Renderer");
    if (FAILED(hr = g.ConnectOnward(FirstPin(renderer.Get(), PINDIR_INPUT).Get()))) return hr;
    BITMAPINFOHEADER header{};
    if (FAILED(hr = g.ConnectedHeader(&header))) return hr;
    lumaren_tools::AviFile file;
    if (!path.empty()) {
        const int64_t period = static_cast<int64_t>(10000000.0 / o.fps);
        if (!file.Open(path, header, period)) return HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE);
        sink.file = &file;
    }
    std::wprintf(L"Recording %ldx%ld at %g fps, %u bits, for %g s into %ls\n", header.biWidth, header.biHeight,
                 o.fps, header.biBitCount, o.duration, path.empty() ? L"nothing (frames counted only)" : path.c_str());
    hr = RunFor(g.control.Get(), sink, o.duration, frames, filter, o.screenshot);
    g.TearDown();
    if (FAILED(hr) || path.empty()) return hr;
    return file.Close() ? S_OK : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

int Record(const Options& o) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateFilter(filter);
    if (FAILED(hr)) return Fail(L"the filter could not be created; is LumarenScreenCapture.dll registered?", hr);
    if (FAILED(hr = Configure(filter.Get(), o))) return Fail(L"the filter refused the settings", hr);
    wchar_t fullPath[MAX_PATH];
    if (!GetFullPathNameW(o.output.c_str(), MAX_PATH, fullPath, nullptr))
        return Fail(L"bad output file name", E_INVALIDARG);

    long frames = 0;
    if (o.writer == Writer::None) {
        if (FAILED(hr = RecordWithOwnWriter(filter.Get(), o, std::wstring(), &frames)))
            return Fail(L"the recording failed", hr);
        if (frames == 0) return Fail(L"no frame was delivered", E_FAIL);
        std::wprintf(L"Delivered %ld frames\n", frames);
        return 0;
    }
    if (o.writer != Writer::Own) {
        hr = RecordWithPlatformMux(filter.Get(), o, fullPath, &frames);
        if (FAILED(hr)) {
            std::fwprintf(stderr,
                          L"lumaren-record: the platform's AVI Mux and File Writer could not record (0x%08lX)\n",
                          static_cast<unsigned long>(hr));
            if (o.writer == Writer::Platform) return 1;
            // Wine's mux wants IStream on the writer's pin, which its File Writer lacks.
            std::wprintf(L"Writing the AVI file with lumaren-record's own writer instead\n");
        }
    }
    if (o.writer == Writer::Own || FAILED(hr)) {
        hr = RecordWithOwnWriter(filter.Get(), o, fullPath, &frames);
        if (FAILED(hr)) return Fail(L"the recording failed", hr);
    }
    if (frames == 0) return Fail(L"no frame was recorded", E_FAIL);
    std::wprintf(L"Wrote %ld frames to %ls\n", frames, fullPath);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Progress must show at once, also through a pipe.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return Fail(L"COM could not start", E_FAIL);
    const int status = Record(options);
    CoUninitialize();
    return status;
}
