/*
 * record_region: a host program in plain C for the Lumaren Screen Capturing
 * Filter. It creates the filter by its class id, chooses a region of the
 * screen, puts an image overlay and a caption on the video through the
 * filter's control interfaces, and records a few seconds into an
 * uncompressed AVI file.
 *
 *   record_region OUTPUT.avi LEFT TOP WIDTH HEIGHT [IMAGE [SECONDS]]
 *
 * The filter must be registered (regsvr32 LumarenScreenCapture.dll). The
 * program needs only LumarenScreenCapture.h and the system's libraries:
 *
 *   x86_64-w64-mingw32-gcc -municode -I<sdk>/include record_region.c
 *       -lstrmiids -lole32 -loleaut32 -luuid -o record_region.exe
 *
 * The frames reach the file through the Sample Grabber and a small AVI
 * writer of its own, which works wherever DirectShow does.
 */
#include <windows.h>
#include <dshow.h>
#include <qedit.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

/* This file defines the filter's GUIDs; other files of a host would only
   include the header. */
#include <initguid.h>
#include "LumarenScreenCapture.h"

/* The Sample Grabber and Null Renderer ship with DirectShow; their class ids
   are in no header. */
static const CLSID kSampleGrabber = {0xC1F400A0, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};
static const CLSID kNullRenderer = {0xC1F400A4, 0x3F08, 0x11D3, {0x9F, 0x0B, 0x00, 0x60, 0x08, 0x03, 0x9E, 0x37}};

/* Both the rate asked of the filter and the rate written into the file, so that playback keeps the
   speed of the capture. */
#define FRAMES_PER_SECOND 10

/* ---- An AVI file of one uncompressed video stream ---------------------- */

/* Everything before the first frame; written with zero counts when the file
   opens and again with the real ones when it closes. */
struct AviHeaders {
    DWORD riff, riffSize, avi;
    /* A size field counts the bytes that follow it, so a list's size includes its four-character
       type word but not the list word or the size itself. */
    DWORD hdrlList, hdrlSize, hdrl;
    DWORD avih, avihSize;
    DWORD microSecPerFrame, maxBytesPerSec, paddingGranularity, flags, totalFrames, initialFrames,
        streams, suggestedBufferSize, width, height, reserved[4];
    DWORD strlList, strlSize, strl;
    DWORD strh, strhSize;
    DWORD fccType, fccHandler, streamFlags;
    WORD priority, language;
    DWORD streamInitialFrames, scale, rate, start, length, streamBufferSize, quality, sampleSize;
    short frameLeft, frameTop, frameRight, frameBottom;
    DWORD strf, strfSize;
    BITMAPINFOHEADER format;
    DWORD moviList, moviSize, movi;
};

/* The struct goes to the file as raw bytes, so padding between fields would shift all that
   follows: 12 + 12 + 64 + 12 + 64 + 48 + 12 = 224. */
_Static_assert(sizeof(struct AviHeaders) == 224, "the headers are laid out as the file has them");

struct IndexEntry {
    DWORD chunkId, flags, offset, size;
};

/* moviBytes counts the frame chunks written so far with their 8-byte heads and padding, but not
   the "movi" word. Once failed is set it stays set, and AviClose reports it. */
typedef struct AviWriter {
    FILE *file;
    struct AviHeaders headers;
    struct IndexEntry *index;
    DWORD frames, capacity, moviBytes;
    BOOL failed;
} AviWriter;

/* Leaves the file position just behind the headers, where the first frame belongs. When closing,
   it must therefore come after the index has been written. */
static BOOL AviWriteHeaders(AviWriter *avi) {
    struct AviHeaders *h = &avi->headers;
    /* The whole file less its first 8 bytes, with the index's 8-byte head and 16 bytes per frame.
       One frame of 30000 bytes makes moviBytes 30008 and riffSize 216 + 30008 + 8 + 16 = 30248. */
    h->riffSize = (DWORD)(sizeof(*h) - 8 + avi->moviBytes + 8 + avi->frames * sizeof(struct IndexEntry));
    h->totalFrames = h->length = avi->frames;
    h->moviSize = 4 + avi->moviBytes;
    return fseek(avi->file, 0, SEEK_SET) == 0 && fwrite(h, sizeof(*h), 1, avi->file) == 1;
}

/* On FALSE no file is left open, and AviClose must not be called. */
static BOOL AviOpen(AviWriter *avi, const wchar_t *path, const BITMAPINFOHEADER *format) {
    struct AviHeaders *h = &avi->headers;
    /* Zeroing also sets up the index: AviAddFrame's first realloc and AviClose's free both rely on
       a null pointer when no frame has come. */
    ZeroMemory(avi, sizeof(*avi));
    avi->file = _wfopen(path, L"wb");
    if (!avi->file) return FALSE;
    h->riff = MAKEFOURCC('R', 'I', 'F', 'F');
    h->avi = MAKEFOURCC('A', 'V', 'I', ' ');
    h->hdrlList = h->strlList = h->moviList = MAKEFOURCC('L', 'I', 'S', 'T');
    h->hdrl = MAKEFOURCC('h', 'd', 'r', 'l');
    /* Sizes are taken as distances between fields, so they follow the struct: here 212 - 20 = 192. */
    h->hdrlSize = (DWORD)(offsetof(struct AviHeaders, moviList) - offsetof(struct AviHeaders, hdrl));
    h->avih = MAKEFOURCC('a', 'v', 'i', 'h');
    h->avihSize = (DWORD)(offsetof(struct AviHeaders, strlList) - offsetof(struct AviHeaders, microSecPerFrame));
    h->microSecPerFrame = 1000000 / FRAMES_PER_SECOND;
    h->maxBytesPerSec = format->biSizeImage * FRAMES_PER_SECOND;
    h->flags = 0x10; /* AVIF_HASINDEX */
    h->streams = 1;
    h->suggestedBufferSize = h->streamBufferSize = format->biSizeImage;
    h->width = (DWORD)format->biWidth;
    /* A negative biHeight marks rows stored top-down. The main header takes the plain size, while
       the copied format below keeps the sign. */
    h->height = (DWORD)abs(format->biHeight);
    h->strl = MAKEFOURCC('s', 't', 'r', 'l');
    h->strlSize = (DWORD)(offsetof(struct AviHeaders, moviList) - offsetof(struct AviHeaders, strl));
    h->strh = MAKEFOURCC('s', 't', 'r', 'h');
    h->strhSize = (DWORD)(offsetof(struct AviHeaders, strf) - offsetof(struct AviHeaders, fccType));
    h->fccType = MAKEFOURCC('v', 'i', 'd', 's');
    h->fccHandler = MAKEFOURCC('D', 'I', 'B', ' ');
    /* Frames per second are rate divided by scale, here 10 / 1. */
    h->scale = 1;
    h->rate = FRAMES_PER_SECOND;
    h->quality = (DWORD)-1;
    h->frameRight = (short)h->width;
    h->frameBottom = (short)h->height;
    h->strf = MAKEFOURCC('s', 't', 'r', 'f');
    h->strfSize = sizeof(BITMAPINFOHEADER);
    h->format = *format;
    h->movi = MAKEFOURCC('m', 'o', 'v', 'i');
    if (AviWriteHeaders(avi)) return TRUE;
    fclose(avi->file);
    return FALSE;
}

/* Called on the stream's thread for every frame. */
static void AviAddFrame(AviWriter *avi, const BYTE *data, DWORD size) {
    const DWORD chunk[2] = {MAKEFOURCC('0', '0', 'd', 'b'), size};
    /* After a failure the file may end in half a chunk, so nothing more is appended to it. */
    if (avi->failed) return;
    if (avi->frames == avi->capacity) {
        /* Room for 64 frames at first, then 128, 256 and so on; the default two seconds at 10
           frames a second fit the first block. */
        const DWORD capacity = avi->capacity ? avi->capacity * 2 : 64;
        /* The result is kept apart from avi->index: if realloc fails, the old block still exists
           and AviClose frees it. */
        struct IndexEntry *grown = realloc(avi->index, capacity * sizeof(*grown));
        if (!grown) {
            avi->failed = TRUE;
            return;
        }
        avi->index = grown;
        avi->capacity = capacity;
    }
    /* Offsets count from the "movi" word. */
    avi->index[avi->frames].chunkId = chunk[0];
    avi->index[avi->frames].flags = 0x10; /* AVIIF_KEYFRAME */
    /* The first frame has offset 4, just past that word; after a frame of 30000 bytes the next has
       4 + 30008 = 30012. */
    avi->index[avi->frames].offset = 4 + avi->moviBytes;
    avi->index[avi->frames].size = size;
    /* Chunks start at even offsets, so an odd frame is followed by one zero byte that its size
       field does not count. */
    if (fwrite(chunk, sizeof(chunk), 1, avi->file) != 1 || fwrite(data, 1, size, avi->file) != size ||
        ((size & 1) && fputc(0, avi->file) == EOF)) {
        avi->failed = TRUE;
        return;
    }
    /* Counted only after the whole chunk is written, so a failed write leaves its index entry
       outside the count. A frame of 7 bytes adds 8 + 7 + 1 = 16. */
    avi->moviBytes += 8 + size + (size & 1);
    avi->frames++;
}

/* Appends the index and the final counts; TRUE when the file is complete. */
static BOOL AviClose(AviWriter *avi) {
    /* The stream must have stopped, since AviAddFrame uses the same fields on another thread. The
       index goes where the last frame ended, and the headers come last because writing them moves
       the file position. */
    const DWORD index[2] = {MAKEFOURCC('i', 'd', 'x', '1'), avi->frames * (DWORD)sizeof(struct IndexEntry)};
    BOOL ok = !avi->failed && fwrite(index, sizeof(index), 1, avi->file) == 1 &&
              (avi->frames == 0 || fwrite(avi->index, sizeof(struct IndexEntry), avi->frames, avi->file) == avi->frames) &&
              AviWriteHeaders(avi);
    /* Buffered bytes may reach the disk only now, so a failure to close counts as a failed write. */
    if (fclose(avi->file) != 0) ok = FALSE;
    free(avi->index);
    return ok;
}

/* ---- The grabber's callback: every frame into the file ----------------- */

typedef struct FrameSink {
    ISampleGrabberCB iface; /* first, so that the interface is the object */
    AviWriter *avi;
} FrameSink;

static HRESULT STDMETHODCALLTYPE SinkQueryInterface(ISampleGrabberCB *self, REFIID riid, void **out) {
    if (IsEqualIID(riid, &IID_IUnknown) || IsEqualIID(riid, &IID_ISampleGrabberCB)) {
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

/* The sink outlives the graph, so it needs no reference count. */
static ULONG STDMETHODCALLTYPE SinkAddRef(ISampleGrabberCB *self) {
    (void)self;
    /* A fixed number, as nothing is counted; the sink lives on Record's stack, and Record detaches
       it from the grabber before returning. */
    return 2;
}

static ULONG STDMETHODCALLTYPE SinkRelease(ISampleGrabberCB *self) {
    (void)self;
    return 1;
}

/* The sample's buffer is lent for the duration of the call, so the frame is written before
   returning. A write error does not stop the stream: it is kept in avi->failed and S_OK is
   returned all the same. */
static HRESULT STDMETHODCALLTYPE SinkSampleCB(ISampleGrabberCB *self, double time, IMediaSample *sample) {
    FrameSink *sink = (FrameSink *)self;
    BYTE *data = NULL;
    (void)time;
    if (SUCCEEDED(sample->lpVtbl->GetPointer(sample, &data)))
        AviAddFrame(sink->avi, data, (DWORD)sample->lpVtbl->GetActualDataLength(sample));
    return S_OK;
}

/* Present because the interface has this slot; Record asks the grabber for SampleCB instead. */
static HRESULT STDMETHODCALLTYPE SinkBufferCB(ISampleGrabberCB *self, double time, BYTE *buffer, LONG length) {
    (void)self, (void)time, (void)buffer, (void)length;
    return S_OK;
}

/* COM calls methods by their position in the table, so this order must stay that of the interface. */
static ISampleGrabberCBVtbl kSinkVtbl = {SinkQueryInterface, SinkAddRef, SinkRelease, SinkSampleCB, SinkBufferCB};

/* ---- The filter and the graph ------------------------------------------ */

/* The filter's settings: a fixed region scaled to its own size, no mouse
   pointer, an image overlay in the top left corner and a caption. */
static HRESULT Configure(IBaseFilter *filter, LONG left, LONG top, LONG width, LONG height, const wchar_t *image) {
    /* Both pointers start null so that the exit at done releases just those obtained. */
    ICaptureAreaProperties *area = NULL;
    IVideoProperties *video = NULL;
    BSTR text = NULL;
    HRESULT hr = filter->lpVtbl->QueryInterface(filter, &IID_ICaptureAreaProperties, (void **)&area);
    if (SUCCEEDED(hr)) hr = filter->lpVtbl->QueryInterface(filter, &IID_IVideoProperties, (void **)&video);
    if (FAILED(hr)) goto done;

    area->lpVtbl->SetCaptureAreaSource(area, LumarenCaptureRegion);
    area->lpVtbl->SetCaptureRectLeft(area, left);
    area->lpVtbl->SetCaptureRectTop(area, top);
    area->lpVtbl->SetCaptureRectWidth(area, width);
    area->lpVtbl->SetCaptureRectHeight(area, height);
    if (FAILED(hr = video->lpVtbl->SetOutputWidth(video, width))) goto done;
    if (FAILED(hr = video->lpVtbl->SetOutputHeight(video, height))) goto done;
    video->lpVtbl->SetFPS(video, (float)FRAMES_PER_SECOND);
    video->lpVtbl->SetCaptureMouseCursor(video, VARIANT_FALSE);

    /* A string passed in stays the caller's, so each one is freed here right after its call,
       whether that succeeded or not. */
    text = SysAllocString(L"Recorded by record_region");
    hr = video->lpVtbl->SetCaptionText(video, text);
    SysFreeString(text);
    if (FAILED(hr)) goto done;

    if (image) {
        text = SysAllocString(image);
        hr = video->lpVtbl->AddImageOverlay(video, 16, 16, text);
        SysFreeString(text);
        /* hr keeps the failure, so a refused image makes Configure fail and Record ends before any
           file is created. */
        if (FAILED(hr)) fwprintf(stderr, L"record_region: the image %ls cannot be shown\n", image);
    }

done:
    if (video) video->lpVtbl->Release(video);
    if (area) area->lpVtbl->Release(area);
    return hr;
}

/* Returns the first pin of the wanted direction, connected or not, with a reference the caller
   must release; null when there is none. */
static IPin *FindPin(IBaseFilter *filter, PIN_DIRECTION wanted) {
    IEnumPins *pins = NULL;
    IPin *pin = NULL;
    if (FAILED(filter->lpVtbl->EnumPins(filter, &pins))) return NULL;
    while (pins->lpVtbl->Next(pins, 1, &pin, NULL) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->lpVtbl->QueryDirection(pin, &direction)) && direction == wanted) break;
        pin->lpVtbl->Release(pin);
        /* Without this, a search that ends on a pin of the other direction would return a pointer
           already released. */
        pin = NULL;
    }
    pins->lpVtbl->Release(pins);
    return pin;
}

/* Both filters must already be in the graph. ConnectDirect puts no converter between them, so the
   two pins have to agree on a format themselves. */
static HRESULT Connect(IGraphBuilder *graph, IBaseFilter *from, IBaseFilter *to) {
    IPin *out = FindPin(from, PINDIR_OUTPUT);
    IPin *in = FindPin(to, PINDIR_INPUT);
    HRESULT hr = out && in ? graph->lpVtbl->ConnectDirect(graph, out, in, NULL) : E_UNEXPECTED;
    if (out) out->lpVtbl->Release(out);
    if (in) in->lpVtbl->Release(in);
    return hr;
}

/* The bitmap header of the frames the grabber receives. */
static HRESULT ConnectedFormat(ISampleGrabber *grabber, BITMAPINFOHEADER *format) {
    /* Valid only once the grabber's input is connected; before that the call below fails. */
    AM_MEDIA_TYPE type;
    HRESULT hr = grabber->lpVtbl->GetConnectedMediaType(grabber, &type);
    if (FAILED(hr)) return hr;
    /* The format block is untyped memory: its kind and its length are both checked before it is
       read as a VIDEOINFOHEADER. */
    if (IsEqualGUID(&type.formattype, &FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        *format = ((const VIDEOINFOHEADER *)type.pbFormat)->bmiHeader;
    else
        hr = E_UNEXPECTED;
    /* The call handed over the format block and the reference in pUnk, so both are given back,
       also when the format was not the expected one. */
    CoTaskMemFree(type.pbFormat);
    if (type.pUnk) type.pUnk->lpVtbl->Release(type.pUnk);
    return hr;
}

/* Runs the graph for the time, answering this thread's messages. */
static HRESULT RunFor(IMediaControl *control, DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    HRESULT hr = control->lpVtbl->Run(control);
    if (FAILED(hr)) return hr;
    /* This thread is a single-threaded apartment, where calls from other apartments arrive as
       messages; a plain sleep would hold them up until the end. */
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        /* Wakes early when a message arrives and otherwise after 20 ms, which bounds how late the
           loop notices that the time is over. */
        MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
    }
    return control->lpVtbl->Stop(control);
}

/* Returns the exit status 1, so that a caller can report and set its status in one expression. */
static int Fail(const wchar_t *what, HRESULT hr) {
    fwprintf(stderr, L"record_region: %ls (0x%08lX)\n", what, (unsigned long)hr);
    return 1;
}

static int Record(const wchar_t *output, LONG left, LONG top, LONG width, LONG height, const wchar_t *image,
                  DWORD seconds) {
    /* Everything starts null and failures jump to done, which releases what exists by then. */
    IBaseFilter *filter = NULL, *grabberFilter = NULL, *renderer = NULL;
    ISampleGrabber *grabber = NULL;
    IGraphBuilder *graph = NULL;
    IMediaControl *control = NULL;
    AM_MEDIA_TYPE rgb24;
    BITMAPINFOHEADER format;
    AviWriter avi;
    /* The sink points at avi before AviOpen has filled it. That holds because frames arrive only
       once RunFor starts the graph, after the file is open. */
    FrameSink sink = {{&kSinkVtbl}, &avi};
    BOOL aviOpen = FALSE;
    /* Stays 1 until the recording has run and stopped, so an early exit reports failure. */
    int status = 1;
    HRESULT hr = CoCreateInstance(&CLSID_LumarenScreenCapture, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter,
                                  (void **)&filter);
    if (FAILED(hr)) {
        Fail(L"the filter could not be created; is LumarenScreenCapture.dll registered?", hr);
        goto done;
    }
    if (FAILED(hr = Configure(filter, left, top, width, height, image))) {
        Fail(L"the filter refused the settings", hr);
        goto done;
    }

    /* filter -> Sample Grabber (24-bit RGB) -> Null Renderer */
    hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IGraphBuilder, (void **)&graph);
    if (SUCCEEDED(hr)) hr = graph->lpVtbl->QueryInterface(graph, &IID_IMediaControl, (void **)&control);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(&kSampleGrabber, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter, (void **)&grabberFilter);
    if (SUCCEEDED(hr))
        hr = grabberFilter->lpVtbl->QueryInterface(grabberFilter, &IID_ISampleGrabber, (void **)&grabber);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(&kNullRenderer, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter, (void **)&renderer);
    if (FAILED(hr)) {
        Fail(L"DirectShow's filter graph, Sample Grabber or Null Renderer is missing", hr);
        goto done;
    }
    /* Fields left zero put no condition on the format. The type has to be set before connecting,
       as it decides what the grabber's input accepts. */
    ZeroMemory(&rgb24, sizeof(rgb24));
    rgb24.majortype = MEDIATYPE_Video;
    rgb24.subtype = MEDIASUBTYPE_RGB24;
    grabber->lpVtbl->SetMediaType(grabber, &rgb24);
    /* The 0 selects SampleCB; 1 would select BufferCB. */
    grabber->lpVtbl->SetCallback(grabber, &sink.iface, 0);
    graph->lpVtbl->AddFilter(graph, filter, L"Lumaren Screen Capturing Filter");
    graph->lpVtbl->AddFilter(graph, grabberFilter, L"Sample Grabber");
    graph->lpVtbl->AddFilter(graph, renderer, L"Null Renderer");
    /* Connected from the source down, since the grabber passes on the format its input has agreed. */
    if (FAILED(hr = Connect(graph, filter, grabberFilter)) || FAILED(hr = Connect(graph, grabberFilter, renderer)) ||
        FAILED(hr = ConnectedFormat(grabber, &format))) {
        Fail(L"the graph could not be connected", hr);
        goto done;
    }

    /* Opened only now because the headers need the agreed format; a graph that cannot be connected
       thus leaves an existing output file untouched. */
    if (!(aviOpen = AviOpen(&avi, output, &format))) {
        Fail(L"the output file cannot be written", HRESULT_FROM_WIN32(ERROR_CANNOT_MAKE));
        goto done;
    }
    wprintf(L"Recording %ldx%ld of (%ld, %ld) for %lu s into %ls\n", width, height, left, top,
            (unsigned long)seconds, output);
    if (FAILED(hr = RunFor(control, seconds * 1000))) {
        Fail(L"the graph did not run", hr);
        goto done;
    }
    status = 0;

done:
    /* The stream must be at rest before the file is closed, or a late frame would be written to a
       closed file. After a normal run this is a second Stop, which does nothing more. */
    if (control) control->lpVtbl->Stop(control);
    if (grabber) grabber->lpVtbl->SetCallback(grabber, NULL, 0);
    if (aviOpen) {
        const DWORD frames = avi.frames;
        /* The file is completed even when the run failed, so frames that did arrive stay playable.
           The complaint about no frames comes only after a run that otherwise succeeded, to avoid
           a second message for one failure. */
        if (!AviClose(&avi)) status = Fail(L"writing the file failed", E_FAIL);
        else if (status == 0 && frames == 0) status = Fail(L"no frame arrived", E_FAIL);
        else if (status == 0) wprintf(L"Wrote %lu frames\n", (unsigned long)frames);
    }
    if (control) control->lpVtbl->Release(control);
    if (renderer) renderer->lpVtbl->Release(renderer);
    if (grabber) grabber->lpVtbl->Release(grabber);
    if (grabberFilter) grabberFilter->lpVtbl->Release(grabberFilter);
    if (graph) graph->lpVtbl->Release(graph);
    if (filter) filter->lpVtbl->Release(filter);
    return status;
}

int wmain(int argc, wchar_t **argv) {
    int status;
    LONG left, top, width, height;
    DWORD seconds = 2;
    /* argc includes the program's name: five required arguments make 6, both optional ones 8. */
    if (argc < 6 || argc > 8) {
        fwprintf(stderr, L"usage: record_region OUTPUT.avi LEFT TOP WIDTH HEIGHT [IMAGE [SECONDS]]\n");
        return 2;
    }
    left = wcstol(argv[2], NULL, 10);
    top = wcstol(argv[3], NULL, 10);
    width = wcstol(argv[4], NULL, 10);
    height = wcstol(argv[5], NULL, 10);
    if (argc > 7) seconds = wcstoul(argv[7], NULL, 10);
    /* Text that is no number is read as 0 and so is refused here for the size and duration. Left
       and top are not checked, as monitors left of or above the primary one have negative
       coordinates. */
    if (width <= 0 || height <= 0 || seconds == 0) {
        fwprintf(stderr, L"record_region: the region needs a size and the recording a duration\n");
        return 2;
    }
    /* A failed start must not be matched by CoUninitialize, hence the direct return. */
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return Fail(L"COM could not start", E_FAIL);
    status = Record(argv[1], left, top, width, height, argc > 6 ? argv[6] : NULL, seconds);
    /* Record has released its interfaces by now, as it must before COM shuts down on this thread. */
    CoUninitialize();
    return status;
}
