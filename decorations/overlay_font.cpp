/*
 * Makes GDI+ fonts by family name, with one shared generic sans-serif family as the substitute,
 * and reads a font's family name back.
 */
#include "decorations/overlay_font.h"

#include <mutex>

#include "directshow/gdiplus_handles.h"

namespace lumaren {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Obtained once per process and kept, as GDI+ hands out a shared object.
Status GenericSansSerif(GpFontFamily** family) {
    static std::mutex lock;  // taken inside the overlay list's lock, never around another
    static GpFontFamily* kept = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (!kept) {
        const Status status = GdipGetGenericFontFamilySansSerif(&kept);
        if (status != Ok) {
            // Nothing is kept after a failure, so the next call asks GDI+ again.
            kept = nullptr;
            return status;
        }
    }
    *family = kept;
    return Ok;
}

}  // namespace

Status CreateOverlayFont(const std::wstring& familyName, float size, int style, GpFont** font) {
    *font = nullptr;
    dshow::UniqueGpFontFamily own;
    GpFontFamily* family = nullptr;
    Status status = GdipCreateFontFamilyFromName(familyName.c_str(), nullptr, own.put());
    if (status == Ok && own) {
        family = own.get();
    } else {
        // An unknown name goes straight to the generic family; own is emptied so that the
        // comparison further down can tell the two cases apart.
        own.reset();
        status = GenericSansSerif(&family);
        if (status != Ok) return status;
    }
    status = GdipCreateFont(family, size, style, UnitPixel, font);
    if (status != Ok) {
        *font = nullptr;
        // A family can exist without the wanted style, so creation can still fail here; the
        // generic family is then tried with the same size and style. If that family can't be had,
        // the first error is returned.
        GpFontFamily* generic = nullptr;
        if (family != own.get() || GenericSansSerif(&generic) != Ok) {
            // Already the generic family: nothing else to try.
        } else {
            status = GdipCreateFont(generic, size, style, UnitPixel, font);
            if (status != Ok) *font = nullptr;
        }
    }
    return status;
}

std::wstring FontFamilyName(GpFont* font) {
    if (!font) return {};
    dshow::UniqueGpFontFamily family;
    if (GdipGetFamily(font, family.put()) != Ok || !family) return {};
    WCHAR name[LF_FACESIZE] = {};
    const Status status = GdipGetFamilyName(family.get(), name, LANG_NEUTRAL);
    return status == Ok ? std::wstring(name) : std::wstring();
}

}  // namespace lumaren
