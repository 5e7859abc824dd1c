// Loads the module at run time, as an engine does, and resolves its six std exports by name.
#pragma once

#include <string>

#include "tools/host-kit/module_loader.h"

using host_kit::ModuleExports;

// The library that sits beside this program: libquilla60.so, or QUILLA60.DLL on Windows; an
// installed tppcat on Linux, with none beside it, takes the one in the installed library folder.
std::string DefaultLibraryPath();

// Loads the library at path and resolves every std export; throws ToolError (kExitLibrary)
// naming the library and the reason. The library stays loaded until the process ends.
ModuleExports LoadModule(const std::string &path);
