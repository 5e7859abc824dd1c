// Output events: the EventList of one message and the conversion of markers into events.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"
#include "output/marker_summary.h"
#include "output/output_result.h"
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
// kOutputMasked when the mask excludes the kind; kOutputFailed when no record could be had.
OutputResult AppendEvent(EventList &list, int32_t kind, int32_t srcStart, int32_t srcLen, uint32_t value);
OutputResult AppendProsodyEvent(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t word);
OutputResult PrependHeader(EventList &list, int32_t srcStart, int32_t srcLen, uint32_t header);
// Walks the chain from first; kOutputFailed when cut short or no header was made.
OutputResult ConvertMarkers(Marker *first, EventList &list);
// The same, given the chain's summary (the segmenter gathers it in a walk it makes anyway).
OutputResult ConvertMarkers(Marker *first, EventList &list, const MarkerSummary &summary);
