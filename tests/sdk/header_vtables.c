/* Compiled as C: only there does the public header declare the vtable
   structures, so only there can their layout be measured. */
#ifdef __cplusplus
#error "header_vtables.c must be compiled as C"
#endif

#include <stddef.h>

#include "LumarenScreenCapture.h"
#include "tests/sdk/header_vtables.h"

/* Turns the vtable structures of the public header into plain tables that C++ tests can read. For
   each interface the macros record the method names with their slots, taken from member offsets,
   and separately the number of methods, taken from the size of the whole structure. The two are
   independent on purpose of checking: the type library test compares them first, so a method
   without a row is noticed, and then holds the library's own slots against the table. All values
   are compile-time constants, so nothing has to be initialised or called before the tables are
   read. */
#define SLOT(iface, method) {#method, (unsigned)(offsetof(iface##Vtbl, method) / sizeof(void *))}
/* A structure of five pointers takes 40 bytes in a 64-bit build, and 40 / 8 - 3 gives 2 methods;
   in a 32-bit build 20 / 4 - 3 gives the same. The size covers methods that have no row below. */
#define OWN_METHODS(iface) ((unsigned)(sizeof(iface##Vtbl) / sizeof(void *)) - 3u)
/* Works on arrays alone. Given a pointer it would divide the pointer's size and yield a
   meaningless count, so it is applied here where the arrays are defined. */
#define COUNT(table) ((unsigned)(sizeof(table) / sizeof((table)[0])))

/* SLOT makes the name and the offset from the same token, so they cannot drift apart, and a name
   the header lacks does not compile. The first method after IUnknown's three lies at offset 24 in
   a 64-bit build and 12 in a 32-bit one; divided by the pointer size, both give slot 3. The order
   of the rows does not matter, because the test looks methods up by name. */
static const struct LumarenHeaderMethod kCaptureAreaPropertiesMethods[] = {
    SLOT(ICaptureAreaProperties, GetCaptureAreaSource),
    SLOT(ICaptureAreaProperties, SetCaptureAreaSource),
    SLOT(ICaptureAreaProperties, GetCaptureRectLeft),
    SLOT(ICaptureAreaProperties, SetCaptureRectLeft),
    SLOT(ICaptureAreaProperties, GetCaptureRectTop),
    SLOT(ICaptureAreaProperties, SetCaptureRectTop),
    SLOT(ICaptureAreaProperties, GetCaptureRectWidth),
    SLOT(ICaptureAreaProperties, SetCaptureRectWidth),
    SLOT(ICaptureAreaProperties, GetCaptureRectHeight),
    SLOT(ICaptureAreaProperties, SetCaptureRectHeight),
    SLOT(ICaptureAreaProperties, GetCropRectLeft),
    SLOT(ICaptureAreaProperties, SetCropRectLeft),
    SLOT(ICaptureAreaProperties, GetCropRectTop),
    SLOT(ICaptureAreaProperties, SetCropRectTop),
    SLOT(ICaptureAreaProperties, GetCropRectWidth),
    SLOT(ICaptureAreaProperties, SetCropRectWidth),
    SLOT(ICaptureAreaProperties, GetCropRectHeight),
    SLOT(ICaptureAreaProperties, SetCropRectHeight),
    SLOT(ICaptureAreaProperties, GetCropRectEnabled),
    SLOT(ICaptureAreaProperties, SetCropRectEnabled),
    SLOT(ICaptureAreaProperties, GetWindowToCapture),
    SLOT(ICaptureAreaProperties, SetWindowToCapture),
    SLOT(ICaptureAreaProperties, GetWindowHandleToCapture),
    SLOT(ICaptureAreaProperties, SetWindowHandleToCapture),
    SLOT(ICaptureAreaProperties, GetWindowClassToCapture),
    SLOT(ICaptureAreaProperties, SetWindowClassToCapture),
    SLOT(ICaptureAreaProperties, IsWindowToCaptureFound),
    SLOT(ICaptureAreaProperties, GetFrameWindowMode),
    SLOT(ICaptureAreaProperties, SetFrameWindowMode),
    SLOT(ICaptureAreaProperties, GetFrameWindowBorderWidth),
    SLOT(ICaptureAreaProperties, SetFrameWindowBorderWidth),
    SLOT(ICaptureAreaProperties, GetFrameWindowColor),
    SLOT(ICaptureAreaProperties, SetFrameWindowColor),
    SLOT(ICaptureAreaProperties, AddMaskRect),
    SLOT(ICaptureAreaProperties, ClearMaskRects),
    SLOT(ICaptureAreaProperties, SetMaskColor),
    SLOT(ICaptureAreaProperties, SetMaskColorRGB),
};

/* A method added to the interface needs a row here; until then the count from the structure is one
   higher and the test stops at this interface. A row repeated in place of another keeps the count
   right, but the test then fails to find the name left out. */
static const struct LumarenHeaderMethod kVideoPropertiesMethods[] = {
    SLOT(IVideoProperties, GetFPS),
    SLOT(IVideoProperties, SetFPS),
    SLOT(IVideoProperties, GetMatchOutputSizeToSourceSize),
    SLOT(IVideoProperties, SetMatchOutputSizeToSourceSize),
    SLOT(IVideoProperties, GetOutputWidth),
    SLOT(IVideoProperties, SetOutputWidth),
    SLOT(IVideoProperties, GetOutputHeight),
    SLOT(IVideoProperties, SetOutputHeight),
    SLOT(IVideoProperties, GetCaptureMouseCursor),
    SLOT(IVideoProperties, SetCaptureMouseCursor),
    SLOT(IVideoProperties, GetAnimateMouseButtons),
    SLOT(IVideoProperties, SetAnimateMouseButtons),
    SLOT(IVideoProperties, GetAnimateMouseClicks),
    SLOT(IVideoProperties, SetAnimateMouseClicks),
    SLOT(IVideoProperties, GetMouseCursorLeftClickAnimationColor),
    SLOT(IVideoProperties, SetMouseCursorLeftClickAnimationColor),
    SLOT(IVideoProperties, GetMouseCursorRightClickAnimationColor),
    SLOT(IVideoProperties, SetMouseCursorRightClickAnimationColor),
    SLOT(IVideoProperties, GetMouseAnimationDuration),
    SLOT(IVideoProperties, SetMouseAnimationDuration),
    SLOT(IVideoProperties, GetMouseSpotRadius),
    SLOT(IVideoProperties, SetMouseSpotRadius),
    SLOT(IVideoProperties, GetShowMouseHotSpot),
    SLOT(IVideoProperties, SetShowMouseHotSpot),
    SLOT(IVideoProperties, GetMouseHotSpotColor),
    SLOT(IVideoProperties, SetMouseHotSpotColor),
    SLOT(IVideoProperties, GetKeepAspectRatio),
    SLOT(IVideoProperties, SetKeepAspectRatio),
    SLOT(IVideoProperties, GetCaptionText),
    SLOT(IVideoProperties, SetCaptionText),
    SLOT(IVideoProperties, GetCaptureTransparentControls),
    SLOT(IVideoProperties, SetCaptureTransparentControls),
    SLOT(IVideoProperties, GetSourceSize),
    SLOT(IVideoProperties, GetScreenshotSavingMode),
    SLOT(IVideoProperties, SetScreenshotSavingMode),
    SLOT(IVideoProperties, GetScreenshotImageFormat),
    SLOT(IVideoProperties, SetScreenshotImageFormat),
    SLOT(IVideoProperties, GetScreenshotOutputFolder),
    SLOT(IVideoProperties, SetScreenshotOutputFolder),
    SLOT(IVideoProperties, GetScreenshotTimerPeriod),
    SLOT(IVideoProperties, SetScreenshotTimerPeriod),
    SLOT(IVideoProperties, TakeScreenshot),
    SLOT(IVideoProperties, SetPreview),
    SLOT(IVideoProperties, AddTextOverlay),
    SLOT(IVideoProperties, AddTextOverlayARGB),
    SLOT(IVideoProperties, AddImageOverlay),
    SLOT(IVideoProperties, GetOverlayCount),
    SLOT(IVideoProperties, RemoveOverlay),
    SLOT(IVideoProperties, SetOverlayText),
    SLOT(IVideoProperties, SetOverlayPosition),
    SLOT(IVideoProperties, SetOverlayVisible),
    SLOT(IVideoProperties, ClearOverlays),
    SLOT(IVideoProperties, AddTextOverlayWithBackground),
    SLOT(IVideoProperties, AddTextOverlayWithBackgroundARGB),
};

/* Two rows, so the structure must hold five slots with IUnknown's three. */
static const struct LumarenHeaderMethod kVersionPropertiesMethods[] = {
    SLOT(IVersionProperties, GetVersion),
    SLOT(IVersionProperties, GetLastErrorText),
};

static const struct LumarenHeaderMethod kStoragePropertiesMethods[] = {
    SLOT(IStorageProperties, SetRegistryKeyPath),
    SLOT(IStorageProperties, SetRegistryRootKey),
    SLOT(IStorageProperties, ResetRegistryLocation),
    SLOT(IStorageProperties, LoadSettingsFromRegistry),
    SLOT(IStorageProperties, SaveSettingsToRegistry),
};
/* The order of these rows matters: the test of the filter's class compares its interfaces with
   them by position. The ids are held by address because a C initialiser cannot copy the value of
   another object. */
const struct LumarenHeaderInterface lumarenHeaderInterfaces[] = {
    {"ICaptureAreaProperties", &IID_ICaptureAreaProperties, OWN_METHODS(ICaptureAreaProperties),
     kCaptureAreaPropertiesMethods, COUNT(kCaptureAreaPropertiesMethods)},
    {"IVideoProperties", &IID_IVideoProperties, OWN_METHODS(IVideoProperties), kVideoPropertiesMethods,
     COUNT(kVideoPropertiesMethods)},
    {"IVersionProperties", &IID_IVersionProperties, OWN_METHODS(IVersionProperties),
     kVersionPropertiesMethods, COUNT(kVersionPropertiesMethods)},
    {"IStorageProperties", &IID_IStorageProperties, OWN_METHODS(IStorageProperties),
     kStoragePropertiesMethods, COUNT(kStoragePropertiesMethods)},
};

/* Exported because the header declares the array without a size, so code that includes it cannot
   use sizeof to count the rows. */
const unsigned lumarenHeaderInterfaceCount = COUNT(lumarenHeaderInterfaces);
