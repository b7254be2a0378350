/*
 * Holds the constant tables that describe the module to COM and DirectShow: the filter with its
 * single output pin, and three property pages. The exports in dll_main.cpp pass the class table to
 * object creation, registration and the init routines, so a class has to be listed here to be
 * reached through them.
 */
#include "server/class_table.h"


#include "LumarenScreenCapture.h"
#include "filter/filter_settings.h"
#include "filter/virtual_camera_filter.h"
#include "ui/property_pages.h"

namespace lumaren {

namespace {

// A null subtype stands for any, so the pin is registered for video in general.
const REGPINTYPES kOutputPinTypes[] = {{&MEDIATYPE_Video, &MEDIASUBTYPE_NULL}};

// An array rather than a literal, because the pin structure takes a non-const string pointer.
wchar_t kOutputPinName[] = L"Output";

const REGFILTERPINS kFilterPins[] = {{
    kOutputPinName,    // name
    FALSE,             // rendered
    TRUE,              // output
    FALSE,             // zero instances allowed
    FALSE,             // many instances
    &CLSID_NULL,       // connects to filter
    nullptr,           // connects to pin
    1,                 // media types
    kOutputPinTypes,
}};

// With this merit, automatic graph building passes the filter over; an application has to choose
// it explicitly.
const dshow::FilterRegistrationData kFilterRegistration = {
    &CLSID_LumarenScreenCapture, kFilterName, MERIT_DO_NOT_USE, 1, kFilterPins,
};

constexpr wchar_t kPageName[] = L"Screen Capturing Property Page";

// Only the filter has registration data; the pages share one name and are told apart by CLSID.
const dshow::ClassTableEntry kClassTable[] = {
    {kFilterName, &CLSID_LumarenScreenCapture, &CVirtualCameraFilter::CreateInstance, nullptr,
     &kFilterRegistration},
    {kPageName, &CLSID_LumarenCaptureAreaPage, &CreateCaptureAreaPage, nullptr, nullptr},
    {kPageName, &CLSID_LumarenVideoPage, &CreateVideoPage, nullptr, nullptr},
    {kPageName, &CLSID_LumarenAboutPage, &CreateAboutPage, nullptr, nullptr},
};

}  // namespace

dshow::ClassTable ModuleClassTable() noexcept { return kClassTable; }

const dshow::FilterRegistrationData& FilterRegistration() noexcept { return kFilterRegistration; }

}  // namespace lumaren
