// Loads the real module as a host engine does and resolves its exports.
#pragma once

#include "quilla60.h"

struct ModuleApi {
    decltype(&stdVers) vers = nullptr;
    decltype(&stdOpen) open = nullptr;
    decltype(&stdClose) close = nullptr;
    decltype(&stdSetResources) setResources = nullptr;
    decltype(&stdGetMessage) getMessage = nullptr;
    decltype(&stdCommand) command = nullptr;
    decltype(&DllRegisterServer) registerServer = nullptr;
    decltype(&DllUnregisterServer) unregisterServer = nullptr;
};

// The exports resolved by name from the library built beside the tests; aborts the test
// program when the library cannot be loaded.
const ModuleApi &Module();
// An export resolved by ordinal (null where the platform has no ordinals).
void *ExportByOrdinal(int ordinal);
// The path or name the library was loaded from.
const char *ModulePath();
