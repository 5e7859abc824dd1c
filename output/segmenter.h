// The message segmenter: cuts the next message from the pending chunk text.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/read_settings.h"
#include "core/resources.h"
#include "output/marker_summary.h"
#include "output/output_result.h"

// What the segmenter decided: the message's length, its markers and what the encoding passes
// look for among them, gathered in the segmenter's own walk over them.
struct MessageCut {
    OutputResult result;    // kOutputFailed when a marker could not be allocated: nothing cut
    uint32_t length;        // bytes of the text the message takes
    MarkerList markers;     // the message's markers, detached from the chunk's
    MarkerSummary summary;  // of those markers
};

// text: the pending text from the read position, textLength bytes (NUL after them).
// markers: the undelivered markers, head first (the chunk's MK_CHUNK marker); the message's
// markers leave them. settings take the modes carried to the rest.
MessageCut CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                      const ResourceTable &resources);
