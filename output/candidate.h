// The candidate length of the next message by read mode: the leading white space and the modes
// its markers set, walked again or taken from what the previous message's walk kept.
#pragma once

#include <cstdint>

#include "core/read_settings.h"
#include "output/pending.h"
#include "output/segmenter.h"

// The candidate length by read mode; also takes the read mode and spellOn of the front. memo:
// null, or the chunk's record of the last long walk over the white space.
uint32_t CandidateLength(ReadSettings &settings, const Pending &pending, WhiteWalkMemo *memo);
