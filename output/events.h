// Output events: the EventList of one message and the conversion of markers into events.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"
#include "quilla60.h"

struct EventList {
    OutputEvent *head;
    OutputEvent *tail;
    int32_t count;
    uint32_t mask;
    TppNewEventFn newEvent;
    void *newEventData;
    TppCallback eventCompanion;
    void *eventCompanionData;
};

// An empty list with the instance's event mask and the table's event callbacks.
EventList MakeEventList(const ResourceTable &table, uint32_t mask);
// 0; -2 when the mask excludes the kind; -1 when no record could be had.
int AppendEvent(EventList &list, int32_t kind, int32_t srcStart, int32_t srcLen, uint32_t value);
int AppendProsodyEvent(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t word);
int PrependHeader(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t header);
// Walks the chain from first; 0, or -1 when cut short or no header was made.
int ConvertMarkers(Marker *first, EventList &list);
