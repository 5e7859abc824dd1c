// Loads the reference build (libquilla60_reference.so) through the host kit, apart from the
// normal one: the loader keeps each library's symbols its own (RTLD_LOCAL).
#include "tests/reference/reference_module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

const ModuleApi &ReferenceModule() {
    static const ModuleApi api = [] {
        static host_kit::Library library;
        if (!library.Load(TPP_REFERENCE_LIBRARY_NAME)) {
            std::fprintf(stderr, "reference module: cannot load %s: %s\n", TPP_REFERENCE_LIBRARY_NAME,
                         library.Error().c_str());
            std::abort();
        }
        ModuleApi exports;
        std::string missing;
        if (!host_kit::ResolveExports(library, host_kit::ExportSet::All, exports, missing)) {
            std::fprintf(stderr, "reference module: %s lacks the export %s\n", TPP_REFERENCE_LIBRARY_NAME,
                         missing.c_str());
            std::abort();
        }
        return exports;
    }();
    return api;
}
