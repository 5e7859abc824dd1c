// Marker records and list operations, all memory through the given callback table.
#include "core/marker.h"

// Gives marker records back, to the instance's pool when there is one and otherwise to the host
// one at a time. The list functions end in FreeMarkerChain, which frees everything reachable
// through next, unless a nameless list can go straight to the pool. Mode names are released first,
// since the pool only relinks records.
void FreeMarkerChain(Marker *first, const ResourceTable &resources) {
    if (kFastPaths && resources.markerPool && first) {
        // Back to the pool as one chain, once the mode names are released.
        Marker *last = first;
        for (;; last = last->next) {
            if (last->kind == MK_MODE && last->modeName) Release(resources, last->modeName);
            if (!last->next) break;
        }
        resources.markerPool->Give(first, last);
        return;
    }
    while (first) {
        Marker *next = first->next;
        if (first->kind == MK_MODE && first->modeName) Release(resources, first->modeName);
        Release(resources, first);
        first = next;
    }
}

void FreeMarkerList(MarkerList &list, const ResourceTable &resources) {
    FreeMarkerChain(list.head, resources);
    ClearMarkerList(list);
}

void FreeNamelessMarkerList(MarkerList &list, const ResourceTable &resources) {
    if (kFastPaths && resources.markerPool && list.head) {
        // No walk is needed, but tail must be the true last record, because Give overwrites its
        // next.
        resources.markerPool->Give(list.head, list.tail);
        ClearMarkerList(list);
        return;
    }
    FreeMarkerList(list, resources);
}

void RemoveMarkerAfter(MarkerList &list, Marker *previous, const ResourceTable &resources) {
    Marker *victim = previous ? previous->next : list.head;
    if (!victim) return;
    if (previous)
        previous->next = victim->next;
    else
        list.head = victim->next;
    if (list.tail == victim) list.tail = previous;
    // Cut the victim loose, or FreeMarkerChain would free the rest of the list too.
    victim->next = nullptr;
    FreeMarkerChain(victim, resources);
}
