// Registry services on Linux: there is no registry, so every call fails and changes nothing.
#include "platform/registry.h"

namespace platform {

bool CreateRegistryKey(RegistryRoot, const char *, RegistryAccess, RegistryKey *) { return false; }

bool OpenRegistryKey(RegistryRoot, const char *, RegistryAccess, RegistryKey *) { return false; }

bool SetRegistryString(RegistryKey, const char *, const char *, uint32_t) { return false; }

bool QueryRegistryCounts(RegistryKey, uint32_t *, uint32_t *) { return false; }

bool DeleteRegistryValue(RegistryKey, const char *) { return false; }

bool DeleteRegistryKey(RegistryRoot, const char *) { return false; }

bool CloseRegistryKey(RegistryKey) { return false; }

uint32_t WindowsDirectory(char *, uint32_t) { return 0; }

}  // namespace platform
