// Loads the module at run time, as an engine does, and resolves its exports by name or ordinal.
#pragma once

#include <string>

#include "quilla60.h"

namespace host_kit {

// The module's exports; null where not resolved.
struct ModuleExports {
    decltype(&stdVers) vers = nullptr;
    decltype(&stdOpen) open = nullptr;
    decltype(&stdClose) close = nullptr;
    decltype(&stdSetResources) setResources = nullptr;
    decltype(&stdGetMessage) getMessage = nullptr;
    decltype(&stdCommand) command = nullptr;
    decltype(&DllRegisterServer) registerServer = nullptr;
    decltype(&DllUnregisterServer) unregisterServer = nullptr;
};

// libquilla60.so, or QUILLA60.DLL on Windows.
extern const char kModuleFileName[];

// The folder of the running program; "." when the system does not say.
std::string ProgramDirectory();
// The module in the folder of the running program.
std::string ModuleBesideProgram();

// A library loaded for the rest of the process.
class Library {
public:
    // Loads the file at path; a path without a folder names a file in the current folder, never
    // one of the system's. False, with the system's reason in Error(), when it cannot be loaded.
    bool Load(const std::string &path);
    const std::string &Error() const { return error_; }
    void *Symbol(const char *name) const;
    // Null on platforms without ordinals.
    void *SymbolByOrdinal(int ordinal) const;

private:
    void *handle_ = nullptr;
    std::string error_;
};

// The six std exports only, or with the two registration exports.
enum class ExportSet { Std, All };

// Resolves the exports of the set by name. False, with the name of the first one the library
// lacks in missing, when any is absent.
bool ResolveExports(const Library &library, ExportSet set, ModuleExports &exports, std::string &missing);

}  // namespace host_kit
