// The message segmenter: cuts the next message from the pending chunk text.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"
#include "core/read_settings.h"
#include "output/encoding.h"

// text: the pending text from the read position, textLength bytes (NUL after them).
// markers: the undelivered markers, head first (the chunk's MK_CHUNK marker).
// On 0, length is the message length and message holds its detached markers; -1 when a
// marker could not be allocated.
// summary, when given, receives what the encoding passes look for in the message markers,
// gathered in the segmenter's own walk over them; it is left alone when that walk did not see
// them all, and *summarized tells which.
int CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
               const ResourceTable &resources, uint32_t &length, MarkerList &message,
               MarkerSummary *summary = nullptr, bool *summarized = nullptr);
