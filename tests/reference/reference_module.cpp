// Loads the reference build (libquilla60_reference.so) with dlopen, apart from the normal one.
#include "tests/reference/reference_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename Fn>
void Bind(void *handle, Fn &slot, const char *name) {
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!slot) {
        std::fprintf(stderr, "reference module: %s lacks the export %s\n", TPP_REFERENCE_LIBRARY_NAME, name);
        std::abort();
    }
}

ModuleApi Load() {
    // RTLD_LOCAL: its symbols stay its own, so the two builds never bind to each other.
    void *handle = dlopen(TPP_REFERENCE_LIBRARY_NAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "reference module: cannot load %s: %s\n", TPP_REFERENCE_LIBRARY_NAME, dlerror());
        std::abort();
    }
    ModuleApi api;
    Bind(handle, api.vers, "stdVers");
    Bind(handle, api.open, "stdOpen");
    Bind(handle, api.close, "stdClose");
    Bind(handle, api.setResources, "stdSetResources");
    Bind(handle, api.getMessage, "stdGetMessage");
    Bind(handle, api.command, "stdCommand");
    Bind(handle, api.registerServer, "DllRegisterServer");
    Bind(handle, api.unregisterServer, "DllUnregisterServer");
    return api;
}

}  // namespace

const ModuleApi &ReferenceModule() {
    static const ModuleApi api = Load();
    return api;
}
