// The module through the host kit's loader, with tppcat's errors.
#include "tools/tppcat/module_loader.h"

#include "tools/tppcat/tool_error.h"

#if defined(TPPCAT_INSTALLED_LIBRARY)
#include <unistd.h>
#endif

std::string DefaultLibraryPath() {
    std::string beside = host_kit::ModuleBesideProgram();
#if defined(TPPCAT_INSTALLED_LIBRARY)
    // Installed, the program finds the module in the library folder, relative to its own.
    if (access(beside.c_str(), F_OK) != 0) return host_kit::ProgramDirectory() + "/" + TPPCAT_INSTALLED_LIBRARY;
#endif
    return beside;
}

ModuleExports LoadModule(const std::string &path) {
    host_kit::Library library;
    if (!library.Load(path)) throw ToolError(kExitLibrary, path + ": cannot load the library: " + library.Error());
    ModuleExports exports;
    std::string missing;
    if (!host_kit::ResolveExports(library, host_kit::ExportSet::Std, exports, missing))
        throw ToolError(kExitLibrary, path + " lacks the export " + missing);
    return exports;
}
