/*
 * Lumaren Screen Capturing Filter: class ids and control interfaces.
 *
 * Usable from C and C++. Define INITGUID (or include <initguid.h>) in exactly
 * one translation unit before including this header to define the GUIDs.
 *
 * Conventions of every control method: the result is an HRESULT; integers are
 * 32-bit signed; colours are COLORREF (0x00BBGGRR); booleans are VARIANT_BOOL
 * (getters give -1 or 0, setters take -1 or 1 as true), except the crop
 * rectangle's switch: GetCropRectEnabled gives 1 or 0 and SetCropRectEnabled
 * takes any value other than 0 as true; string getters return a new BSTR that
 * the caller frees with SysFreeString; a null string argument counts as
 * empty. A failed call leaves its reason in GetLastErrorText; a call that
 * runs out of memory returns E_OUTOFMEMORY and changes nothing.
 */
#ifndef LUMAREN_SCREEN_CAPTURE_H
#define LUMAREN_SCREEN_CAPTURE_H

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The filter and its three property pages. */
DEFINE_GUID(CLSID_LumarenScreenCapture,
            0x2aced129, 0x1a08, 0x479e, 0x8f, 0xfb, 0x67, 0x8f, 0x63, 0x89, 0x26, 0x84);
DEFINE_GUID(CLSID_LumarenCaptureAreaPage,
            0x3aff985f, 0xd332, 0x460c, 0x80, 0x58, 0x80, 0x5e, 0x7d, 0x37, 0x0f, 0xb6);
DEFINE_GUID(CLSID_LumarenVideoPage,
            0xbe886b77, 0x772d, 0x4097, 0xaa, 0x42, 0x07, 0x45, 0xc3, 0x2b, 0xce, 0xc8);
DEFINE_GUID(CLSID_LumarenAboutPage,
            0x8c52effe, 0xa057, 0x4993, 0x95, 0x14, 0xfe, 0x25, 0x5d, 0x9d, 0x66, 0xb7);

/* The type library LumarenScreenCapture.tlb (from LumarenScreenCapture.idl),
   version 1.0, which describes the four interfaces below for other languages. */
DEFINE_GUID(LIBID_LumarenScreenCaptureLib,
            0x96d8ff58, 0x3630, 0x43b0, 0x98, 0xc3, 0x05, 0xc6, 0x94, 0x5e, 0x17, 0xc7);

DEFINE_GUID(IID_ICaptureAreaProperties,
            0x7ba0c787, 0x0860, 0x46de, 0x84, 0x24, 0x6d, 0x5b, 0x4c, 0x60, 0xbc, 0x39);
DEFINE_GUID(IID_IVideoProperties,
            0x13ba45dd, 0x7c97, 0x4ebd, 0xbd, 0xfc, 0x74, 0x80, 0x75, 0xbd, 0x2a, 0xc9);
DEFINE_GUID(IID_IVersionProperties,
            0xb291ed24, 0x0308, 0x4f74, 0xb0, 0x59, 0xd9, 0xc7, 0x1f, 0x41, 0xe3, 0xcd);
DEFINE_GUID(IID_IStorageProperties,
            0xb264e0ba, 0x0822, 0x41bc, 0xac, 0xca, 0x5b, 0x61, 0xbe, 0xc5, 0x64, 0xf6);

/* Values of CaptureAreaSource; any other value behaves as Region. */
enum LumarenCaptureAreaSource {
    LumarenCaptureRegion = 0,
    LumarenCaptureWindow = 1,
    LumarenCaptureAroundMouse = 2,
    LumarenCaptureEntireScreen = 3,
    LumarenCaptureWindowScreenArea = 4
};

/* Values of ScreenshotSavingMode and ScreenshotImageFormat. */
enum LumarenScreenshotSavingMode {
    LumarenScreenshotsOff = 0,
    LumarenScreenshotOnMouseClick = 1,
    LumarenScreenshotOnTimer = 2
};
enum LumarenScreenshotImageFormat {
    LumarenScreenshotFormatPng = 0,
    LumarenScreenshotFormatBmp = 1
};

#ifndef __cplusplus
#define LUMAREN_IUNKNOWN_METHODS                                              \
    STDMETHOD(QueryInterface)(THIS_ REFIID riid, void **ppvObject) PURE;      \
    STDMETHOD_(ULONG, AddRef)(THIS) PURE;                                     \
    STDMETHOD_(ULONG, Release)(THIS) PURE;
#else
#define LUMAREN_IUNKNOWN_METHODS
#endif

/* What is captured: mode, region, crop, window, frame window and masks. */
#undef INTERFACE
#define INTERFACE ICaptureAreaProperties
DECLARE_INTERFACE_(ICaptureAreaProperties, IUnknown)
{
    LUMAREN_IUNKNOWN_METHODS
    STDMETHOD(GetCaptureAreaSource)(THIS_ LONG *source) PURE;
    STDMETHOD(SetCaptureAreaSource)(THIS_ LONG source) PURE;
    STDMETHOD(GetCaptureRectLeft)(THIS_ LONG *left) PURE;
    STDMETHOD(SetCaptureRectLeft)(THIS_ LONG left) PURE;
    STDMETHOD(GetCaptureRectTop)(THIS_ LONG *top) PURE;
    STDMETHOD(SetCaptureRectTop)(THIS_ LONG top) PURE;
    STDMETHOD(GetCaptureRectWidth)(THIS_ LONG *width) PURE;
    STDMETHOD(SetCaptureRectWidth)(THIS_ LONG width) PURE;
    STDMETHOD(GetCaptureRectHeight)(THIS_ LONG *height) PURE;
    STDMETHOD(SetCaptureRectHeight)(THIS_ LONG height) PURE;
    STDMETHOD(GetCropRectLeft)(THIS_ LONG *left) PURE;
    STDMETHOD(SetCropRectLeft)(THIS_ LONG left) PURE;
    STDMETHOD(GetCropRectTop)(THIS_ LONG *top) PURE;
    STDMETHOD(SetCropRectTop)(THIS_ LONG top) PURE;
    STDMETHOD(GetCropRectWidth)(THIS_ LONG *width) PURE;
    STDMETHOD(SetCropRectWidth)(THIS_ LONG width) PURE;
    STDMETHOD(GetCropRectHeight)(THIS_ LONG *height) PURE;
    STDMETHOD(SetCropRectHeight)(THIS_ LONG height) PURE;
    /* 1 or 0 (not -1); the setter takes any value other than 0 as true. */
    STDMETHOD(GetCropRectEnabled)(THIS_ VARIANT_BOOL *enabled) PURE;
    STDMETHOD(SetCropRectEnabled)(THIS_ VARIANT_BOOL enabled) PURE;
    STDMETHOD(GetWindowToCapture)(THIS_ BSTR *title) PURE;
    STDMETHOD(SetWindowToCapture)(THIS_ BSTR title) PURE;
    STDMETHOD(GetWindowHandleToCapture)(THIS_ DWORD *window) PURE;
    STDMETHOD(SetWindowHandleToCapture)(THIS_ DWORD window) PURE;
    STDMETHOD(GetWindowClassToCapture)(THIS_ BSTR *className) PURE;
    STDMETHOD(SetWindowClassToCapture)(THIS_ BSTR className) PURE;
    STDMETHOD(IsWindowToCaptureFound)(THIS_ VARIANT_BOOL *found) PURE;
    STDMETHOD(GetFrameWindowMode)(THIS_ LONG *mode) PURE;
    STDMETHOD(SetFrameWindowMode)(THIS_ LONG mode) PURE;
    STDMETHOD(GetFrameWindowBorderWidth)(THIS_ LONG *width) PURE;
    STDMETHOD(SetFrameWindowBorderWidth)(THIS_ LONG width) PURE;
    STDMETHOD(GetFrameWindowColor)(THIS_ COLORREF *color) PURE;
    STDMETHOD(SetFrameWindowColor)(THIS_ COLORREF color) PURE;
    STDMETHOD(AddMaskRect)(THIS_ LONG left, LONG top, LONG width, LONG height) PURE;
    STDMETHOD(ClearMaskRects)(THIS) PURE;
    STDMETHOD(SetMaskColor)(THIS_ COLORREF color) PURE;
    STDMETHOD(SetMaskColorRGB)(THIS_ BYTE red, BYTE green, BYTE blue) PURE;
};

/* How the video looks: rate, size, mouse, caption, screenshots, preview,
   and the text and image overlays. */
#undef INTERFACE
#define INTERFACE IVideoProperties
DECLARE_INTERFACE_(IVideoProperties, IUnknown)
{
    LUMAREN_IUNKNOWN_METHODS
    STDMETHOD(GetFPS)(THIS_ float *fps) PURE;
    STDMETHOD(SetFPS)(THIS_ float fps) PURE;
    STDMETHOD(GetMatchOutputSizeToSourceSize)(THIS_ VARIANT_BOOL *match) PURE;
    STDMETHOD(SetMatchOutputSizeToSourceSize)(THIS_ VARIANT_BOOL match) PURE;
    STDMETHOD(GetOutputWidth)(THIS_ LONG *width) PURE;
    STDMETHOD(SetOutputWidth)(THIS_ LONG width) PURE;
    STDMETHOD(GetOutputHeight)(THIS_ LONG *height) PURE;
    STDMETHOD(SetOutputHeight)(THIS_ LONG height) PURE;
    STDMETHOD(GetCaptureMouseCursor)(THIS_ VARIANT_BOOL *capture) PURE;
    STDMETHOD(SetCaptureMouseCursor)(THIS_ VARIANT_BOOL capture) PURE;
    STDMETHOD(GetAnimateMouseButtons)(THIS_ VARIANT_BOOL *animate) PURE;
    STDMETHOD(SetAnimateMouseButtons)(THIS_ VARIANT_BOOL animate) PURE;
    STDMETHOD(GetAnimateMouseClicks)(THIS_ VARIANT_BOOL *animate) PURE;
    STDMETHOD(SetAnimateMouseClicks)(THIS_ VARIANT_BOOL animate) PURE;
    STDMETHOD(GetMouseCursorLeftClickAnimationColor)(THIS_ COLORREF *color) PURE;
    STDMETHOD(SetMouseCursorLeftClickAnimationColor)(THIS_ COLORREF color) PURE;
    STDMETHOD(GetMouseCursorRightClickAnimationColor)(THIS_ COLORREF *color) PURE;
    STDMETHOD(SetMouseCursorRightClickAnimationColor)(THIS_ COLORREF color) PURE;
    STDMETHOD(GetMouseAnimationDuration)(THIS_ LONG *milliseconds) PURE;
    STDMETHOD(SetMouseAnimationDuration)(THIS_ LONG milliseconds) PURE;
    STDMETHOD(GetMouseSpotRadius)(THIS_ LONG *radius) PURE;
    STDMETHOD(SetMouseSpotRadius)(THIS_ LONG radius) PURE;
    STDMETHOD(GetShowMouseHotSpot)(THIS_ VARIANT_BOOL *show) PURE;
    STDMETHOD(SetShowMouseHotSpot)(THIS_ VARIANT_BOOL show) PURE;
    STDMETHOD(GetMouseHotSpotColor)(THIS_ COLORREF *color) PURE;
    STDMETHOD(SetMouseHotSpotColor)(THIS_ COLORREF color) PURE;
    STDMETHOD(GetKeepAspectRatio)(THIS_ VARIANT_BOOL *keep) PURE;
    STDMETHOD(SetKeepAspectRatio)(THIS_ VARIANT_BOOL keep) PURE;
    STDMETHOD(GetCaptionText)(THIS_ BSTR *text) PURE;
    STDMETHOD(SetCaptionText)(THIS_ BSTR text) PURE;
    STDMETHOD(GetCaptureTransparentControls)(THIS_ VARIANT_BOOL *capture) PURE;
    STDMETHOD(SetCaptureTransparentControls)(THIS_ VARIANT_BOOL capture) PURE;
    STDMETHOD(GetSourceSize)(THIS_ LONG *width, LONG *height) PURE;
    STDMETHOD(GetScreenshotSavingMode)(THIS_ LONG *mode) PURE;
    STDMETHOD(SetScreenshotSavingMode)(THIS_ LONG mode) PURE;
    STDMETHOD(GetScreenshotImageFormat)(THIS_ LONG *format) PURE;
    STDMETHOD(SetScreenshotImageFormat)(THIS_ LONG format) PURE;
    STDMETHOD(GetScreenshotOutputFolder)(THIS_ BSTR *folder) PURE;
    STDMETHOD(SetScreenshotOutputFolder)(THIS_ BSTR folder) PURE;
    STDMETHOD(GetScreenshotTimerPeriod)(THIS_ LONG *milliseconds) PURE;
    STDMETHOD(SetScreenshotTimerPeriod)(THIS_ LONG milliseconds) PURE;
    STDMETHOD(TakeScreenshot)(THIS_ BSTR fileName) PURE;
    STDMETHOD(SetPreview)(THIS_ HDC dc, LONG left, LONG top, LONG width, LONG height,
                          LONG interval) PURE;
    STDMETHOD(AddTextOverlay)(THIS_ LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize,
                              VARIANT_BOOL bold, VARIANT_BOOL italic, VARIANT_BOOL underline,
                              COLORREF textColor) PURE;
    STDMETHOD(AddTextOverlayARGB)(THIS_ LONG x, LONG y, BSTR text, BSTR fontFamily, LONG fontSize,
                                  VARIANT_BOOL bold, VARIANT_BOOL italic, VARIANT_BOOL underline,
                                  BYTE red, BYTE green, BYTE blue, BYTE alpha) PURE;
    STDMETHOD(AddImageOverlay)(THIS_ LONG x, LONG y, BSTR fileName) PURE;
    STDMETHOD(GetOverlayCount)(THIS_ LONG *count) PURE;
    STDMETHOD(RemoveOverlay)(THIS_ LONG index) PURE;
    STDMETHOD(SetOverlayText)(THIS_ LONG index, BSTR text) PURE;
    STDMETHOD(SetOverlayPosition)(THIS_ LONG index, LONG x, LONG y) PURE;
    STDMETHOD(SetOverlayVisible)(THIS_ LONG index, VARIANT_BOOL visible) PURE;
    STDMETHOD(ClearOverlays)(THIS) PURE;
    STDMETHOD(AddTextOverlayWithBackground)(THIS_ LONG x, LONG y, BSTR text, BSTR fontFamily,
                                            LONG fontSize, VARIANT_BOOL bold, VARIANT_BOOL italic,
                                            VARIANT_BOOL underline, COLORREF textColor,
                                            COLORREF backgroundColor) PURE;
    STDMETHOD(AddTextOverlayWithBackgroundARGB)(THIS_ LONG x, LONG y, BSTR text, BSTR fontFamily,
                                                LONG fontSize, VARIANT_BOOL bold,
                                                VARIANT_BOOL italic, VARIANT_BOOL underline,
                                                BYTE textRed, BYTE textGreen, BYTE textBlue,
                                                BYTE textAlpha, BYTE backgroundRed,
                                                BYTE backgroundGreen, BYTE backgroundBlue,
                                                BYTE backgroundAlpha) PURE;
};

/* The version text and the text of the last failed control call. */
#undef INTERFACE
#define INTERFACE IVersionProperties
DECLARE_INTERFACE_(IVersionProperties, IUnknown)
{
    LUMAREN_IUNKNOWN_METHODS
    STDMETHOD(GetVersion)(THIS_ BSTR *version) PURE;
    STDMETHOD(GetLastErrorText)(THIS_ BSTR *text) PURE;
};

/* Where settings are stored in the registry, and loading and saving them. */
#undef INTERFACE
#define INTERFACE IStorageProperties
DECLARE_INTERFACE_(IStorageProperties, IUnknown)
{
    LUMAREN_IUNKNOWN_METHODS
    STDMETHOD(SetRegistryKeyPath)(THIS_ BSTR keyPath) PURE;
    /* A predefined root (0x80000001 HKEY_CURRENT_USER, 0x80000002
       HKEY_LOCAL_MACHINE, ... 0x80000007) or the value of a registry key
       handle the host opened itself, which it keeps open while the filter
       uses it; anything else gives E_INVALIDARG. */
    STDMETHOD(SetRegistryRootKey)(THIS_ LONG rootKey) PURE;
    STDMETHOD(ResetRegistryLocation)(THIS) PURE;
    STDMETHOD(LoadSettingsFromRegistry)(THIS) PURE;
    STDMETHOD(SaveSettingsToRegistry)(THIS) PURE;
};
#undef INTERFACE
#undef LUMAREN_IUNKNOWN_METHODS

#ifdef __cplusplus
} /* extern "C" */

#if defined(__MINGW32__) && defined(__CRT_UUID_DECL)
__CRT_UUID_DECL(ICaptureAreaProperties, 0x7ba0c787, 0x0860, 0x46de, 0x84, 0x24, 0x6d, 0x5b, 0x4c,
                0x60, 0xbc, 0x39)
__CRT_UUID_DECL(IVideoProperties, 0x13ba45dd, 0x7c97, 0x4ebd, 0xbd, 0xfc, 0x74, 0x80, 0x75, 0xbd,
                0x2a, 0xc9)
__CRT_UUID_DECL(IVersionProperties, 0xb291ed24, 0x0308, 0x4f74, 0xb0, 0x59, 0xd9, 0xc7, 0x1f, 0x41,
                0xe3, 0xcd)
__CRT_UUID_DECL(IStorageProperties, 0xb264e0ba, 0x0822, 0x41bc, 0xac, 0xca, 0x5b, 0x61, 0xbe, 0xc5,
                0x64, 0xf6)
#elif defined(_MSC_VER)
struct __declspec(uuid("7BA0C787-0860-46DE-8424-6D5B4C60BC39")) ICaptureAreaProperties;
struct __declspec(uuid("13BA45DD-7C97-4EBD-BDFC-748075BD2AC9")) IVideoProperties;
struct __declspec(uuid("B291ED24-0308-4F74-B059-D9C71F41E3CD")) IVersionProperties;
struct __declspec(uuid("B264E0BA-0822-41BC-ACCA-5B61BEC564F6")) IStorageProperties;
#endif
#endif /* __cplusplus */

#endif /* LUMAREN_SCREEN_CAPTURE_H */
