// The exports of the module linked into the fuzzer itself, where the test host expects a library:
// the normal build, and the reference build (fast paths off) under renamed exports.
#include "tests/host/module.h"
#include "tests/reference/reference_module.h"

extern "C" {
decltype(stdVers) reference_stdVers;
decltype(stdOpen) reference_stdOpen;
decltype(stdClose) reference_stdClose;
decltype(stdSetResources) reference_stdSetResources;
decltype(stdGetMessage) reference_stdGetMessage;
decltype(stdCommand) reference_stdCommand;
decltype(DllRegisterServer) reference_DllRegisterServer;
decltype(DllUnregisterServer) reference_DllUnregisterServer;
}

const ModuleApi &Module() {
    static const ModuleApi api = {&stdVers,       &stdOpen,    &stdClose,          &stdSetResources,
                                  &stdGetMessage, &stdCommand, &DllRegisterServer, &DllUnregisterServer};
    return api;
}

const ModuleApi &ReferenceModule() {
    static const ModuleApi api = {&reference_stdVers,       &reference_stdOpen,
                                  &reference_stdClose,      &reference_stdSetResources,
                                  &reference_stdGetMessage, &reference_stdCommand,
                                  &reference_DllRegisterServer, &reference_DllUnregisterServer};
    return api;
}

void *ExportByOrdinal(int) { return nullptr; }

const char *ModulePath() { return "(linked in)"; }
