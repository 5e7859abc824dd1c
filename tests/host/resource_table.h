// The test host's callbacks as the module's own ResourceTable, for tests that call internals.
#pragma once

#include "core/resources.h"
#include "tests/host/test_host.h"

inline ResourceTable TableOf(const TestHost &host) {
    ResourceTable table{};
    for (int i = 0; i < TPP_TABLE_SIZE; ++i) {
        table.callbacks[i] = host.callbacks[i];
        table.userData[i] = host.userData[i];
    }
    return table;
}
