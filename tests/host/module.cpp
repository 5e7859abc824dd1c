// The library beside the test program, loaded once through the host kit.
#include "tests/host/module.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Loads the library at first use and keeps one handle and one export table for the rest of the
// run. Module resolves through TheLibrary, which loads from Path, so each function-local static is
// initialised on demand by the one that needs it. A failed load or an absent export prints its
// reason to stderr and aborts.
const std::string &Path() {
    static const std::string path = host_kit::ModuleBesideProgram();
    return path;
}

const host_kit::Library &TheLibrary() {
    static const host_kit::Library library = [] {
        host_kit::Library loaded;
        if (!loaded.Load(Path())) {
            std::fprintf(stderr, "module: cannot load %s: %s\n", Path().c_str(), loaded.Error().c_str());
            std::abort();
        }
        return loaded;
    }();
    return library;
}

}  // namespace

const ModuleApi &Module() {
    static const ModuleApi api = [] {
        ModuleApi exports;
        std::string missing;
        if (!host_kit::ResolveExports(TheLibrary(), host_kit::ExportSet::All, exports, missing)) {
            std::fprintf(stderr, "module: %s lacks the export %s\n", Path().c_str(), missing.c_str());
            std::abort();
        }
        return exports;
    }();
    return api;
}

void *ExportByOrdinal(int ordinal) { return TheLibrary().SymbolByOrdinal(ordinal); }

const char *ModulePath() { return Path().c_str(); }
