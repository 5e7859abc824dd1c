// Registry services on Windows: thin wrappers over the advapi32 registry and GetWindowsDirectoryA.
#include "platform/registry.h"

#include <windows.h>

namespace platform {

namespace {

HKEY RootKey(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT; }

// Both results are complete masks handed straight to the API, so a key opened as ReadWrite lacks
// the delete right that All carries.
REGSAM Sam(RegistryAccess access) { return access == RegistryAccess::All ? KEY_ALL_ACCESS : KEY_READ | KEY_WRITE; }

HKEY Handle(RegistryKey key) { return static_cast<HKEY>(key); }

}  // namespace

// The handle is written through key on success alone, so a caller's variable keeps its old value
// on failure. After success the caller owns the handle and has to give it to CloseRegistryKey.
bool CreateRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key) {
    HKEY created = nullptr;
    // The last argument, the disposition, is null: callers cannot tell a key that was just created
    // from one that was already there.
    LONG status = RegCreateKeyExA(RootKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE, Sam(access), nullptr,
                                  &created, nullptr);
    if (status != ERROR_SUCCESS) return false;
    *key = created;
    return true;
}

bool OpenRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key) {
    HKEY opened = nullptr;
    // Unlike CreateRegistryKey, a missing path is a failure here and nothing is created.
    if (RegOpenKeyExA(RootKey(root), path, 0, Sam(access), &opened) != ERROR_SUCCESS) return false;
    *key = opened;
    return true;
}

bool SetRegistryString(RegistryKey key, const char *name, const char *data, uint32_t size) {
    // The size goes through unchanged, so writing "abc" needs 4, not 3.
    return RegSetValueExA(Handle(key), name, 0, REG_SZ, reinterpret_cast<const BYTE *>(data), size) == ERROR_SUCCESS;
}

bool QueryRegistryCounts(RegistryKey key, uint32_t *subkeys, uint32_t *values) {
    DWORD subkeyCount = 0, valueCount = 0;
    LONG status = RegQueryInfoKeyA(Handle(key), nullptr, nullptr, nullptr, &subkeyCount, nullptr, nullptr, &valueCount,
                                   nullptr, nullptr, nullptr, nullptr);
    // Neither output is touched on failure, so callers must test the answer before reading the
    // counts.
    if (status != ERROR_SUCCESS) return false;
    *subkeys = subkeyCount;
    *values = valueCount;
    return true;
}

bool DeleteRegistryValue(RegistryKey key, const char *name) {
    return RegDeleteValueA(Handle(key), name) == ERROR_SUCCESS;
}

bool DeleteRegistryKey(RegistryRoot root, const char *path) {
    // A key that does not exist also answers false, so deleting the same path twice succeeds once.
    return RegDeleteKeyA(RootKey(root), path) == ERROR_SUCCESS;
}

bool CloseRegistryKey(RegistryKey key) { return RegCloseKey(Handle(key)) == ERROR_SUCCESS; }

// For C:\Windows this answers 10 when the text was copied and 11 when buffer was too small, so an
// answer of size or more means that nothing usable was copied.
uint32_t WindowsDirectory(char *buffer, uint32_t size) { return GetWindowsDirectoryA(buffer, size); }

}  // namespace platform
