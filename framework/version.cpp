// The library's version as the build configured it.
#include "pxfx/version.h"

extern "C" PXFX_API const char* PXFX_CALL PxVersion(void) { return PXFX_VERSION_STRING; }
extern "C" PXFX_API int32_t PXFX_CALL PxVersionNumber(void) { return PXFX_VERSION_NUMBER; }
