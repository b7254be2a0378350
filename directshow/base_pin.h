// The generic pin: connection and media-type negotiation, pin information,
// and the enumerator of the types a pin offers.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <string>
#include <wrl/client.h>

#include "directshow/locks.h"
#include "directshow/media_type.h"
#include "directshow/unknown.h"

namespace dshow {

class CBaseFilter;

// Base for input and output pins. A concrete pin must supply CheckMediaType, BeginFlush and
// EndFlush, and normally GetMediaType if it has types to propose.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
public:
    // A pin lives as long as its filter: its references are the filter's.
    CBasePin(CBaseFilter* filter, CCritSec* lock, HRESULT* result, const wchar_t* name,
             PIN_DIRECTION direction) noexcept;
    ~CBasePin() override;

    DSHOW_DECLARE_IUNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) override;
    // Called by the connecting pin while that pin is still inside its own Connect.
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    // Left pure because the base keeps no streaming state that it could flush.
    HRESULT STDMETHODCALLTYPE BeginFlush() override = 0;
    HRESULT STDMETHODCALLTYPE EndFlush() override = 0;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                         double rate) override;

    // IQualityControl
    HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* sender, Quality quality) override;
    HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

    // Hooks for derived pins.
    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    // Stores a copy in mt_. An override that does not call the base leaves CurrentMediaType and
    // ConnectionMediaType with the old type.
    virtual HRESULT SetMediaType(const CMediaType* type);
    // The type offered at position; VFW_S_NO_MORE_ITEMS past the last one.
    virtual HRESULT GetMediaType(int position, CMediaType* type);
    virtual HRESULT CheckConnect(IPin* pin);
    // Must cope with a connection that was never completed, since it also runs after a failed
    // CheckConnect. Only Disconnect heeds its result.
    virtual HRESULT BreakConnect();
    // The last step on each side; a failure here undoes the connection.
    virtual HRESULT CompleteConnect(IPin* receivePin);
    // The base versions of Active, Inactive and Run do nothing and return S_OK.
    virtual HRESULT Active();
    virtual HRESULT Inactive();
    virtual HRESULT Run(REFERENCE_TIME start);

    // Reads connected_ without taking lock_, so a caller that acts on the answer should hold the
    // lock.
    bool IsConnected() const noexcept { return connected_ != nullptr; }
    // The connected pin, without a reference added.
    IPin* GetConnected() const noexcept { return connected_.Get(); }
    const std::wstring& Name() const noexcept { return name_; }
    CBaseFilter* Filter() const noexcept { return filter_; }
    // Keeps its last value after a disconnection, so it describes the connection only while
    // IsConnected is true.
    const CMediaType& CurrentMediaType() const noexcept { return mt_; }
    LONG MediaTypeVersion() const noexcept { return typeVersion_.load(); }
    // To be called when the list behind GetMediaType changes. Going from 1 to 2, say, makes an
    // enumerator created at 1 fail with VFW_E_ENUM_OUT_OF_SYNC until its Reset.
    void IncrementTypeVersion() noexcept { typeVersion_.fetch_add(1); }

protected:
    // This and the next two helpers take no lock themselves; Connect calls them with lock_ held.
    HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* partial);
    HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
    HRESULT AttemptConnection(IPin* receivePin, const CMediaType* type);
    void DropConnection() noexcept;

    // Not counted: the pin's references are the filter's, so a reference held here would keep the
    // filter alive for ever.
    CBaseFilter* const filter_;
    // Supplied by the creator and not freed by the pin, so it must outlive it.
    CCritSec* const lock_;
    const std::wstring name_;
    const PIN_DIRECTION direction_;
    Microsoft::WRL::ComPtr<IPin> connected_;  // guarded by lock_
    CMediaType mt_;
    // Dynamic pins accept Connect and Disconnect while the filter runs.
    bool canReconnectWhenActive_ = false;
    IQualityControl* qualitySink_ = nullptr;
    // The segment fields hold the latest NewSegment values, with a rate of 1.0 until the first
    // call.
    REFERENCE_TIME segmentStart_ = 0;
    REFERENCE_TIME segmentStop_ = 0;
    double segmentRate_ = 1.0;

private:
    std::atomic<LONG> typeVersion_{1};
};

// Walks a pin's types by position and holds no copy of the list, so each call asks the pin afresh.
class CEnumMediaTypes final : public CSingleInterfaceUnknown<IEnumMediaTypes> {
public:
    static HRESULT Create(CBasePin* pin, int position, IEnumMediaTypes** result);

    HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** result) override;

private:
    CEnumMediaTypes(CBasePin* pin, int position) noexcept;
    ~CEnumMediaTypes() override;

    CBasePin* const pin_;
    // Index of the next type to return; Clone passes it on so that the copy resumes at the same
    // place.
    int position_;
    // Next, Skip and Clone compare this with the pin's version before they use position_.
    LONG version_;
};

}  // namespace dshow
