// The registry services for the registration tests: a process-wide in-memory registry with a call
// log and failures on demand.
#include "registration/tests/memory_registry.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace platform {

namespace memory_registry {
namespace {

// Implements the platform registry functions on one static Registry, so handles, contents, planned
// failures and the call log are shared by the whole process until Reset. Keys and values are
// looked up by upper-cased name, which makes them case-blind, while the given spelling is kept
// beside them for snapshots and logs. Each service function counts its call through FailsNow, acts
// only if no failure is due and its arguments hold, then logs the outcome. The Add functions
// change the contents directly and so disturb neither counts nor log.
struct Value {
    std::string name;  // as first written
    std::string data;
};

struct Key {
    std::string path;                     // root and path as first created
    std::map<std::string, Value> values;  // by upper-case name
};

struct Registry {
    std::map<std::string, Key> keys;             // by upper-case root and path
    std::map<std::uintptr_t, std::string> open;  // handle -> upper-case root and path
    // Starts at 1 so that the first handle does not become a null pointer.
    std::uintptr_t nextHandle = 1;
    std::string windowsDirectory = "C:\\WINDOWS";
    std::map<Call, int> callCounts;  // calls of each kind since Reset
    std::map<Call, std::set<int>> failures;
    std::vector<CallRecord> calls;
};

Registry &TheRegistry() {
    static Registry registry;
    return registry;
}

std::string Upper(std::string text) {
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Root and path as one string, or empty when the path is empty or has an empty component.
std::string FullPath(RegistryRoot root, const char *path) {
    if (!path || !*path) return {};
    std::string text(path);
    if (text.front() == '\\' || text.back() == '\\' || text.find("\\\\") != std::string::npos) return {};
    return (root == RegistryRoot::LocalMachine ? "HKLM\\" : "HKCR\\") + text;
}

// Counts the call and answers true when it is one that a test asked to fail.
bool FailsNow(Call call) {
    Registry &registry = TheRegistry();
    // Counted before the lookup, so a call that fails for any reason still uses up its occurrence
    // number.
    int occurrence = ++registry.callCounts[call];
    return registry.failures[call].count(occurrence) != 0;
}

void Log(Call call, std::string key, const char *name, RegistryAccess access, bool succeeded) {
    TheRegistry().calls.push_back({call, std::move(key), name ? name : "", access, succeeded});
}

// The key behind an open handle, or null when the handle is unknown or its key was deleted.
Key *KeyOf(RegistryKey handle) {
    Registry &registry = TheRegistry();
    auto open = registry.open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (open == registry.open.end()) return nullptr;
    // A handle stores the key's name, not a pointer, so a key deleted while open is simply not
    // found here.
    auto key = registry.keys.find(open->second);
    return key == registry.keys.end() ? nullptr : &key->second;
}

std::string LoggedName(RegistryKey handle) {
    Key *key = KeyOf(handle);
    return key ? key->path : std::string();
}

// Creates the key and its missing parents below the root.
void CreatePath(const std::string &full) {
    std::size_t end = full.find('\\');  // the end of the root's name
    // For "HKLM\A\B" the first pass cuts at the second separator and adds "HKLM\A"; the next finds
    // no separator, so substr takes the whole string and the loop ends. emplace leaves an existing
    // key alone, keeping its values and first spelling.
    do {
        end = full.find('\\', end + 1);
        std::string prefix = full.substr(0, end);
        TheRegistry().keys.emplace(Upper(prefix), Key{prefix, {}});
    } while (end != std::string::npos);
}

RegistryKey OpenHandle(const std::string &upper) {
    Registry &registry = TheRegistry();
    std::uintptr_t handle = registry.nextHandle++;
    registry.open[handle] = upper;
    return reinterpret_cast<RegistryKey>(handle);
}

// The number of keys directly below the key.
uint32_t SubkeyCount(const std::string &upper) {
    // The trailing separator keeps siblings out: for "HKLM\A" it excludes "HKLM\AB". The map is
    // sorted, so all descendants lie in one run from lower_bound, and those with a further
    // separator are deeper than one level. With "HKLM\A\B", "HKLM\A\B\C" and "HKLM\A\D" the count
    // is 2.
    std::string prefix = upper + "\\";
    uint32_t count = 0;
    for (auto key = TheRegistry().keys.lower_bound(prefix);
         key != TheRegistry().keys.end() && key->first.compare(0, prefix.size(), prefix) == 0; ++key)
        if (key->first.find('\\', prefix.size()) == std::string::npos) ++count;
    return count;
}

}  // namespace

void Reset() { TheRegistry() = Registry(); }

void SetWindowsDirectory(const std::string &directory) { TheRegistry().windowsDirectory = directory; }

void FailCall(Call call, int occurrence) {
    Registry &registry = TheRegistry();
    // Turns the relative occurrence into an absolute call number. After two OpenKey calls, an
    // occurrence of 1 stores 3, which the next OpenKey call reaches.
    registry.failures[call].insert(registry.callCounts[call] + occurrence);
}

void AddKey(RegistryRoot root, const std::string &path) {
    std::string full = FullPath(root, path.c_str());
    if (!full.empty()) CreatePath(full);
}

void AddValue(RegistryRoot root, const std::string &path, const std::string &name, const std::string &data) {
    std::string full = FullPath(root, path.c_str());
    if (full.empty()) return;
    CreatePath(full);
    TheRegistry().keys[Upper(full)].values[Upper(name)] = Value{name, data};
}

Snapshot Contents() {
    Snapshot snapshot;
    for (const auto &[upper, key] : TheRegistry().keys) {
        // Indexing creates the entry even for a key without values, so empty keys show up in the
        // snapshot too.
        auto &values = snapshot[key.path];
        for (const auto &[upperName, value] : key.values) values[value.name] = value.data;
    }
    return snapshot;
}

const std::vector<CallRecord> &Calls() { return TheRegistry().calls; }

// Counts handles, not distinct keys: a key opened twice counts twice, and a handle whose key was
// deleted counts until it is closed.
int OpenKeyCount() { return static_cast<int>(TheRegistry().open.size()); }

}  // namespace memory_registry

using namespace memory_registry;

bool CreateRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key) {
    std::string full = FullPath(root, path);
    // FailsNow stands first because && stops at the first false operand; after the path check,
    // calls with a bad path would go uncounted.
    bool succeeded = !FailsNow(Call::CreateKey) && !full.empty();
    if (succeeded) {
        CreatePath(full);
        *key = OpenHandle(Upper(full));
    }
    Log(Call::CreateKey, full, nullptr, access, succeeded);
    return succeeded;
}

bool OpenRegistryKey(RegistryRoot root, const char *path, RegistryAccess access, RegistryKey *key) {
    std::string full = FullPath(root, path);
    bool succeeded = !FailsNow(Call::OpenKey) && !full.empty() && TheRegistry().keys.count(Upper(full));
    if (succeeded) *key = OpenHandle(Upper(full));
    Log(Call::OpenKey, full, nullptr, access, succeeded);
    return succeeded;
}

bool SetRegistryString(RegistryKey handle, const char *name, const char *data, uint32_t size) {
    Key *key = KeyOf(handle);
    bool succeeded = !FailsNow(Call::SetString) && key && name && data;
    // Built from the byte count, so the terminating NUL that the caller includes in size is stored
    // as well.
    if (succeeded) key->values[Upper(name)] = Value{name, std::string(data, size)};
    Log(Call::SetString, LoggedName(handle), name, RegistryAccess::ReadWrite, succeeded);
    return succeeded;
}

bool QueryRegistryCounts(RegistryKey handle, uint32_t *subkeys, uint32_t *values) {
    Key *key = KeyOf(handle);
    bool succeeded = !FailsNow(Call::QueryCounts) && key;
    if (succeeded) {
        *subkeys = SubkeyCount(Upper(key->path));
        *values = static_cast<uint32_t>(key->values.size());
    }
    Log(Call::QueryCounts, LoggedName(handle), nullptr, RegistryAccess::All, succeeded);
    return succeeded;
}

bool DeleteRegistryValue(RegistryKey handle, const char *name) {
    Key *key = KeyOf(handle);
    // The erase comes last, so a planned failure leaves the value in place. Erasing a missing
    // value yields 0 and reports failure.
    bool succeeded = !FailsNow(Call::DeleteValue) && key && name && key->values.erase(Upper(name)) != 0;
    Log(Call::DeleteValue, LoggedName(handle), name, RegistryAccess::All, succeeded);
    return succeeded;
}

bool DeleteRegistryKey(RegistryRoot root, const char *path) {
    std::string full = FullPath(root, path);
    std::string upper = Upper(full);
    // Subkeys block the deletion but values do not; they vanish with the key. Open handles to it
    // stay in the open table.
    bool succeeded = !FailsNow(Call::DeleteKey) && !full.empty() && TheRegistry().keys.count(upper) &&
                     SubkeyCount(upper) == 0;
    if (succeeded) TheRegistry().keys.erase(upper);
    Log(Call::DeleteKey, full, nullptr, RegistryAccess::All, succeeded);
    return succeeded;
}

bool CloseRegistryKey(RegistryKey handle) {
    Registry &registry = TheRegistry();
    // Taken before the handle is erased, since afterwards LoggedName could no longer find the key
    // and the log entry would have no name.
    std::string name = LoggedName(handle);
    auto open = registry.open.find(reinterpret_cast<std::uintptr_t>(handle));
    // Only the handle table is consulted, so a handle to a deleted key can still be closed. A
    // planned failure leaves the handle open.
    bool succeeded = !FailsNow(Call::CloseKey) && open != registry.open.end();
    if (succeeded) registry.open.erase(open);
    Log(Call::CloseKey, name, nullptr, RegistryAccess::All, succeeded);
    return succeeded;
}

uint32_t WindowsDirectory(char *buffer, uint32_t size) {
    const std::string &directory = TheRegistry().windowsDirectory;
    uint32_t length = static_cast<uint32_t>(directory.size());
    bool failed = FailsNow(Call::WindowsDirectory);
    Log(Call::WindowsDirectory, {}, nullptr, RegistryAccess::All, !failed);
    if (failed) return 0;
    // Follows GetWindowsDirectoryA: too small a buffer yields the size needed with the NUL,
    // otherwise the length without it. "C:\WINDOWS" has 10 characters, so size 10 returns 11 and
    // copies nothing, while size 11 copies and returns 10. Either way the call is logged as
    // succeeded.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, directory.c_str(), length + 1);
    return length;
}

}  // namespace platform
