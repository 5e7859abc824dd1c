// Marker: the internal annotation record, its kinds, and the singly linked MarkerList.
#pragma once

#include <cstdint>

#include "core/fast_paths.h"
#include "core/marker_pool.h"
#include "core/resources.h"

enum MarkerKind : int32_t {
    MK_MODE = 1,
    MK_CHUNK = 2,
    MK_WORD = 3,
    MK_SPELLMODE = 4,
    MK_QUOTE = 5,
    MK_POS = 6,
    MK_READMODE = 7,
    MK_RATE = 8,
    MK_PIT = 9,
    MK_VOL = 10,
    MK_S = 11,
    MK_SPK = 12,
    MK_WAIT = 13,
    MK_RST = 14,
    MK_P = 15,
    MK_SPELL = 16,
    MK_PRON = 17,
    MK_CHR = 18,
    MK_ART = 19,
    MK_PAU = 20,
    MK_BEEP = 21,
    MK_TONE = 22,
    MK_MRK = 23
};

// MK_SPK values carry the gender above the speaker number.
constexpr uint32_t kSpeakerFemale = 0x20000;
constexpr uint32_t kSpeakerMale = 0x10000;

struct Marker {
    int32_t kind;
    int32_t srcStart;  // raw input position, bytes since the scanner's last reset
    int32_t srcLen;
    int32_t outStart;  // normalised output position since the scanner's last reset
    int32_t outLen;
    union {
        uint32_t value;  // kind-specific value
        char *modeName;  // MK_MODE: lower-cased name, owned by the marker
    };
    Marker *next;
};

struct MarkerList {
    Marker *head;
    Marker *tail;
};

// Inline with LinkMarker and AppendMarker: the scanner makes a marker for every word. A table
// with a marker pool takes the record from the pool (the general path: one allocation each).
inline Marker *NewMarker(const ResourceTable &resources) {
    Marker *marker = kFastPaths && resources.markerPool
                         ? resources.markerPool->Take()
                         : static_cast<Marker *>(Allocate(resources, sizeof(Marker)));
    if (!marker) return nullptr;
    marker->kind = 0;
    marker->srcStart = 0;
    marker->srcLen = 0;
    marker->outStart = 0;
    marker->outLen = 0;
    marker->modeName = nullptr;
    marker->next = nullptr;
    return marker;
}
void ClearMarkerList(MarkerList &list);
void FreeMarkerList(MarkerList &list, const ResourceTable &resources);
void FreeMarkerChain(Marker *first, const ResourceTable &resources);

// Links a record (its next already set as wanted) behind the tail.
inline void LinkMarker(MarkerList &list, Marker *marker) {
    if (list.tail)
        list.tail->next = marker;
    else
        list.head = marker;
    list.tail = marker;
}

inline int AppendMarker(MarkerList &list, const ResourceTable &resources, int32_t kind, int32_t srcStart,
                        int32_t srcLen, int32_t outStart, int32_t outLen, uint32_t value) {
    Marker *marker = NewMarker(resources);
    if (!marker) return -1;
    marker->kind = kind;
    marker->srcStart = srcStart;
    marker->srcLen = srcLen;
    marker->outStart = outStart;
    marker->outLen = outLen;
    marker->value = value;
    LinkMarker(list, marker);
    return 0;
}
// Unlinks the record that follows previous (or the head when previous is null) and frees it.
void RemoveMarkerAfter(MarkerList &list, Marker *previous, const ResourceTable &resources);
