// MarkerSummary: what the encoding passes and the event conversion look for in a message's
// markers, gathered in a walk over them that the segmenter makes anyway, and what its weighing
// of the text found.
#pragma once

#include <cstdint>

#include "core/marker.h"

struct MarkerSummary {
    bool spellMode = false;      // an MK_SPELLMODE marker is among them
    bool inBand = false;         // a marker that becomes an in-band sequence is among them
    uint32_t kinds = 0;          // 1 << kind for each kind among them; MK_WORD may be left out
    uint32_t chunkMarkers = 0;   // MK_CHUNK markers among them
    bool printableText = false;  // the message's text is known to be printable ASCII throughout
};

constexpr uint32_t KindBit(int32_t kind) { return kind >= 0 && kind < 32 ? 1u << kind : 0; }

// The kinds that become sequences: MK_SPELLMODE, MK_QUOTE, MK_POS, MK_P, MK_SPELL and MK_PRON.
constexpr uint32_t kInBandKinds = 1u << MK_SPELLMODE | 1u << MK_QUOTE | 1u << MK_POS | 1u << MK_P | 1u << MK_SPELL |
                                  1u << MK_PRON;
constexpr bool IsInBandKind(int32_t kind) { return kind >= 0 && kind < 32 && (kInBandKinds >> kind & 1u) != 0; }

// The kind's bit tells each field but the count (a kind outside the bits has none).
inline void NoteMarker(MarkerSummary &summary, int32_t kind) {
    const uint32_t bit = KindBit(kind);
    summary.spellMode |= (bit & KindBit(MK_SPELLMODE)) != 0;
    summary.inBand |= (bit & kInBandKinds) != 0;
    summary.kinds |= bit;
    summary.chunkMarkers += kind == MK_CHUNK;
}

// Many markers at once: the union of their kinds' bits and the count of MK_CHUNK among them, as
// a walk gathers them in locals.
inline void NoteMarkerKinds(MarkerSummary &summary, uint32_t kinds, uint32_t chunkMarkers) {
    summary.kinds |= kinds;
    summary.chunkMarkers += chunkMarkers;
    summary.spellMode = summary.spellMode || (kinds & KindBit(MK_SPELLMODE)) != 0;
    summary.inBand = summary.inBand || (kinds & kInBandKinds) != 0;
}

// The summary of a whole chain.
inline MarkerSummary SummarizeMarkers(const Marker *markers) {
    MarkerSummary summary;
    for (const Marker *m = markers; m; m = m->next) NoteMarker(summary, m->kind);
    return summary;
}

// Frees a message's markers: without an MK_MODE marker among them no record holds a mode name,
// and a pool takes them back at once.
inline void FreeSummarizedMarkers(MarkerList &markers, const MarkerSummary &summary, const ResourceTable &resources) {
    if (summary.kinds & KindBit(MK_MODE))
        FreeMarkerList(markers, resources);
    else
        FreeNamelessMarkerList(markers, resources);
}
