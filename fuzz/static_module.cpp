// The exports of the module linked into the fuzzer itself, where the test host expects a library.
#include "tests/host/module.h"

const ModuleApi &Module() {
    static const ModuleApi api = {&stdVers,       &stdOpen,    &stdClose,          &stdSetResources,
                                  &stdGetMessage, &stdCommand, &DllRegisterServer, &DllUnregisterServer};
    return api;
}

void *ExportByOrdinal(int) { return nullptr; }

const char *ModulePath() { return "(linked in)"; }
