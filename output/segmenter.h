// The message segmenter: cuts the next message from the pending chunk text.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"
#include "interface/settings.h"

// text: the pending text from the read position, textLength bytes (NUL after them).
// markers: the undelivered markers, head first (the chunk's MK_CHUNK marker).
// On 0, length is the message length and message holds its detached markers; -1 when a
// marker could not be allocated.
int CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
               const ResourceTable &resources, uint32_t &length, MarkerList &message);
