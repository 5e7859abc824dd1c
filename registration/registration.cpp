// Self-registration exports; the registry work arrives with its own change.
#include "interface/exports.h"
#include "quilla60.h"

TPP_EXPORT int32_t TPP_CALL DllRegisterServer(void) { return 0; }
TPP_EXPORT int32_t TPP_CALL DllUnregisterServer(void) { return 0; }
