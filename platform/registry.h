// The registry services self-registration needs: Win32's registry in the DLL; on Linux every call fails.
#pragma once

#include <cstdint>

namespace platform {

// The two root keys the module writes under.
enum class RegistryRoot { LocalMachine, ClassesRoot };

// ReadWrite is KEY_READ | KEY_WRITE, All is KEY_ALL_ACCESS.
enum class RegistryAccess { ReadWrite, All };

// An open key; null is never a valid key.
using RegistryKey = void *;

// Every operation answers true on success. Paths are relative to the root, separated by '\'.

// Creates the key and any missing parents, or opens it if it exists (no options, default security).
bool CreateRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key);
bool OpenRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key);
// Writes a REG_SZ value; size counts the bytes of data written, the terminating NUL included.
bool SetRegistryString(RegistryKey key, const char *name, const char *data, uint32_t size);
bool QueryRegistryCounts(RegistryKey key, uint32_t *subkeys, uint32_t *values);
bool DeleteRegistryValue(RegistryKey key, const char *name);
// Deletes a key that has no subkeys.
bool DeleteRegistryKey(RegistryRoot root, const char *path);
bool CloseRegistryKey(RegistryKey key);

// Copies the Windows directory into buffer and answers its length without the NUL; 0 on failure,
// and the size it needs (NUL included) when buffer is too small.
uint32_t WindowsDirectory(char *buffer, uint32_t size);

}  // namespace platform
