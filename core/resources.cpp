// Calls into the host's memory callbacks, each checked for null in one place.
#include "core/resources.h"

// Looks up each memory callback by index and calls it with the user data at that index. A missing
// callback is handled here, so callers only check for a null result.
void *Allocate(const ResourceTable &table, uint32_t size, int32_t flags) {
    auto allocate = Callback<TppAllocateFn>(table, TPP_ALLOCATE);
    if (!allocate) return nullptr;
    return allocate(table.userData[TPP_ALLOCATE], size, flags);
}

void *Reallocate(const ResourceTable &table, void *block, uint32_t size) {
    auto reallocate = Callback<TppReallocateFn>(table, TPP_REALLOCATE);
    // The block is untouched here and still belongs to the caller.
    if (!reallocate) return nullptr;
    return reallocate(table.userData[TPP_REALLOCATE], block, size);
}

void Release(const ResourceTable &table, void *block) {
    auto release = Callback<TppFreeFn>(table, TPP_FREE);
    if (release) release(table.userData[TPP_FREE], block);
}

bool HasMandatoryCallbacks(const TppCallback *callbacks) {
    // Both ends are included; entries after eventCompanion may be null.
    for (int i = TPP_ALLOCATE; i <= TPP_EVENT_COMPANION; ++i)
        if (!callbacks[i]) return false;
    return true;
}
