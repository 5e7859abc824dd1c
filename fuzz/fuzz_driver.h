// Runs one fuzz case through the module's exports; any broken invariant aborts the process.
#pragma once

#include "fuzz/fuzz_input.h"

// Opens an instance with the case's host, reads the case's text by its script, reads a check
// text, closes, and checks statuses, records, events, memory and termination throughout.
void RunFuzzCase(const FuzzCase &fuzzCase);
