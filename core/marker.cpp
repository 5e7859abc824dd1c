// Marker records and list operations, all memory through the given callback table.
#include "core/marker.h"

void ClearMarkerList(MarkerList &list) {
    list.head = nullptr;
    list.tail = nullptr;
}

void FreeMarkerChain(Marker *first, const ResourceTable &resources) {
    while (first) {
        Marker *next = first->next;
        if (first->kind == MK_MODE && first->modeName) Release(resources, first->modeName);
        if (kFastPaths && resources.markerPool)
            resources.markerPool->Give(first);
        else
            Release(resources, first);
        first = next;
    }
}

void FreeMarkerList(MarkerList &list, const ResourceTable &resources) {
    FreeMarkerChain(list.head, resources);
    ClearMarkerList(list);
}

void RemoveMarkerAfter(MarkerList &list, Marker *previous, const ResourceTable &resources) {
    Marker *victim = previous ? previous->next : list.head;
    if (!victim) return;
    if (previous)
        previous->next = victim->next;
    else
        list.head = victim->next;
    if (list.tail == victim) list.tail = previous;
    victim->next = nullptr;
    FreeMarkerChain(victim, resources);
}
