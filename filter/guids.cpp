// The one definition of the module's class and interface ids.
#include <initguid.h>

#include "LumarenScreenCapture.h"
