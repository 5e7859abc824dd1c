// The registry entries through which the engine finds the module: their shape and the fixed table.
#pragma once

#include <cstddef>

#include "platform/registry.h"

// A string value: name and data, each at most 511 characters.
struct RegistryValue {
    const char *name;
    const char *data;
};

// A key, its path at most 511 characters, with the values written under it, in order.
struct RegistryEntry {
    platform::RegistryRoot root;
    const char *key;
    const RegistryValue *values;
    std::size_t valueCount;
};

// The module's two rows, processed in this order.
extern const RegistryEntry kRegistryEntries[];
extern const std::size_t kRegistryEntryCount;
