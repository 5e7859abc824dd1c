// The module's reference build (fast paths off), resolved beside the normal one, for the tests
// that compare the two.
#pragma once

#include "tests/host/module.h"

// Aborts the program when the reference build cannot be had.
const ModuleApi &ReferenceModule();
