// Owning wrappers for the GDI+ flat API's objects, beside the Win32 ones.
#pragma once

#include <windows.h>
#include <gdiplus.h>

#include "directshow/win32_handles.h"

namespace dshow {

// Each deleted by the function GDI+ names for the type or its base class.
using UniqueGpGraphics = UniqueNullable<Gdiplus::GpGraphics*, &Gdiplus::DllExports::GdipDeleteGraphics>;
using UniqueGpFont = UniqueNullable<Gdiplus::GpFont*, &Gdiplus::DllExports::GdipDeleteFont>;
using UniqueGpFontFamily = UniqueNullable<Gdiplus::GpFontFamily*, &Gdiplus::DllExports::GdipDeleteFontFamily>;
using UniqueGpSolidFill = UniqueNullable<Gdiplus::GpSolidFill*, &Gdiplus::DllExports::GdipDeleteBrush>;
using UniqueGpBitmap = UniqueNullable<Gdiplus::GpBitmap*, &Gdiplus::DllExports::GdipDisposeImage>;

}  // namespace dshow
