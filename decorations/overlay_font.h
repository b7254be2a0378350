// Fonts for text overlays, falling back to the generic sans-serif family.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include <string>

namespace lumaren {

// A GDI+ font of the family (or the generic sans-serif family when the
// family is unknown) at size pixels; style bits: 1 bold, 2 italic, 4 underline.
// On failure *font is null and the status says why.
Gdiplus::Status CreateOverlayFont(const std::wstring& family, float size, int style,
                                  Gdiplus::GpFont** font);

// The family name GDI+ actually uses for a font.
std::wstring FontFamilyName(Gdiplus::GpFont* font);

}  // namespace lumaren
