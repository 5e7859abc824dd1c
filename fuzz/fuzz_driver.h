// Runs one fuzz case through the module's exports; any broken invariant aborts the process.
#pragma once

#include "fuzz/fuzz_input.h"
#include "tests/host/module.h"
#include "tests/reference/host_record.h"

// Opens an instance with the case's host, reads the case's text by its script, reads a check
// text, closes, and checks statuses, records, events, memory and termination throughout. With a
// record, every export call and what it gave is noted there.
void RunFuzzCase(const FuzzCase &fuzzCase, const ModuleApi &api, HostRecord *record = nullptr);

// False when the case would cost the reference build too much time (see fuzz_driver.cpp).
bool ReferenceWithinReach(const FuzzCase &fuzzCase);

// The case through the normal library and, within reach, through its reference build (fast paths
// off): both must see the same. A difference aborts with the first one printed.
void RunFuzzCaseBothWays(const FuzzCase &fuzzCase);
