/*
 * Manages the two resources an AM_MEDIA_TYPE can own, the format block in task memory and the pUnk
 * reference, and compares types. CMediaType builds on the free functions: its constructors clear
 * the struct, Set frees the old contents and copies the new, and the destructor frees them.
 * Functions that free rely on both pointers being either null or owned.
 */
#include "directshow/media_type.h"

#include <cstring>

namespace dshow {

// Clearing the pointers makes a second call on the same struct harmless.
void FreeMediaType(AM_MEDIA_TYPE& type) noexcept {
    if (type.pbFormat) CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) type.pUnk->Release();
    type.pUnk = nullptr;
}

// The struct itself must come from CoTaskMemAlloc, as CreateMediaType's does; a CMediaType on the
// stack must not be passed.
void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept {
    if (!type) return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

// Overwrites target without freeing it, so target must own nothing beforehand. A source with a
// size but no block, or the reverse, is copied as having neither.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept {
    if (!target || !source) return E_POINTER;
    if (target == source) return S_OK;
    *target = *source;
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            target->cbFormat = 0;
            // The struct copy brought over source's pUnk without a reference; left in place, a
            // later FreeMediaType would release one too many.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    if (target->pUnk) target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) noexcept {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type) return nullptr;
    if (FAILED(CopyMediaType(type, source))) {
        // After a failed copy the struct owns nothing, so freeing its own memory is enough. A null
        // source ends here too.
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

GUID GetBitmapSubtype(const BITMAPINFOHEADER& header, const DWORD* masks) noexcept {
    switch (header.biBitCount) {
    case 1: return MEDIASUBTYPE_RGB1;
    case 4: return MEDIASUBTYPE_RGB4;
    case 8: return MEDIASUBTYPE_RGB8;
    case 16: {
        // The masks are five, six and five bits wide. Without BI_BITFIELDS, without masks or with
        // other masks, 16 bits count as 555.
        if (header.biCompression == BI_BITFIELDS && masks && masks[0] == 0xF800 &&
            masks[1] == 0x07E0 && masks[2] == 0x001F)
            return MEDIASUBTYPE_RGB565;
        return MEDIASUBTYPE_RGB555;
    }
    case 24: return MEDIASUBTYPE_RGB24;
    case 32: return MEDIASUBTYPE_RGB32;
    default: return GUID_NULL;
    }
}

bool IsPartiallySpecified(const AM_MEDIA_TYPE& type) noexcept {
    return type.majortype == GUID_NULL || type.subtype == GUID_NULL ||
           type.formattype == GUID_NULL;
}

bool MatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial) noexcept {
    if (partial.majortype != GUID_NULL && partial.majortype != type.majortype) return false;
    if (partial.subtype != GUID_NULL && partial.subtype != type.subtype) return false;
    // The format block matters only when partial names a format type; then size and bytes must
    // agree too. A partial with cbFormat 0 does not match a type with 88 bytes.
    if (partial.formattype != GUID_NULL) {
        if (partial.formattype != type.formattype) return false;
        if (partial.cbFormat != type.cbFormat) return false;
        if (partial.cbFormat != 0 &&
            std::memcmp(partial.pbFormat, type.pbFormat, partial.cbFormat) != 0)
            return false;
    }
    return true;
}

bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) noexcept {
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype)
        return false;
    if (a.cbFormat != b.cbFormat) return false;
    // A size of zero skips memcmp, as the pointers may then be null. pUnk and the sample size
    // fields are not compared.
    return a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

CMediaType::CMediaType() noexcept { InitMediaType(); }

CMediaType::CMediaType(const AM_MEDIA_TYPE& source) noexcept {
    // Set frees the current contents first, so the pointers must be null by then.
    InitMediaType();
    Set(source);
}

CMediaType::CMediaType(const CMediaType& source) noexcept : AM_MEDIA_TYPE() {
    InitMediaType();
    Set(source);
}

CMediaType& CMediaType::operator=(const CMediaType& source) noexcept {
    // An assignment cannot report a failed copy; Set returns the result.
    Set(source);
    return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& source) noexcept {
    Set(source);
    return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

// Overwrites the pointers without freeing them, so call it only while the type owns nothing.
void CMediaType::InitMediaType() noexcept {
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& source) noexcept {
    // Without this test, self-assignment would free the block it is about to copy.
    if (&source == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
    FreeMediaType(*this);
    return CopyMediaType(this, &source);
}

BYTE* CMediaType::AllocFormatBuffer(ULONG size) noexcept {
    if (pbFormat && cbFormat == size) {
        std::memset(pbFormat, 0, size);
        return pbFormat;
    }
    // The new block is obtained before the old one is freed, so a failure leaves the type
    // unchanged.
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = size;
    return block;
}

void CMediaType::ResetFormatBuffer() noexcept {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

// Only the size is checked, not formattype, which is left to the caller. The pointer goes stale
// once the block is replaced or freed.
VIDEOINFOHEADER* CMediaType::VideoInfo() const noexcept {
    if (!pbFormat || cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
    return reinterpret_cast<VIDEOINFOHEADER*>(pbFormat);
}

}  // namespace dshow
