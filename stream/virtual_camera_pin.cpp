/*
 * Negotiates the pin's format and renews its connection. The applied settings give the frame size
 * and duration, from which the offers, the checks and the capability list are built under the
 * state lock. SetMediaType stores the agreed type in mt_, and DecideBufferSize computes the sample
 * size from that, so it needs the type first. A format kept by HoldFormat takes the place of the
 * pin's own offers until it is cleared. The interface methods let a host choose a format, list the
 * sizes and ask for the pin's category.
 */
#include "stream/virtual_camera_pin.h"

#include <ksmedia.h>

#include "directshow/com_boundary.h"
#include "stream/output_format.h"

using Microsoft::WRL::ComPtr;

namespace lumaren {

CVirtualCameraPin::CVirtualCameraPin(HRESULT* result, dshow::CDynamicSource* filter, PinOwner* owner)
    : CDynamicSourceStream(result, filter, L"Output"), owner_(owner) {
    // Until the filter applies its first geometry, which brings the layout.
    virtualScreen_ = RecentDisplayLayout().virtualScreen;
    // Derived from the default FPS, because the type builders are handed this duration even before
    // a geometry has been applied.
    applied_.frameDuration = FrameDuration(applied_.geometry.FPS);
    BuildCurrentMediaType(proposedType_, applied_.outputWidth, applied_.outputHeight,
                          surfaces_.ScreenBitsPerPixel(), applied_.geometry.FPS);
    // mt_ starts as a copy of the proposed type, so GetFormat has a format to return before the
    // first connection.
    mt_.Set(proposedType_);
}

CVirtualCameraPin::~CVirtualCameraPin() {
    // The thread uses everything below; it goes first.
    StopThread();
    // Each way out of the stream loop runs EndPacing, which has done both already, so these two
    // calls must accept having nothing left to do.
    frameWindow_.DestroyFrameWindow();
    screenshots_.StopScreenshotWorker();
}

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The pin has several COM bases, each with its own vtable; the cast picks the one that belongs
    // to the requested interface.
    if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), ppv);
    if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CDynamicSourceStream::NonDelegatingQueryInterface(riid, ppv);
}

// --- Formats ---

// The size is read under the lock that ApplyCaptureGeometry holds, so a host
// thread never offers a new width with the old height.
HRESULT CVirtualCameraPin::GetMediaType(int position, dshow::CMediaType* type) {
    if (!type) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    const int32_t width = applied_.outputWidth;
    const int32_t height = applied_.outputHeight;
    // Without a held format the position runs through the pin's own list of types.
    if (!heldFormat_)
        return BuildOfferedMediaType(position, width, height, applied_.frameDuration, type);
    // A host's format is offered alone.
    if (position < 0) return E_INVALIDARG;
    // With a held format, position 0 gives the type, 1 ends the list and -1 is an error. The end
    // code is a success code, so a caller has to compare with S_OK, as ConnectAgain does.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    // Only the subtype comes from the held format here; size and duration are those of the applied
    // settings.
    return BuildVideoType(*heldFormat_->subtype, width, height, applied_.frameDuration, type);
}

HRESULT CVirtualCameraPin::GetMediaType(dshow::CMediaType* type) { return GetMediaType(0, type); }

HRESULT CVirtualCameraPin::CheckMediaType(const dshow::CMediaType* type) {
    if (!type) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    // A null subtype stands for no held format, so the check is not narrowed to one.
    return CheckOutputMediaType(*type, applied_.outputWidth, applied_.outputHeight,
                                heldFormat_ ? heldFormat_->subtype : nullptr);
}

HRESULT CVirtualCameraPin::SetMediaType(const dshow::CMediaType* type) {
    if (!type) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    // The caller may pass mt_ itself, which then needs no copy.
    if (type != &mt_ && FAILED(mt_.Set(*type))) return E_OUTOFMEMORY;
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return E_UNEXPECTED;
    // The verdict is taken here but returned last: the surfaces are rebuilt for either result.
    const HRESULT result = PixelFormatOfType(mt_) != PixelFormat::None ? S_OK : E_INVALIDARG;
    RebuildSurfaces();
    return result;
}

HRESULT CVirtualCameraPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!allocator || !request) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    const VIDEOINFOHEADER* info = mt_.VideoInfo();
    if (!info) return E_UNEXPECTED;
    const uint32_t bytes = SampleBufferBytes(mt_);
    // cbBuffer is a signed 32-bit long, so a size above 0x7FFFFFFF would turn negative in the cast
    // below.
    if (bytes == 0 || bytes > 0x7FFFFFFFu) return E_FAIL;
    // Two buffers at least: a filter that copies into the same allocator
    // (the platform's Smart Tee, which the capture graph builder inserts)
    // would wait forever for a second one.
    request->cBuffers = request->cBuffers > 2 ? request->cBuffers : 2;
    request->cbBuffer = static_cast<long>(bytes);
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    // An allocator may grant something other than what was asked; a buffer smaller than the
    // request could not hold a whole frame.
    return actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

// --- IAMStreamConfig ---

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::SetFormat(AM_MEDIA_TYPE* type) {
    // The geometry update may run out of memory.
    return dshow::ComBoundary([&] {
        // Null passes no format on to the owner. Any other type is checked first, so a refused one
        // never reaches the owner.
        if (!type) return owner_->ChooseStreamFormat(nullptr);
        const HostFormatCheck check = CheckHostFormat(*type);
        if (FAILED(check.result)) return check.result;
        return owner_->ChooseStreamFormat(&check.format);
    });
}

// Hands out a copy of mt_, not of proposedType_; the caller owns it and frees it with its format
// block.
HRESULT STDMETHODCALLTYPE CVirtualCameraPin::GetFormat(AM_MEDIA_TYPE** type) {
    if (!type) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    *type = dshow::CreateMediaType(&mt_);
    return *type ? S_OK : E_OUTOFMEMORY;
}

// Counts from the same two sizes that GetStreamCaps uses, so the indexes below the count match its
// entries. A new geometry or screen layout can change the count between the two calls.
HRESULT STDMETHODCALLTYPE CVirtualCameraPin::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size) return E_POINTER;
    dshow::CAutoLock lock(lock_);
    *count = static_cast<int>(CapabilityCount({applied_.outputWidth, applied_.outputHeight},
                                              {virtualScreen_.width, virtualScreen_.height}));
    *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) {
    if (!type || !caps) return E_POINTER;
    *type = nullptr;
    if (index < 0) return E_INVALIDARG;
    dshow::CAutoLock lock(lock_);
    const std::optional<StreamCapability> entry =
        CapabilityAt(static_cast<size_t>(index), {applied_.outputWidth, applied_.outputHeight},
                     {virtualScreen_.width, virtualScreen_.height});
    // Past the last entry S_FALSE ends the caller's enumeration; it is no failure.
    if (!entry) return S_FALSE;
    dshow::CMediaType built;
    const HRESULT hr = BuildVideoType(*entry->subtype, entry->size.width, entry->size.height,
                                      applied_.frameDuration, &built);
    if (FAILED(hr)) return hr;
    // Everything that can fail comes before the outputs are written: on failure *type stays null
    // and caps is untouched.
    AM_MEDIA_TYPE* result = dshow::CreateMediaType(&built);
    if (!result) return E_OUTOFMEMORY;
    const VIDEO_STREAM_CONFIG_CAPS record = CapabilityRecord(*entry);
    memcpy(caps, &record, sizeof(record));
    *type = result;
    return S_OK;
}

// --- A host's format ---

void CVirtualCameraPin::HoldFormat(const std::optional<HeldFormat>& format) {
    dshow::CAutoLock lock(lock_);
    heldFormat_ = format;
    // Enumerators made before list the offers that were.
    IncrementTypeVersion();
}

// Returns a copy, which stays valid after the lock is released.
std::optional<HeldFormat> CVirtualCameraPin::Held() const {
    dshow::CAutoLock lock(lock_);
    return heldFormat_;
}

ComPtr<IPin> CVirtualCameraPin::Peer(dshow::CMediaType* connection) {
    ComPtr<IPin> peer;
    if (ConnectedTo(&peer) != S_OK || !peer) return nullptr;
    dshow::CMediaType type;
    // The caller's type is left as it was when the peer cannot tell its own.
    if (connection && peer->ConnectionMediaType(&type) == S_OK) connection->Set(type);
    return peer;
}

HRESULT CVirtualCameraPin::ConnectAgain(IPin* peer, const AM_MEDIA_TYPE* type) {
    if (!peer) return E_POINTER;
    dshow::CMediaType offer;
    if (!type) {
        const HRESULT hr = GetMediaType(0, &offer);
        // The end of the list is a success code but brings no type, so it is turned into an error
        // here.
        if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_INVALIDMEDIATYPE;
        dshow::CMediaType now;
        if (peer->ConnectionMediaType(&now) == S_OK && dshow::MediaTypesEqual(now, offer)) return S_OK;
        if (peer->QueryAccept(&offer) != S_OK) return VFW_E_INVALIDMEDIATYPE;
        type = &offer;
    }
    // The graph's own calls, which return when the pins are connected (its
    // Reconnect may do the work later, on a thread of its own).
    const ComPtr<IFilterGraph> graph = SourceFilter()->Graph();
    IPin* self = static_cast<IPin*>(this);
    HRESULT hr;
    if (graph) {
        // The graph's Disconnect breaks only the end it is given, so both pins have to be named
        // before they can connect again.
        graph->Disconnect(peer);
        graph->Disconnect(self);
        hr = graph->ConnectDirect(self, peer, type);
    } else {
        peer->Disconnect();
        Disconnect();
        hr = Connect(peer, type);
    }
    // Every failure to connect is reported with one code. The old connection is gone by then, and
    // the pins stay apart until someone connects them.
    return SUCCEEDED(hr) ? S_OK : VFW_E_INVALIDMEDIATYPE;
}

// --- IKsPropertySet ---

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
    // The one property known here, the pin's category, is read-only.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data,
                                                 DWORD dataSize, DWORD* returned) {
    if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (!data && !returned) return E_POINTER;
    // The size is reported before the buffer is looked at, so a caller may pass null data just to
    // learn that 16 bytes are needed.
    if (returned) *returned = sizeof(GUID);
    if (!data) return S_OK;
    if (dataSize < sizeof(GUID)) return E_UNEXPECTED;
    *static_cast<GUID*>(data) = PIN_CATEGORY_CAPTURE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CVirtualCameraPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AMPROPSETID_Pin) return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
    if (support) *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

// Takes no state lock, as the saver has its own; the stream loop looks for the request at the next
// frame.
void CVirtualCameraPin::RequestScreenshot(const std::wstring& fileName) {
    screenshots_.Request(fileName);
}

}  // namespace lumaren
