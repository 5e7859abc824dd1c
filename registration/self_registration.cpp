// Self-registration: writes the registry table, substituting the Windows directory, and removes it.
#include "registration/self_registration.h"

#include <cstring>

namespace {

using platform::RegistryAccess;
using platform::RegistryKey;
using platform::RegistryRoot;

// Value data and key paths are worked on in buffers of this size.
constexpr std::size_t kBufferSize = 1024;

constexpr char kWindowsDirectoryPrefix[] = "<WinDir>";
constexpr std::size_t kPrefixLength = sizeof kWindowsDirectoryPrefix - 1;

char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the datum starts with "<WinDir>" in any letter case.
bool HasWindowsDirectoryPrefix(const char *datum) {
    for (std::size_t i = 0; i < kPrefixLength; ++i)
        if (LowerCase(datum[i]) != LowerCase(kWindowsDirectoryPrefix[i])) return false;
    return true;
}

// Puts the datum into data, a leading "<WinDir>" replaced by the Windows directory. False when
// the directory cannot be had or the result would not fit the buffer.
bool ExpandDatum(const char *datum, char (&data)[kBufferSize]) {
    std::size_t length = 0;
    const char *rest = datum;
    if (HasWindowsDirectoryPrefix(datum)) {
        length = platform::WindowsDirectory(data, kBufferSize);
        if (length == 0) return false;
        rest = datum + kPrefixLength;
    }
    // Also catches a directory too long for the buffer, reported as the size it would need.
    std::size_t restLength = std::strlen(rest);
    if (length + restLength >= kBufferSize) return false;
    std::memcpy(data + length, rest, restLength + 1);
    return true;
}

// True when the key exists and holds neither subkeys nor values.
bool IsEmptyKey(RegistryRoot root, const char *path) {
    RegistryKey key = nullptr;
    if (!platform::OpenRegistryKey(root, path, RegistryAccess::All, &key)) return false;
    uint32_t subkeys = 0, values = 0;
    bool queried = platform::QueryRegistryCounts(key, &subkeys, &values);
    bool closed = platform::CloseRegistryKey(key);
    return queried && closed && subkeys == 0 && values == 0;
}

// Deletes the key, then its parent, and so on up the path, stopping at the first that is not
// empty or cannot be deleted.
void RemoveEmptyKeys(RegistryRoot root, const char *path) {
    char key[kBufferSize];
    std::size_t length = std::strlen(path);
    if (length >= kBufferSize) return;
    std::memcpy(key, path, length + 1);
    for (;;) {
        if (!IsEmptyKey(root, key) || !platform::DeleteRegistryKey(root, key)) return;
        char *lastSeparator = std::strrchr(key, '\\');
        if (!lastSeparator) return;
        *lastSeparator = '\0';
    }
}

}  // namespace

int32_t RegisterEntries(const RegistryEntry *entries, std::size_t count) {
    bool failed = false;  // never cleared once set
    char data[kBufferSize];
    for (std::size_t row = 0; row < count; ++row) {
        const RegistryEntry &entry = entries[row];
        RegistryKey key = nullptr;
        bool opened = platform::CreateRegistryKey(entry.root, entry.key, RegistryAccess::ReadWrite, &key);
        if (!opened) failed = true;
        for (std::size_t i = 0; i < entry.valueCount && !failed; ++i) {
            const RegistryValue &value = entry.values[i];
            if (!ExpandDatum(value.data, data)) {
                failed = true;
                break;
            }
            auto size = static_cast<uint32_t>(std::strlen(data) + 1);  // REG_SZ counts its NUL
            if (!platform::SetRegistryString(key, value.name, data, size)) failed = true;
        }
        if (opened && !platform::CloseRegistryKey(key)) failed = true;
    }
    return failed ? kRegistrationFailed : kRegistrationOk;
}

void UnregisterEntries(const RegistryEntry *entries, std::size_t count) {
    for (std::size_t row = 0; row < count; ++row) {
        const RegistryEntry &entry = entries[row];
        RegistryKey key = nullptr;
        if (platform::OpenRegistryKey(entry.root, entry.key, RegistryAccess::All, &key)) {
            for (std::size_t i = 0; i < entry.valueCount; ++i) platform::DeleteRegistryValue(key, entry.values[i].name);
            platform::CloseRegistryKey(key);
        }
        RemoveEmptyKeys(entry.root, entry.key);
    }
}
