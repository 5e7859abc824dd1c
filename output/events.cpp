// Placeholder until output events land: a header event only.
#include "output/events.h"

EventList MakeEventList(const ResourceTable &table, uint32_t mask) {
    EventList list{};
    list.mask = mask;
    list.newEvent = Callback<TppNewEventFn>(table, TPP_NEW_EVENT);
    list.newEventData = table.userData[TPP_NEW_EVENT];
    list.eventCompanion = table.callbacks[TPP_EVENT_COMPANION];
    list.eventCompanionData = table.userData[TPP_EVENT_COMPANION];
    return list;
}
int AppendEvent(EventList &, int32_t, int32_t, int32_t, uint32_t) { return -1; }
int AppendProsodyEvent(EventList &, int32_t, int32_t, uint32_t) { return -1; }
int PrependHeader(EventList &, int32_t, int32_t, uint32_t) { return -1; }
int ConvertMarkers(Marker *, EventList &) { return -1; }
