// The segmenter's look-ahead over the markers of a candidate message, and the end of the
// candidate at its first boundary marker where no look-ahead is made.
#include "output/lookahead.h"

#include <algorithm>

#include "core/fast_paths.h"
#include "output/budget.h"
#include "output/segmenter.h"

uint32_t EndAtBoundary(const Pending &pending, uint32_t candidate) {
    Marker *m = pending.First();
    while (m && pending.Position(m) == 0) m = m->next;
    for (; m && pending.Position(m) <= candidate; m = m->next)
        if (IsBoundaryKind(m->kind)) return pending.Position(m);
    return candidate;
}

namespace {

// The walk from m, the first marker at or past kOutsideCutBound with no MK_SPELLMODE marker
// before it: the budget then cuts before the bound, wherever the segment ends (budget.h), so the
// markers from m on matter only as the end at the first boundary (which stands past the bound
// too) and as positions that go back. What the full walk would find from m on (a spell mode, the
// in-band markers, the modes of a cut behind the last marker) goes unread: the cut lies before
// m, in-band markers past it are not before it, and the cut's walk is made again (not
// wholeList).
// memo: null, or the run of ordered markers without a boundary that an earlier message's walk
// kept. It holds here where the head is the same and has moved on through the same text by
// less than the bound since that walk: every cut since then took markers only from before the
// run's start, which stood past that walk's bound. m then lies at or behind the run's start
// (every marker before it stood before the earlier bound), and within the run when its last
// marker stands past this bound. memo keeps this walk's run for the next message.
bool RunHolds(const PastBoundMemo &run, const Pending &pending) {
    int64_t moved = int64_t{pending.head->outStart} - run.headOut;
    return run.kept && run.head == pending.head && moved >= 0 && moved < kOutsideCutBound &&
           uint64_t{pending.length} + moved == run.length && pending.text == run.text + moved;
}

void FinishPastBound(const Pending &pending, Marker *m, Lookahead &ahead, PastBoundMemo *memo) {
    const int64_t origin = pending.head->outStart;
    int64_t previous = int64_t{m->outStart};
    int64_t end = origin + ahead.end;  // the candidate: no boundary past the front is met yet
    Marker *from = m, *to = nullptr;
    if (memo && RunHolds(*memo, pending) && int64_t{memo->to->outStart} >= origin + kOutsideCutBound) {
        // From m up to the run's last marker: in order, no boundary. The walk would stop within
        // the run at the first marker past the end, or else go on behind it.
        to = memo->to;
        previous = to->outStart;
        m = previous > end ? nullptr : to->next;
    }
    if (memo) memo->kept = false;
    bool boundary = false;
    for (; m; m = m->next) {
        // The raw positions past the bound, where none is clamped to the head's.
        int64_t at = m->outStart;
        if (at < previous) {
            ahead.valid = false;
            return;
        }
        previous = at;
        if (at > end) break;
        if (!boundary && IsBoundaryKind(m->kind)) {
            end = at;
            boundary = true;
        }
        if (!boundary) to = m;
    }
    ahead.end = static_cast<uint32_t>(end - origin);
    ahead.wholeList = false;
    if (memo && to)
        *memo = PastBoundMemo{true, pending.head, pending.head->outStart, pending.text, pending.length, from, to};
}

// The kinds whose markers the walk ahead notes beyond their kind.
constexpr uint32_t kNotableKinds = kBoundaryKinds | kInBandKinds | kModeKinds | KindBit(MK_CHUNK);

// The walk over the markers from the first behind the head, up to the first past the end. What
// it gathers stays in locals until it ends: the summary as the kinds met, from which
// NoteMarker's other fields follow.
[[gnu::noinline]] void WalkAhead(const Pending &pending, Lookahead &ahead, PastBoundMemo *memo) {
    bool boundary = false;
    uint32_t previous = 0, end = ahead.end, inBand = ahead.inBand, kinds = 0, chunkMarkers = 0;
    Marker *last = nullptr, *spellMode = nullptr;
    WalkedModes &walked = ahead.walked;
    // Past the bound with no spell mode met, only the order and the end are left to find; the
    // walk below stops at the first marker past limit, the end or the last position before it.
    const bool bounded = kFastPaths && end >= kOutsideCutBound;
    uint32_t limit = bounded ? kOutsideCutBound - 1 : end;
    Marker *m = pending.First();
    for (; m; m = m->next) {
        uint32_t position = pending.Position(m);
        if (position < previous) {
            ahead.valid = false;
            return;
        }
        previous = position;
        if (position > limit) break;
        last = m;
        // A word marker, the commonest, is no boundary, no spell mode and no sequence.
        const int32_t kind = m->kind;
        if (kind == MK_WORD) continue;
        const uint32_t bit = KindBit(kind);
        // Nor is a prosody setting, a bookmark or a pause, which changes nothing below but the
        // kinds met (the limit stays as it is with the end and the spell mode).
        if ((bit & kNotableKinds) == 0) {
            kinds |= bit;
            continue;
        }
        kinds |= bit;
        if ((bit & (kBoundaryKinds | KindBit(MK_CHUNK))) != 0) {
            // Past the front: with positions in order, a marker there stands behind the head's
            // own position exactly when its position is not 0.
            if (!boundary && position != 0 && (bit & kBoundaryKinds) != 0) {
                end = position;
                boundary = true;
            }
            chunkMarkers += kind == MK_CHUNK;
        }
        inBand += (bit & kInBandKinds) != 0;
        if ((bit & kModeKinds) != 0) {
            // The modes as Take sets them; the summary's part follows from the kinds met.
            const auto value = static_cast<int32_t>(m->value);
            if (kind == MK_SPELLMODE) {
                walked.spellMode = value;
                if (!spellMode) spellMode = m;
            } else if (kind == MK_SPELL) {
                walked.spellOn = value;
            } else {
                walked.pronOn = value;
            }
        }
        limit = bounded && !spellMode ? std::min(end, kOutsideCutBound - 1) : end;
    }
    NoteMarkerKinds(walked.summary, kinds, chunkMarkers);
    ahead.end = end;
    ahead.inBand = inBand;
    ahead.spellMode = spellMode;
    if (last) ahead.last = last;
    if (m && previous <= end) {
        FinishPastBound(pending, m, ahead, memo);
        return;
    }
    ahead.wholeList = !m;
    ahead.lastPosition = previous;
}

}  // namespace

Lookahead LookAhead(const Pending &pending, uint32_t candidate, Marker *tail, bool onlyWordMarkers,
                    PastBoundMemo *memo) {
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
    WalkAhead(pending, ahead, memo);
    return ahead;
}
