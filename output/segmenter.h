// The message segmenter: cuts the next message from the pending chunk text.
#pragma once

#include <cstdint>

#include "core/chunk_summary.h"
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

// What one message's look-ahead found of the markers past kOutsideCutBound (output/budget.h),
// kept for the later messages of the same chunk: from `from` to `to` the markers stand in
// position order and none is of a boundary kind. A later walk past the bound starts within that
// run while the head has moved on by less than the bound and `to` stands past the new bound, and
// passes over the run without reading it. head, headOut, text and length are as that walk saw
// them; only the look-ahead sets kept, and retrieval clears it for every new chunk.
struct PastBoundMemo {
    bool kept;
    const Marker *head;
    int32_t headOut;
    const char *text;
    uint32_t length;
    Marker *from;
    Marker *to;
};

// What one message's walk over the markers on the chunk's leading white space found, kept for
// the next message cut from the same chunk: that message's leading white space is the rest of
// this one's, so its walk takes what this one found instead of going over those markers again.
// Its kept flag is cleared for every new chunk; only the segmenter reads or changes it, and
// nothing is kept when kept is false.
struct WhiteWalkMemo {
    bool kept;
    const char *text;  // the text, its length and the head's outStart that the walk saw
    uint32_t length;
    int32_t headOut;
    uint32_t whiteEnd;  // how far the white space was followed, and whether it may go on
    bool whiteGoesOn;
    Marker *first;            // the first of the markers whose findings are kept, or null
    Marker *end;              // the first marker past the white space, or null
    const Marker *readMode;   // the last MK_READMODE or MK_RST from first on, or null
    const Marker *spellOn;    // the last MK_SPELL from first on, or null
    bool stretchFlips;        // an odd number of MK_SPELLMODE from first on
    PastBoundMemo pastBound;  // the look-ahead's, apart from the rest: its own kept flag
};

// text: the pending text from the read position, textLength bytes (NUL after them).
// markers: the undelivered markers, head first (the chunk's MK_CHUNK marker); the message's
// markers leave them. settings take the modes carried to the rest. memo: null, or the same
// record for every message of a chunk, its kept flag cleared before the first. chunk: what the
// scanner knew of the chunk, as it holds for the markers left; where every marker behind the
// head is a word marker in position order, a message taking all of them needs no walk over
// them, and outside the word and spell read modes its candidate is the whole text.
MessageCut CutMessage(ReadSettings &settings, const char *text, uint32_t textLength, MarkerList &markers,
                      const ResourceTable &resources, WhiteWalkMemo *memo = nullptr, const ChunkSummary &chunk = {});
