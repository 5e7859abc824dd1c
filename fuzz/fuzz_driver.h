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

// The case as the two builds are compared on it: without allocation and reallocation failures,
// since the fast paths ask the host for memory in other ways (a marker pool takes records in
// blocks, a used chunk's block holds the next chunk, so it seldom grows), which moves where such a
// failure strikes. Event failures stay: both builds make the same calls for them.
FuzzCase ComparedCase(const FuzzCase &fuzzCase);

// Within reach, the compared case through the normal library and its reference build (fast paths
// off); the first difference between what the host saw, or empty. fastRecord, when given, is the
// normal library's record of the case itself, taken over where the compared case is the same.
std::string CompareBothWays(const FuzzCase &fuzzCase, HostRecord *fastRecord = nullptr);

// The case through the normal library with all its checks, then compared with the reference
// build: a difference aborts with the first one printed.
void RunFuzzCaseBothWays(const FuzzCase &fuzzCase);
