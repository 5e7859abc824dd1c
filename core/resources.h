// The host's callback table and the only functions that call its memory callbacks.
#pragma once

#include <cstdint>

#include "quilla60.h"

class MarkerPool;

// Two parallel arrays of 15 entries: callbacks[i] is called with userData[i] first. markerPool:
// the instance's pool of marker records, shared by every copy of its table; null for a table
// of its own (a test's), whose markers are one allocation each.
struct ResourceTable {
    TppCallback callbacks[TPP_TABLE_SIZE];
    void *userData[TPP_TABLE_SIZE];
    MarkerPool *markerPool = nullptr;
};

enum AllocationFlags : int32_t { kMessageBuffer = TPP_ALLOC_MESSAGE_BUFFER, kWorkingMemory = TPP_ALLOC_WORKING };

// A missing allocator counts as a failed allocation; a missing free leaves the block unreleased.
void *Allocate(const ResourceTable &table, uint32_t size, int32_t flags = kWorkingMemory);
void *Reallocate(const ResourceTable &table, void *block, uint32_t size);
void Release(const ResourceTable &table, void *block);

// True when the five mandatory callbacks (allocate to eventCompanion) are present.
bool HasMandatoryCallbacks(const TppCallback *callbacks);

template <typename Fn>
Fn Callback(const ResourceTable &table, int index) {
    return reinterpret_cast<Fn>(table.callbacks[index]);
}
