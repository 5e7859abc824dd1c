// An in-memory registry, case-blind like Windows', that the registration tests link in place of the
// platform's: fill it, inspect it, make a chosen call fail.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::memory_registry {

enum class Call { CreateKey, OpenKey, SetString, QueryCounts, DeleteValue, DeleteKey, CloseKey, WindowsDirectory };

// One call as the registry received it. key is the root ("HKLM" or "HKCR") and path as the
// caller gave it or, for calls on an open key, as the key was opened; name is the value's name.
struct CallRecord {
    Call call;
    std::string key;
    std::string name;
    RegistryAccess access;  // meaningful for CreateKey and OpenKey only
    bool succeeded;
};

// Every key by root and path (the spelling it was created with), each with its values' names and
// data bytes exactly as written, the terminating NUL included.
using Snapshot = std::map<std::string, std::map<std::string, std::string>>;

// Empties the registry, forgets calls and planned failures, closes every key, and sets the
// Windows directory to "C:\WINDOWS".
void Reset();
void SetWindowsDirectory(const std::string &directory);
// The occurrence-th call of that kind from now on (counted from 1) fails without any effect.
void FailCall(Call call, int occurrence);

// Foreign entries, added without being logged or counted; missing parents are created.
void AddKey(RegistryRoot root, const std::string &path);
void AddValue(RegistryRoot root, const std::string &path, const std::string &name, const std::string &data);

Snapshot Contents();
const std::vector<CallRecord> &Calls();
int OpenKeyCount();

}  // namespace platform::memory_registry
