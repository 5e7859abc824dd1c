// Loads the module at run time, as an engine does, and resolves its six std exports by name.
#pragma once

#include <string>

#include "quilla60.h"

struct ModuleExports {
    decltype(&stdVers) vers = nullptr;
    decltype(&stdOpen) open = nullptr;
    decltype(&stdClose) close = nullptr;
    decltype(&stdSetResources) setResources = nullptr;
    decltype(&stdGetMessage) getMessage = nullptr;
    decltype(&stdCommand) command = nullptr;
};

// The library that sits beside this program: libquilla60.so, or QUILLA60.DLL on Windows; an
// installed tppcat on Linux, with none beside it, takes the one in the installed library folder.
std::string DefaultLibraryPath();

// Loads the library at path and resolves every export; throws ToolError (kExitLibrary) naming
// the library and the reason. The library stays loaded until the process ends.
ModuleExports LoadModule(const std::string &path);
