// Writing and removing a table of registry entries: the work behind the two registration exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "registration/registry_table.h"

constexpr int32_t kRegistrationOk = 0;                                      // S_OK
constexpr int32_t kRegistrationFailed = static_cast<int32_t>(0x80040201u);  // SELFREG_E_CLASS

// Creates each row's key and writes its values. After the first failure the remaining keys are
// still created and closed but no further value is written; what was written stays.
int32_t RegisterEntries(const RegistryEntry *entries, std::size_t count);

// Deletes each row's values, then its key and the key's ancestors for as long as each is empty.
// Failures only stop the work for that row: foreign values and keys survive.
void UnregisterEntries(const RegistryEntry *entries, std::size_t count);
