/*
 * Joins one pin to another on an agreed media type and lists the types a pin offers. Connect leads
 * through AgreeMediaType, and TryMediaTypes when a search is needed, to AttemptConnection, which
 * calls the peer's ReceiveConnection; that method runs the same hooks on its own side. Derived
 * pins steer both paths through those hooks, called in the order CheckConnect, CheckMediaType,
 * SetMediaType, CompleteConnect, with BreakConnect undoing a failed try. Both paths change
 * connected_ and mt_ under lock_. The enumerator pulls types from GetMediaType by position and
 * compares version numbers to notice a changed list.
 */
#include "directshow/base_pin.h"

#include <cwchar>
#include <new>

#include "directshow/base_filter.h"
#include "directshow/win32_handles.h"

namespace dshow {

// A null name is stored as an empty string, so QueryId and QueryPinInfo can read name_ without
// testing it.
CBasePin::CBasePin(CBaseFilter* filter, CCritSec* lock, HRESULT*, const wchar_t* name,
                   PIN_DIRECTION direction) noexcept
    : CUnknown(nullptr), filter_(filter), lock_(lock), name_(name ? name : L""),
      direction_(direction) {}

CBasePin::~CBasePin() = default;

HRESULT STDMETHODCALLTYPE CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Counting goes to the filter, so a client that holds just a pin keeps the whole filter alive, and
// a pin's last release does not delete the pin by itself.
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }
ULONG STDMETHODCALLTYPE CBasePin::NonDelegatingRelease() { return filter_->Release(); }

// A null type means that any type will do. The lock stays held through the whole negotiation,
// including the calls into the other pin.
HRESULT STDMETHODCALLTYPE CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) {
    if (!receivePin) return E_POINTER;
    CAutoLock lock(lock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    if (!filter_->IsStopped() && !canReconnectWhenActive_) return VFW_E_NOT_STOPPED;
    CMediaType partial;
    if (type && FAILED(partial.Set(*type))) return E_OUTOFMEMORY;
    return AgreeMediaType(receivePin, type ? &partial : nullptr);
}

// A fully specified type gets a single attempt and no search. Otherwise the partial type, if there
// is one, filters this pin's list and then the receiver's.
HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* partial) {
    if (partial && !IsPartiallySpecified(*partial)) return AttemptConnection(receivePin, partial);

    // Our own types first: a source knows best what it produces.
    HRESULT lastError = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
        Microsoft::WRL::ComPtr<IEnumMediaTypes> types;
        const HRESULT hr = round == 0 ? EnumMediaTypes(types.GetAddressOf())
                                      : receivePin->EnumMediaTypes(types.GetAddressOf());
        // A pin that cannot list its types only loses its round; the other list may still hold a
        // match.
        if (FAILED(hr) || !types) continue;
        const HRESULT attempt = TryMediaTypes(receivePin, partial, types.Get());
        if (SUCCEEDED(attempt)) return S_OK;
        // A more specific reason than "no acceptable types" is worth keeping.
        if (attempt != E_FAIL && attempt != E_INVALIDARG && attempt != VFW_E_NO_ACCEPTABLE_TYPES)
            lastError = attempt;
    }
    // If round 0 ends in VFW_E_TYPE_NOT_ACCEPTED and round 1 in VFW_E_NO_ACCEPTABLE_TYPES, the
    // caller gets the former. When both rounds give a specific error, the later one wins.
    return lastError;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial,
                                IEnumMediaTypes* types) {
    // Rewinding makes the walk start at the first type, wherever the enumerator stood before.
    types->Reset();
    HRESULT lastError = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        UniqueMediaType candidate;
        ULONG fetched = 0;
        if (types->Next(1, candidate.put(), &fetched) != S_OK || fetched != 1 || !candidate) break;
        // A candidate that does not match the partial type keeps this value, so skipping it leaves
        // lastError alone.
        HRESULT hr = VFW_E_NO_ACCEPTABLE_TYPES;
        if (!partial || MatchesPartial(*candidate.get(), *partial)) {
            CMediaType type;
            hr = type.Set(*candidate.get());
            if (SUCCEEDED(hr)) hr = AttemptConnection(receivePin, &type);
        }
        candidate.reset();
        if (SUCCEEDED(hr)) return S_OK;
        if (hr != VFW_E_NO_ACCEPTABLE_TYPES) lastError = hr;
    }
    return lastError;
}

// Tries one exact type from start to finish. On failure the pin is left unconnected, which is what
// lets TryMediaTypes go on to the next candidate.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* type) {
    HRESULT hr = CheckConnect(receivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(type);
    if (hr == S_OK) {
        // Set before the hooks and the peer are called, so that SetMediaType and CompleteConnect
        // can already reach the partner through connected_.
        connected_ = receivePin;
        hr = SetMediaType(type);
        if (SUCCEEDED(hr)) {
            hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), type);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(receivePin);
                if (SUCCEEDED(hr)) return hr;
                // The receiver has already accepted at this point, so it must be told to let go;
                // otherwise it would stay connected to a pin that has given up.
                receivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
        // S_FALSE passes SUCCEEDED, so returning it unchanged would report a connection that was
        // not made.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    BreakConnect();
    DropConnection();
    return hr;
}

void CBasePin::DropConnection() noexcept { connected_.Reset(); }

// The accepting half of AttemptConnection. It insists on a stopped filter and does not consult
// canReconnectWhenActive_.
HRESULT STDMETHODCALLTYPE CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    CAutoLock lock(lock_);
    if (connected_) return VFW_E_ALREADY_CONNECTED;
    if (!filter_->IsStopped()) return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    CMediaType offered;
    if (FAILED(offered.Set(*type))) {
        BreakConnect();
        return E_OUTOFMEMORY;
    }
    hr = CheckMediaType(&offered);
    if (hr != S_OK) {
        BreakConnect();
        // The connector also tests this result with SUCCEEDED, so a success code other than S_OK
        // has to become a failure here.
        return (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    connected_ = connector;
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
    if (FAILED(hr)) {
        BreakConnect();
        DropConnection();
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE CBasePin::Disconnect() {
    CAutoLock lock(lock_);
    if (!filter_->IsStopped() && !canReconnectWhenActive_) return VFW_E_NOT_STOPPED;
    if (!connected_) return S_FALSE;
    const HRESULT hr = BreakConnect();
    // When BreakConnect refuses, connected_ is kept and the pin still counts as connected.
    if (FAILED(hr)) return hr;
    DropConnection();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectedTo(IPin** pin) {
    if (!pin) return E_POINTER;
    CAutoLock lock(lock_);
    if (!connected_) {
        *pin = nullptr;
        return VFW_E_NOT_CONNECTED;
    }
    // CopyTo adds a reference, which the caller must release.
    return connected_.CopyTo(pin);
}

HRESULT STDMETHODCALLTYPE CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    CAutoLock lock(lock_);
    // DropConnection does not clear mt_, so this test is what keeps the type of an earlier
    // connection from being handed out.
    if (!connected_) {
        *type = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(type, &mt_);
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info) return E_POINTER;
    info->pFilter = static_cast<IBaseFilter*>(filter_);
    // The reference belongs to the caller, who must release pFilter after use.
    info->pFilter->AddRef();
    info->dir = direction_;
    const size_t capacity = sizeof(info->achName) / sizeof(info->achName[0]);
    // One place is kept for the terminator: achName holds 128 characters, so a name of 130 is cut
    // to its first 127.
    const size_t length = name_.size() < capacity - 1 ? name_.size() : capacity - 1;
    wmemcpy(info->achName, name_.c_str(), length);
    info->achName[length] = L'\0';
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction) return E_POINTER;
    *direction = direction_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::QueryId(LPWSTR* id) {
    if (!id) return E_POINTER;
    // The terminator is counted in: a three-letter name needs (3 + 1) * 2 = 8 bytes. The caller
    // frees the block with CoTaskMemFree.
    const size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*id) return E_OUTOFMEMORY;
    wmemcpy(*id, name_.c_str(), name_.size() + 1);
    return S_OK;
}

// CheckMediaType runs here without lock_ held, unlike in the connection paths.
HRESULT STDMETHODCALLTYPE CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
    if (!type) return E_POINTER;
    CMediaType offered;
    if (FAILED(offered.Set(*type))) return E_OUTOFMEMORY;
    const HRESULT hr = CheckMediaType(&offered);
    // A refusal is an answer and not an error, so each result other than S_OK becomes S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (!types) return E_POINTER;
    return CEnumMediaTypes::Create(this, 0, types);
}

// By the IPin contract, E_NOTIMPL tells the graph that every input pin feeds every output pin.
HRESULT STDMETHODCALLTYPE CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::EndOfStream() { return S_OK; }

HRESULT STDMETHODCALLTYPE CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) {
    segmentStart_ = start;
    segmentStop_ = stop;
    segmentRate_ = rate;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CBasePin::SetSink(IQualityControl* sink) {
    // Not referenced, as documented for quality sinks.
    qualitySink_ = sink;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* type) {
    if (!type) return E_POINTER;
    return mt_.Set(*type);
}

// A pin that does not override this offers no types: the enumerator stops at the first result that
// is not S_OK, so Next gives S_FALSE and zero types.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }

// Two pins of the same direction cannot join. An override should still call this, or that test is
// lost.
HRESULT CBasePin::CheckConnect(IPin* pin) {
    PIN_DIRECTION other;
    const HRESULT hr = pin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

// --- CEnumMediaTypes ---

HRESULT CEnumMediaTypes::Create(CBasePin* pin, int position, IEnumMediaTypes** result) {
    // The object is constructed with a count of 1, which becomes the caller's reference, so no
    // AddRef follows.
    auto* enumerator = new (std::nothrow) CEnumMediaTypes(pin, position);
    if (!enumerator) return E_OUTOFMEMORY;
    *result = enumerator;
    return S_OK;
}

// The reference on the pin is really one on its filter, so both outlive the enumerator. The
// version is taken now and marks the list this walk belongs to.
CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, int position) noexcept
    : CSingleInterfaceUnknown(1), pin_(pin), position_(position), version_(pin->MediaTypeVersion()) {
    pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types,
                                                ULONG* fetched) {
    if (!types) return E_POINTER;
    // A caller asking for several types may get fewer and must be able to learn how many.
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (fetched) *fetched = 0;
    if (version_ != pin_->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG done = 0;
    while (done < count) {
        CMediaType type;
        if (pin_->GetMediaType(position_, &type) != S_OK) break;
        ++position_;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) {
            // The call succeeds or fails as a whole, so copies already handed over are freed and
            // their slots cleared; fetched is still 0.
            for (ULONG i = 0; i < done; ++i) {
                DeleteMediaType(types[i]);
                types[i] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
        types[done++] = copy;
    }
    if (fetched) *fetched = done;
    // With two types on offer, Next(3) stores both, sets fetched to 2 and returns S_FALSE.
    return done == count ? S_OK : S_FALSE;
}

// Steps by asking for each type, since the pin reports no total. Skip(3) over two types stops at
// position 2 with S_FALSE.
HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Skip(ULONG count) {
    if (version_ != pin_->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    while (count > 0) {
        CMediaType type;
        if (pin_->GetMediaType(position_, &type) != S_OK) return S_FALSE;
        ++position_;
        --count;
    }
    return S_OK;
}

// Adopting the current version is how an enumerator recovers from VFW_E_ENUM_OUT_OF_SYNC.
HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Reset() {
    position_ = 0;
    version_ = pin_->MediaTypeVersion();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CEnumMediaTypes::Clone(IEnumMediaTypes** result) {
    if (!result) return E_POINTER;
    if (version_ != pin_->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
    return Create(pin_, position_, result);
}

}  // namespace dshow
