// Marker records and list operations, all memory through the given callback table.
#include "core/marker.h"

Marker *NewMarker(const ResourceTable &resources) {
    auto *marker = static_cast<Marker *>(Allocate(resources, sizeof(Marker)));
    if (!marker) return nullptr;
    marker->kind = 0;
    marker->srcStart = 0;
    marker->srcLen = 0;
    marker->outStart = 0;
    marker->outLen = 0;
    marker->modeName = nullptr;
    marker->next = nullptr;
    return marker;
}

void LinkMarker(MarkerList &list, Marker *marker) {
    if (list.tail)
        list.tail->next = marker;
    else
        list.head = marker;
    list.tail = marker;
}

int AppendMarker(MarkerList &list, const ResourceTable &resources, int32_t kind, int32_t srcStart,
                 int32_t srcLen, int32_t outStart, int32_t outLen, uint32_t value) {
    Marker *marker = NewMarker(resources);
    if (!marker) return -1;
    marker->kind = kind;
    marker->srcStart = srcStart;
    marker->srcLen = srcLen;
    marker->outStart = outStart;
    marker->outLen = outLen;
    marker->value = value;
    LinkMarker(list, marker);
    return 0;
}

void ClearMarkerList(MarkerList &list) {
    list.head = nullptr;
    list.tail = nullptr;
}

void FreeMarkerChain(Marker *first, const ResourceTable &resources) {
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
