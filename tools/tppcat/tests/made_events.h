// Hand-made events for the page's unit tests.
#pragma once

#include <cstdint>

#include "tools/tppcat/session.h"

// Builds an event from its source and output positions; fields not passed in stay as
// DeliveredEvent itself initialises them.
inline DeliveredEvent Event(int32_t kind, int32_t srcStart, int32_t srcLen, int32_t outStart, uint32_t value = 0) {
    DeliveredEvent event;
    event.kind = kind;
    event.srcStart = srcStart;
    event.srcLen = srcLen;
    event.outStart = outStart;
    event.value = value;
    return event;
}
