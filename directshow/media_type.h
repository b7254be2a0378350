// AM_MEDIA_TYPE helpers: copying with the format block in task memory,
// freeing, partial matching, and the owning CMediaType.
#pragma once

#include <windows.h>
#include <dshow.h>

namespace dshow {

// Frees the format block and the pUnk reference; leaves the struct zeroed there.
void FreeMediaType(AM_MEDIA_TYPE& type) noexcept;
// Frees a type allocated in task memory together with its contents.
void DeleteMediaType(AM_MEDIA_TYPE* type) noexcept;
// Copies source into target (format block in new task memory, pUnk referenced).
// On failure target is left with no format block and E_OUTOFMEMORY is returned.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) noexcept;
// A new type in task memory holding a copy of source; null when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) noexcept;

// The RGB subtype that matches a bitmap header's bit count; for 16 bits with
// BI_BITFIELDS the three colour masks (red, green, blue) tell 565 from 555.
GUID GetBitmapSubtype(const BITMAPINFOHEADER& header, const DWORD* masks = nullptr) noexcept;

// Whether a type leaves its major type, subtype or format type open.
bool IsPartiallySpecified(const AM_MEDIA_TYPE& type) noexcept;
// Whether type fits partial: every GUID partial names must be equal.
bool MatchesPartial(const AM_MEDIA_TYPE& type, const AM_MEDIA_TYPE& partial) noexcept;
// Same GUIDs and the same format bytes.
bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) noexcept;

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType() noexcept;
    // A failed copy leaves the type without a format block; check Valid().
    explicit CMediaType(const AM_MEDIA_TYPE& source) noexcept;
    CMediaType(const CMediaType& source) noexcept;
    CMediaType& operator=(const CMediaType& source) noexcept;
    CMediaType& operator=(const AM_MEDIA_TYPE& source) noexcept;
    ~CMediaType();

    // Replaces this type by a copy of source.
    HRESULT Set(const AM_MEDIA_TYPE& source) noexcept;
    // A zeroed format block of size bytes; an existing block of that size is reused.
    BYTE* AllocFormatBuffer(ULONG size) noexcept;
    void ResetFormatBuffer() noexcept;
    // The format block as a VIDEOINFOHEADER, or null when the block is too small.
    VIDEOINFOHEADER* VideoInfo() const noexcept;
    bool Valid() const noexcept { return majortype != GUID_NULL; }
    void InitMediaType() noexcept;
};

}  // namespace dshow
