// The cut of the commonest message of the word and spell read modes, without the segmenter's walks.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/read_settings.h"
#include "core/resources.h"
#include "output/segmenter.h"

// Cuts the next message as CutMessage would, when it is short leading white space and one word
// (word read mode) or one byte (spell read mode) with word markers only up to its end, and either
// text left after it or no marker past it: then the budget, the buffer's room, modes, boundaries
// and stretches cannot change the cut. True with cut filled (kOutputFailed when the header could not be had, as
// CutMessage leaves it); false, with nothing changed, for any other message.
bool CutShortMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                     const ResourceTable &resources, MessageCut &cut);
