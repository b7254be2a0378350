// lumaren-record: records the screen through the Lumaren Screen Capturing
// Filter into an AVI file, as a host program would. It ends after the time
// asked for or at Ctrl-C, and either way leaves a complete file.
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
#include "tools/record_options.h"

using Microsoft::WRL::ComPtr;

namespace {

const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

using Options = lumaren_tools::RecordOptions;
using Writer = Options::Writer;

// Set by Ctrl-C (and by closing the console): the recording ends and the
// file is finished. Closing the console waits for that, within the time
// the system gives.
std::atomic<bool> g_stopRequested{false};
// Manual-reset event that wmain signals once Record has returned and COM is shut down. It is null
// until wmain creates it.
HANDLE g_finished = nullptr;

// The system calls this on a thread of its own, so it only sets the atomic flag, which RunFor
// polls about every 10 ms. Returning TRUE keeps the default handler from ending the process on
// Ctrl-C.
BOOL WINAPI OnConsoleControl(DWORD event) {
    g_stopRequested = true;
    // When the console is closed the process ends as soon as this handler returns, so it holds on
    // for up to 4 s until wmain signals that the file is finished. Ctrl-C and Ctrl-Break have no
    // such deadline and return at once.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && g_finished) WaitForSingleObject(g_finished, 4000);
    return TRUE;
}

// The system's words for a code: Windows' messages, then DirectShow's.
std::wstring SystemMessage(HRESULT hr) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in the variable,
    // so the address of the pointer is passed where a buffer would go. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are given for them.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (!length) {
        // GetModuleHandleW finds quartz.dll only if it is already in the process, so nothing is
        // loaded just to word an error.
        if (HMODULE quartz = GetModuleHandleW(L"quartz.dll"))
            length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    quartz, static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    }
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    // Fail puts the text before a comma inside brackets, so "Access is denied.\r\n" has to become
    // "Access is denied".
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' ||
                                message.back() == L'.'))
        message.pop_back();
    return message;
}

// The filter's own reason for its last refusal, when it has one.
std::wstring FilterReason(IBaseFilter* filter) {
    if (!filter) return {};
    ComPtr<IVersionProperties> version;
    if (FAILED(filter->QueryInterface(IID_IVersionProperties, reinterpret_cast<void**>(version.GetAddressOf()))))
        return {};
    BSTR text = nullptr;
    std::wstring reason;
    if (SUCCEEDED(version->GetLastErrorText(&text)) && text) reason = text;
    SysFreeString(text);
    // "No error." counts as no reason, or Fail would print it in front of the real code.
    return reason == L"No error." ? std::wstring() : reason;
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
    // The module is not freed on success or failure: the filter's code lives in it, and the filter
    // outlives this function.
    HMODULE module = LoadLibraryW(dll.c_str());
    // When the fallback cannot get a class object, the caller receives the code of the first
    // CoCreateInstance, which fits the question about registration that Record prints.
    if (!module) return hr;
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (!get || FAILED(get(CLSID_LumarenScreenCapture, IID_IClassFactory,
                           reinterpret_cast<void**>(factory.GetAddressOf()))))
        return hr;
    return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter.GetAddressOf()));
}

// Capture source, region, window title, output size and rate must be accepted, or the first
// refusal is returned. Cursor, caption and screenshot settings are passed on without looking at
// the result, so a refusal there does not stop the recording.
HRESULT Configure(IBaseFilter* filter, const Options& o) {
    ComPtr<ICaptureAreaProperties> area;
    ComPtr<IVideoProperties> video;
    HRESULT hr = filter->QueryInterface(IID_ICaptureAreaProperties, reinterpret_cast<void**>(area.GetAddressOf()));
    if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IVideoProperties, reinterpret_cast<void**>(video.GetAddressOf()));
    if (FAILED(hr)) return hr;
    if (FAILED(hr = area->SetCaptureAreaSource(o.mode))) return hr;
    if (o.region && (FAILED(hr = area->SetCaptureRectLeft(o.left)) || FAILED(hr = area->SetCaptureRectTop(o.top)) ||
                     FAILED(hr = area->SetCaptureRectWidth(o.width)) ||
                     FAILED(hr = area->SetCaptureRectHeight(o.height))))
        return hr;
    if (!o.window.empty()) {
        // A BSTR passed in stays the caller's under COM's rules, so it is freed here whether or
        // not the call succeeded.
        BSTR title = SysAllocString(o.window.c_str());
        hr = area->SetWindowToCapture(title);
        SysFreeString(title);
        if (FAILED(hr)) return hr;
    }
    if (FAILED(hr = video->SetOutputWidth(o.outputWidth))) return hr;
    if (FAILED(hr = video->SetOutputHeight(o.outputHeight))) return hr;
    if (FAILED(hr = video->SetFPS(o.fps))) return hr;
    if (o.mode == LumarenCaptureWindow || o.mode == LumarenCaptureWindowScreenArea) {
        VARIANT_BOOL found = VARIANT_FALSE;
        area->IsWindowToCaptureFound(&found);
        // Record compares with exactly this code to print the title that matched no window; change
        // both together.
        if (found != VARIANT_TRUE) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    }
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
        // The name pointer is null when the path ends in a separator and so names no file; the
        // output folder is then left as it is.
        if (GetFullPathNameW(o.screenshot.c_str(), MAX_PATH, full, &name) && name) {
            // The folder is what precedes the file name, less the separator: for C:\shots\a.png
            // the name starts at index 9, so the 8 characters C:\shots are kept.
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
    // Returns silently on failure, so a screenshot that cannot be taken does not end the
    // recording. A relative name is resolved against this program's current folder, the way
    // Configure resolves it for the output folder.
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
    // Constant counts: the sink is a local variable of the recording function, so reference
    // counting must not delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // The grabber calls this for each sample on the graph's streaming thread, while RunFor reads
    // the atomics on the main thread. It returns S_OK even after a failed write; RunFor learns of
    // that from fileEnded and stops the graph itself.
    HRESULT STDMETHODCALLTYPE SampleCB(double, IMediaSample* sample) override {
        if (!file) {
            frames.fetch_add(1);
            return S_OK;
        }
        // Frames that still arrive between the end of the file and the stopping of the graph are
        // passed over, so the count stays the number of frames written.
        if (fileEnded) return S_OK;
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
        using Added = lumaren_tools::AviFile::Added;
        const Added added = file->AddFrame(data, static_cast<size_t>(sample->GetActualDataLength()));
        if (added == Added::Written) frames.fetch_add(1);
        else if (added == Added::Full) fileFull = true;
        else writeFailed = true;
        // Set after the two causes: RunFor tests fileEnded first and then reads fileFull to choose
        // the ending, so the cause must already be in place.
        fileEnded = fileFull || writeFailed;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BufferCB(double, BYTE*, long) override { return S_OK; }

    std::atomic<long> frames{0};
    // Not owned. Null means that frames are only counted; RecordWithOwnWriter sets it before the
    // graph runs.
    lumaren_tools::AviFile* file = nullptr;
    // The file took no more frames: it is as large as it can be, or the
    // disk refused a write.
    std::atomic<bool> fileFull{false};
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> fileEnded{false};
};

// Takes the first match in the filter's own order, connected or not, and returns null when there
// is none. ConnectOnward and the mux chain rely on the wanted pin being the first of its
// direction.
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

// "lumaren-record: WHAT: the filter's reason (the system's message, 0x...)".
int Fail(const std::wstring& what, HRESULT hr, IBaseFilter* filter = nullptr) {
    // The result is always 1, so that callers can return the call itself as the exit code. Without
    // a filter FilterReason gives an empty string and that part of the line drops out.
    std::wstring line = L"lumaren-record: " + what;
    const std::wstring reason = FilterReason(filter);
    if (!reason.empty()) line += L": " + reason;
    const std::wstring message = SystemMessage(hr);
    wchar_t code[16];
    std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
    line += L" (" + (message.empty() ? std::wstring() : message + L", ") + code + L")";
    std::fwprintf(stderr, L"%ls\n", line.c_str());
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
    // The size is checked before the cast, since a smaller block would not hold the bitmap header
    // changed below.
    if (type->pbFormat && type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
        BITMAPINFOHEADER& header = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
        header.biClrUsed = 0;
        // Rows are padded to whole 32-bit words. A width of 101 at 24 bits is 2424 bits, which
        // rounds up to 76 words or 304 bytes; 50 rows make 15200. The height may be negative for a
        // top-down image, hence labs.
        header.biSizeImage = static_cast<DWORD>(((header.biWidth * bits + 31) / 32) * 4 * std::labs(header.biHeight));
        // The subtype has to agree with biBitCount. Anything but 32 is announced as RGB24, so bits
        // must be 24 or 32 here.
        type->subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
        type->lSampleSize = header.biSizeImage;
        hr = graph->ConnectDirect(output, input, type);
    } else {
        hr = E_UNEXPECTED;
    }
    // GetFormat gives the caller the whole type: the format block, a possible pUnk and the
    // structure itself. They are freed last because ConnectDirect still reads them.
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

    // With bits at 0 the two pins agree on a type themselves; otherwise ConnectAtDepth names it.
    // After a failure the objects made so far stay in the members until TearDown.
    HRESULT Start(IBaseFilter* source, FrameSink* sink, int bits) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                      reinterpret_cast<void**>(graph.GetAddressOf()));
        if (FAILED(hr) || FAILED(hr = Create(kSampleGrabber, grabberFilter))) return hr;
        graph.As(&control);
        grabberFilter.As(&grabber);
        graph->AddFilter(source, L"Lumaren Screen Capturing Filter");
        graph->AddFilter(grabberFilter.Get(), L"Frames");
        // 0 selects SampleCB, where the sink does its work; 1 would select BufferCB, which does
        // nothing here.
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
        // Unlike in ConnectAtDepth the structure is a local, so only the format block and pUnk
        // inside it are released.
        CoTaskMemFree(type.pbFormat);
        if (type.pUnk) type.pUnk->Release();
        return hr;
    }

    // On failure the caller's header stays as it was. RecordWithPlatformMux depends on that: it
    // passes a zeroed one and ignores the result.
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
        // RecordWithOwnWriter calls this itself and the destructor calls it again; the reset graph
        // pointer makes the second call return here.
        if (!graph) return;
        if (control) control->Stop();
        if (grabber) grabber->SetCallback(nullptr, 0);
        // The filters are collected before any is removed, because a change to the graph puts its
        // enumerator out of step and Next would fail midway.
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

// How a recording ended.
enum class Ending { Time, Interrupted, FileFull, WriteFailed, NotOpened };

// Runs the graph for the time asked (0: until Ctrl-C), counted from the
// first frame (the stream starts when the graph says, a little after the
// request to run), showing progress; stops it at the end, whatever ended it.
HRESULT RunFor(IMediaControl* control, FrameSink& sink, const Options& o, IBaseFilter* filter,
               const std::wstring& what, Ending* ending) {
    const HRESULT hr = control->Run();
    if (FAILED(hr)) return hr;
    std::wprintf(L"%ls\n", what.c_str());
    const ULONGLONG asked = GetTickCount64();
    // Waits at most 5 s. If no frame has come by then the clock starts all the same, and Record
    // reports the missing frames at the end.
    while (sink.frames.load() == 0 && !g_stopRequested && GetTickCount64() - asked < 5000) {
        // The thread is a single-threaded apartment, so messages for its windows and for COM calls
        // into it are delivered only if it dispatches them while waiting.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(1);
    }
    const ULONGLONG start = GetTickCount64();
    const bool timed = o.seconds > 0.0;
    const ULONGLONG end = start + static_cast<ULONGLONG>(o.seconds * 1000.0);
    // The middle of the recording, when the screenshot is due: 5 s gives start + 2500 ms. A
    // recording without a time limit counts as 2 s, so the picture comes after 1000 ms.
    const ULONGLONG halfway = start + static_cast<ULONGLONG>((timed ? o.seconds : 2.0) * 500.0);
    bool shot = o.screenshot.empty();
    ULONGLONG nextReport = start + 500;
    *ending = Ending::Time;
    for (ULONGLONG now = start; !timed || now < end; now = GetTickCount64()) {
        // Ctrl-C is looked at before the state of the file, so it decides the ending when both
        // occur in the same turn. If the loop runs out by itself, the ending stays Time.
        if (g_stopRequested) {
            *ending = Ending::Interrupted;
            break;
        }
        if (sink.fileEnded) {
            *ending = sink.fileFull ? Ending::FileFull : Ending::WriteFailed;
            break;
        }
        if (!shot && now >= halfway) {
            TakeScreenshot(filter, o.screenshot);
            shot = true;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (now >= nextReport) {
            // The first report comes no earlier than 500 ms after the start, so the division below
            // never meets zero.
            const double seconds = static_cast<double>(now - start) / 1000.0;
            std::wprintf(L"\r  %ld frames, %.1f fps, %.1f s", sink.frames.load(), sink.frames.load() / seconds,
                         seconds);
            // Moves on from the planned time, not from now, so a late turn does not shift the
            // reports after it.
            nextReport += 500;
        }
        Sleep(10);
    }
    // Each way out of the loop leads here; the callers read the final count and close the file
    // only after this stop.
    control->Stop();
    const double seconds = static_cast<double>(GetTickCount64() - start) / 1000.0;
    std::wprintf(L"\r  %ld frames, %.1f fps, %.1f s\n", sink.frames.load(), sink.frames.load() / seconds,
                 seconds);
    if (*ending == Ending::Interrupted) std::wprintf(L"Stopped by Ctrl-C\n");
    // S_OK also stands for a full file or a failed write: the reason travels in the ending, and
    // RecordWithOwnWriter turns WriteFailed into an error code.
    return S_OK;
}

// "Recording 640x480 at 25 fps, 24 bits, for 5 s", and how and where to.
std::wstring Description(const BITMAPINFOHEADER& header, const Options& o, const std::wstring& where) {
    wchar_t length[64];
    if (o.seconds > 0.0) std::swprintf(length, 64, L"for %g s", o.seconds);
    else std::swprintf(length, 64, L"until Ctrl-C");
    wchar_t text[160];
    std::swprintf(text, 160, L"Recording %ldx%ld at %g fps, %u bits, %ls ", header.biWidth, header.biHeight, o.fps,
                  header.biBitCount, length);
    // The path is joined as a string because it can be longer than the 160-character buffer.
    return text + where;
}

// Through the platform's AVI Mux and File Writer.
HRESULT RecordWithPlatformMux(IBaseFilter* filter, const Options& o, const std::wstring& path, long* frames,
                              Ending* ending) {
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
    // Completes the chain from grabber to mux to file writer. A refusal here returns before
    // anything has run, and Record can then turn to its own writer.
    if (FAILED(hr = g.ConnectOnward(FirstPin(mux.Get(), PINDIR_INPUT).Get())) ||
        FAILED(hr = g.graph->ConnectDirect(FirstPin(mux.Get(), PINDIR_OUTPUT).Get(),
                                           FirstPin(writer.Get(), PINDIR_INPUT).Get(), nullptr)))
        return hr;
    // The header only feeds the line that RunFor prints, so the recording goes on if it cannot be
    // read. RecordWithOwnWriter needs it for the file and gives up instead.
    BITMAPINFOHEADER header{};
    g.ConnectedHeader(&header);
    hr = RunFor(g.control.Get(), sink, o, filter, Description(header, o, L"through the AVI Mux into " + path), ending);
    *frames = sink.frames.load();
    return hr;
}

// Writing the AVI file itself, from the frames the grabber sees; with no
// path, only counting them (a null renderer takes every frame).
HRESULT RecordWithOwnWriter(IBaseFilter* filter, const Options& o, const std::wstring& path, long* frames,
                            Ending* ending) {
    RecordingGraph g;
    FrameSink sink;
    HRESULT hr = g.Start(filter, &sink, o.bits);
    if (FAILED(hr)) return hr;
    ComPtr<IBaseFilter> renderer;
    // The null renderer only ends the chain and discards the samples; the writing happens earlier,
    // in the sink's callback.
    const CLSID nullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
    if (FAILED(hr = Create(nullRenderer, renderer))) return hr;
    g.graph->AddFilter(renderer.Get(), L"Null Renderer");
    if (FAILED(hr = g.ConnectOnward(FirstPin(renderer.Get(), PINDIR_INPUT).Get()))) return hr;
    BITMAPINFOHEADER header{};
    if (FAILED(hr = g.ConnectedHeader(&header))) return hr;
    lumaren_tools::AviFile file;
    if (!path.empty()) {
        // The header comes from the finished connection, so the file describes the size and depth
        // the frames really have. GetLastError is read right after the failure, before another
        // call can change it.
        if (!file.Open(path, header, lumaren_tools::FrameRateOf(o.fps))) {
            *ending = Ending::NotOpened;
            return HRESULT_FROM_WIN32(GetLastError());
        }
        sink.file = &file;
    }
    const std::wstring where = path.empty() ? L"into nothing (frames counted only)" : L"into " + path;
    hr = RunFor(g.control.Get(), sink, o, filter, Description(header, o, where), ending);
    // The graph is stopped and the callback removed before Close, so that no AddFrame runs while
    // the indexes are written.
    g.TearDown();
    *frames = sink.frames.load();
    if (FAILED(hr) || path.empty()) return hr;
    const bool closed = file.Close();
    // Close has been tried even after a failed write, but the result is an error all the same. A
    // full file counts as success here, and Record recognises it by the ending.
    if (*ending == Ending::WriteFailed || !closed) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    return S_OK;
}

// Writer::None only counts frames, Own goes straight to the program's writer and Platform insists
// on the AVI Mux. Any other choice tries the mux first and falls back to the program's writer when
// that fails.
int Record(const Options& o) {
    ComPtr<IBaseFilter> filter;
    HRESULT hr = CreateFilter(filter);
    if (FAILED(hr)) return Fail(L"the filter could not be created; is LumarenScreenCapture.dll registered?", hr);
    if (FAILED(hr = Configure(filter.Get(), o))) {
        if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE))
            return Fail(L"no window whose title contains \"" + o.window + L"\" was found", hr);
        return Fail(L"the filter refused the settings", hr, filter.Get());
    }
    wchar_t fullPath[MAX_PATH];
    if (!GetFullPathNameW(o.output.c_str(), MAX_PATH, fullPath, nullptr))
        return Fail(L"bad output file name", HRESULT_FROM_WIN32(GetLastError()));

    long frames = 0;
    Ending ending = Ending::Time;
    if (o.writer == Writer::None) {
        if (FAILED(hr = RecordWithOwnWriter(filter.Get(), o, std::wstring(), &frames, &ending)))
            return Fail(L"the recording failed", hr, filter.Get());
        if (frames == 0) return Fail(L"no frame was delivered", E_FAIL);
        std::wprintf(L"Delivered %ld frames\n", frames);
        return 0;
    }
    bool written = false;
    if (o.writer != Writer::Own) {
        hr = RecordWithPlatformMux(filter.Get(), o, fullPath, &frames, &ending);
        written = SUCCEEDED(hr);
        if (!written && o.writer == Writer::Platform)
            return Fail(L"the platform's AVI Mux and File Writer could not record", hr, filter.Get());
        // Wine's mux wants IStream on the writer's pin, which its File
        // Writer lacks: then our own writer does it, without a word unless
        // the platform's was asked for.
    }
    if (!written) {
        // The graph of a failed mux attempt was torn down when that function returned, so the same
        // configured filter can join a new one here.
        hr = RecordWithOwnWriter(filter.Get(), o, fullPath, &frames, &ending);
        if (FAILED(hr)) {
            if (ending == Ending::NotOpened) return Fail(std::wstring(fullPath) + L" could not be created", hr);
            if (ending == Ending::WriteFailed)
                return Fail(L"writing " + std::wstring(fullPath) + L" failed after " + std::to_wstring(frames) +
                                L" frames; the file is incomplete",
                            hr);
            return Fail(L"the recording failed", hr, filter.Get());
        }
    }
    if (frames == 0) return Fail(L"no frame was recorded", E_FAIL, filter.Get());
    std::wprintf(L"Wrote %ld frames to %ls\n", frames, fullPath);
    if (ending == Ending::FileFull) {
        std::fwprintf(stderr,
                      L"lumaren-record: the file reached the largest size lumaren-record writes; the recording "
                      L"stopped there (the file is complete, with the %ld frames until then)\n",
                      frames);
        // The file is valid, yet the exit code is 1 because the recording ended before the time or
        // the Ctrl-C it was meant to run to.
        return 1;
    }
    return 0;
}

}  // namespace

// Exit codes: 0 for help or a completed recording, 1 when recording failed or the file became
// full, 2 for a command line that could not be understood.
int wmain(int argc, wchar_t** argv) {
    // Progress must show at once, also through a pipe.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const lumaren_tools::ParsedCommandLine parsed =
        lumaren_tools::ParseRecordCommandLine(std::vector<std::wstring>(argv + 1, argv + argc));
    if (parsed.help) {
        std::fwprintf(stdout, L"%ls", lumaren_tools::RecordUsage().c_str());
        return 0;
    }
    if (!parsed.error.empty()) {
        std::fwprintf(stderr, L"lumaren-record: %ls (--help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    // Created before the handler is registered, so the handler finds it from its first call on. It
    // stays signalled once set, whenever the handler begins to wait.
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
    int status = 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        status = Fail(L"COM could not start", E_FAIL);
    } else {
        status = Record(parsed.options);
        CoUninitialize();
    }
    // Releases a handler waiting in a console close. Signalled any earlier, it could let the
    // process end before the file's indexes are written.
    if (g_finished) SetEvent(g_finished);
    return status;
}
