// What a host sees of the module, call by call, and the first difference between two records:
// the normal library and its reference build (fast paths off) must give the same.
#pragma once

#include <string>
#include <vector>

#include "tests/host/test_host.h"

// One export call: which (with its arguments in words), its status, and for stdGetMessage the
// message (text, buffer 1, every field of every event).
struct RecordedCall {
    std::string call;
    HostMessage result;
};
using HostRecord = std::vector<RecordedCall>;

// Empty when both records are the same; else the first difference: the call's index and name,
// and the byte offset or event index and field, with what each side gave.
std::string FirstDifference(const HostRecord &fast, const HostRecord &reference);
