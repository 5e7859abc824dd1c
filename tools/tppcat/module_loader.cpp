// The module through the host kit's loader, with tppcat's errors.
#include "tools/tppcat/module_loader.h"

#include "tools/tppcat/tool_error.h"

std::string DefaultLibraryPath() { return host_kit::ModuleBesideProgram(); }

ModuleExports LoadModule(const std::string &path) {
    host_kit::Library library;
    if (!library.Load(path)) throw ToolError(kExitLibrary, path + ": cannot load the library: " + library.Error());
    ModuleExports exports;
    std::string missing;
    if (!host_kit::ResolveExports(library, host_kit::ExportSet::Std, exports, missing))
        throw ToolError(kExitLibrary, path + " lacks the export " + missing);
    return exports;
}
