// The segmenter's look-ahead: one walk over the markers ahead of a candidate message that finds
// what the separate walks for its end, its spell-mode stretches, its in-band markers and its cut
// would find.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "output/marker_summary.h"
#include "output/pending.h"

// The kinds whose markers set the modes WalkedModes keeps.
constexpr uint32_t kModeKinds = KindBit(MK_SPELLMODE) | KindBit(MK_SPELL) | KindBit(MK_PRON);

// The modes that the markers before a cut leave in force for the rest, and what the encoding
// passes look for among those markers.
struct WalkedModes {
    int32_t spellMode = 0;
    int32_t spellOn = 0;
    int32_t pronOn = 0;
    MarkerSummary summary;

    void Take(const Marker &m) {
        if (m.kind == MK_SPELLMODE) spellMode = static_cast<int32_t>(m.value);
        if (m.kind == MK_SPELL) spellOn = static_cast<int32_t>(m.value);
        if (m.kind == MK_PRON) pronOn = static_cast<int32_t>(m.value);
        NoteMarker(summary, m.kind);
    }
};

// One walk over the markers ahead instead of four: where the candidate meets its first boundary
// (as EndAtBoundary), the first MK_SPELLMODE marker up to there (as the budget's first
// NextSpellMode), how many markers up to there become in-band sequences (a bound for
// FittingLength's count) and, when it reaches the end of the list, what WalkToCut finds for a cut
// behind the last marker (the commonest cut: the message takes the whole rest). These agree with
// the separate walks for markers in position order, which the lists are; valid is false when a
// position goes back, and the separate walks are then made.
struct Lookahead {
    bool valid;
    uint32_t end;
    Marker *spellMode;
    uint32_t inBand;
    bool wholeList;         // every marker was walked
    Marker *last;           // the last marker walked, or null
    uint32_t lastPosition;  // its position
    WalkedModes walked;     // of every marker walked
};

// Ends the candidate before the first marker of a boundary kind behind the head's position.
uint32_t EndAtBoundary(const Pending &pending, uint32_t candidate);

struct PastBoundMemo;

// A fast path's: CutMessage calls it only where the fast paths are on. tail: the list's last marker;
// onlyWordMarkers: every marker behind the head is a word marker, in position order. memo: null,
// or the record of the run of markers past the bound that an earlier message's walk kept (the
// walk passes over that run where it still holds); a walk past the bound keeps its own there.
Lookahead LookAhead(const Pending &pending, uint32_t candidate, Marker *tail, bool onlyWordMarkers,
                    PastBoundMemo *memo = nullptr);
