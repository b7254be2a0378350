// The filter's three property pages.
#pragma once

#include "LumarenScreenCapture.h"
#include "directshow/property_page.h"

namespace lumaren {

class CCaptureAreaProperties;
class CVideoProperties;
class CAboutDialog;

// Creation functions of the class table.
dshow::CUnknown* CreateCaptureAreaPage(IUnknown* outer, HRESULT* result);
dshow::CUnknown* CreateVideoPage(IUnknown* outer, HRESULT* result);
dshow::CUnknown* CreateAboutPage(IUnknown* outer, HRESULT* result);

}  // namespace lumaren
