// The self-registration exports: write or remove the module's registry entries.
#include "platform/export.h"
#include "quilla60.h"
#include "registration/self_registration.h"

TPP_EXPORT int32_t TPP_CALL DllRegisterServer(void) { return RegisterEntries(kRegistryEntries, kRegistryEntryCount); }

// Always S_OK: missing entries are simply skipped.
TPP_EXPORT int32_t TPP_CALL DllUnregisterServer(void) {
    UnregisterEntries(kRegistryEntries, kRegistryEntryCount);
    return kRegistrationOk;
}
