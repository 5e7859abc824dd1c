// Resolves the exports with dlopen on Linux and LoadLibrary in the Windows test programs.
#include "tests/host/module.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
HMODULE Handle() {
    static HMODULE handle = LoadLibraryA(TPP_LIBRARY_NAME);
    return handle;
}
void *Resolve(const char *name) { return reinterpret_cast<void *>(GetProcAddress(Handle(), name)); }
#else
void *Handle() {
    static void *handle = dlopen(TPP_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    return handle;
}
void *Resolve(const char *name) { return dlsym(Handle(), name); }
#endif

template <typename Fn>
void Bind(Fn &slot, const char *name) {
    slot = reinterpret_cast<Fn>(Resolve(name));
    if (!slot) {
        std::fprintf(stderr, "module: %s lacks the export %s\n", TPP_LIBRARY_NAME, name);
        std::abort();
    }
}

ModuleApi Load() {
    if (!Handle()) {
        std::fprintf(stderr, "module: cannot load %s\n", TPP_LIBRARY_NAME);
        std::abort();
    }
    ModuleApi api;
    Bind(api.vers, "stdVers");
    Bind(api.open, "stdOpen");
    Bind(api.close, "stdClose");
    Bind(api.setResources, "stdSetResources");
    Bind(api.getMessage, "stdGetMessage");
    Bind(api.command, "stdCommand");
    Bind(api.registerServer, "DllRegisterServer");
    Bind(api.unregisterServer, "DllUnregisterServer");
    return api;
}

}  // namespace

const ModuleApi &Module() {
    static ModuleApi api = Load();
    return api;
}

void *ExportByOrdinal(int ordinal) {
#if defined(_WIN32)
    return reinterpret_cast<void *>(GetProcAddress(Handle(), MAKEINTRESOURCEA(ordinal)));
#else
    (void)ordinal;
    return nullptr;
#endif
}

const char *ModulePath() { return TPP_LIBRARY_NAME; }
