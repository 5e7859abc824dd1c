// Loads the real module as a host engine does and resolves its exports.
#pragma once

#include "tools/host-kit/module_loader.h"

using ModuleApi = host_kit::ModuleExports;

// The eight exports resolved by name from the library beside the test program; aborts the test
// program when the library cannot be loaded or lacks one.
const ModuleApi &Module();
// An export resolved by ordinal (null where the platform has no ordinals).
void *ExportByOrdinal(int ordinal);
// The path the library was loaded from.
const char *ModulePath();
