// The segmenter's look-ahead over the markers of a candidate message, and the end of the
// candidate at its first boundary marker where no look-ahead is made.
#include "output/lookahead.h"

uint32_t EndAtBoundary(const Pending &pending, uint32_t candidate) {
    Marker *m = pending.First();
    while (m && pending.Position(m) == 0) m = m->next;
    for (; m && pending.Position(m) <= candidate; m = m->next)
        if (IsBoundaryKind(m->kind)) return pending.Position(m);
    return candidate;
}

Lookahead LookAhead(const Pending &pending, uint32_t candidate, Marker *tail, bool onlyWordMarkers) {
    Lookahead ahead{true, candidate, nullptr, 0, false, nullptr, 0, {}};
    if (pending.head) ahead.inBand += IsInBandKind(pending.head->kind);
    // Word markers in position order, all up to the candidate: the walk below would pass each
    // without a finding and end at the tail.
    if (onlyWordMarkers && tail && tail != pending.head && pending.Position(tail) <= candidate) {
        ahead.wholeList = true;
        ahead.last = tail;
        ahead.lastPosition = pending.Position(tail);
        return ahead;
    }
    bool boundary = false, pastFront = false;
    uint32_t previous = 0;
    Marker *m = pending.First();
    for (; m; m = m->next) {
        uint32_t position = pending.Position(m);
        if (position < previous) {
            ahead.valid = false;
            return ahead;
        }
        previous = position;
        if (position > ahead.end) break;
        if (position != 0) pastFront = true;
        ahead.last = m;
        // A word marker, the commonest, is no boundary, no spell mode and no sequence.
        if (m->kind == MK_WORD) continue;
        if (!boundary && pastFront && IsBoundaryKind(m->kind)) {
            ahead.end = position;
            boundary = true;
        }
        if (!ahead.spellMode && m->kind == MK_SPELLMODE) ahead.spellMode = m;
        ahead.inBand += IsInBandKind(m->kind);
        ahead.walked.Take(*m);
    }
    ahead.wholeList = !m;
    ahead.lastPosition = previous;
    return ahead;
}
