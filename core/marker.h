// Marker: the internal annotation record, its kinds, the singly linked MarkerList, and the pool
// an instance takes its records from.
#pragma once

#include <cstdint>

#include "core/fast_paths.h"
#include "core/resources.h"

#if defined(__SANITIZE_ADDRESS__)
#define TPP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TPP_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TPP_ADDRESS_SANITIZER
#define TPP_ADDRESS_SANITIZER 0
#endif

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

// The scanner makes a marker for every word and retrieval frees them by the message: one
// allocation and one free of the host's for each would cost more than the rest of the word's
// work. The pool takes records from blocks of kRecordsPerBlock that it allocates through the
// table, and takes freed chains back onto a free list linked through their next, each in one
// step; the blocks go back to the host when no record is out (at the end of a text, and when the
// instance is destroyed), which the length of the free list tells. Records are handed out with
// no field set.
class MarkerPool {
public:
    static constexpr uint32_t kRecordsPerBlock = 64;

    explicit MarkerPool(const ResourceTable &table) : table_(table) {}
    ~MarkerPool() { ReleaseBlocks(); }
    MarkerPool(const MarkerPool &) = delete;
    MarkerPool &operator=(const MarkerPool &) = delete;

    // A record, or null when a new block could not be had.
    Marker *Take() {
        Marker *record = TakeFree();
        return record ? record : TakeFromNewBlock();
    }
    // A record from the free list, or null when that is empty (where Take allocates a block).
    Marker *TakeFree() {
        Marker *record = free_;
        if (!record) return nullptr;
        Unpoison(record);
        free_ = record->next;
        return record;
    }
    // For a loop that takes many records in a row: the free list, lent whole to the caller
    // (the pool's own list is empty meanwhile), records taken from it with TakeLent, and what is
    // left of it given back. With the list's head in a local, the loop's writes to the records
    // it fills cannot be taken for writes to the pool, which would store and load the head again
    // for every record.
    Marker *LendFree() {
        Marker *head = free_;
        free_ = nullptr;
        return head;
    }
    static Marker *TakeLent(Marker *&head) {
        Marker *record = head;
        if (!record) return nullptr;
        Unpoison(record);
        head = record->next;
        return record;
    }
    void ReturnLent(Marker *head) { free_ = head; }
    // Takes back records that Take gave, linked from first to last (their MK_MODE names already
    // released).
    void Give(Marker *first, Marker *last) {
        last->next = free_;
        free_ = first;
#if TPP_ADDRESS_SANITIZER
        for (Marker *record = first;;) {
            Marker *next = record->next;
            Poison(record);
            if (record == last) break;
            record = next;
        }
#endif
    }
    // Returns every block to the host, once no record is out; otherwise does nothing.
    void ReleaseBlocks();

private:
    struct Block;
    Marker *TakeFromNewBlock();
    uint32_t FreeRecords() const;
    // Under AddressSanitizer a record on the free list is poisoned, so that a use after its
    // release is caught as it would be with a block of its own.
#if TPP_ADDRESS_SANITIZER
    static void Poison(Marker *record);
    static void Unpoison(Marker *record);
#else
    static void Poison(Marker *) {}
    static void Unpoison(Marker *) {}
#endif

    const ResourceTable &table_;
    Marker *free_ = nullptr;
    Block *blocks_ = nullptr;
    uint32_t blockCount_ = 0;
};

// Inline with LinkMarker and AppendMarker: the scanner makes a marker for every word. A table
// with a marker pool takes the record from the pool (the general path: one allocation each).
inline Marker *NewMarker(const ResourceTable &resources) {
    Marker *marker = kFastPaths && resources.markerPool ? resources.markerPool->Take()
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
inline void ClearMarkerList(MarkerList &list) {
    list.head = nullptr;
    list.tail = nullptr;
}
void FreeMarkerList(MarkerList &list, const ResourceTable &resources);
void FreeMarkerChain(Marker *first, const ResourceTable &resources);
// The same for a list known to hold no MK_MODE marker (so no mode name): a pool takes it back
// at once, from its head to its tail.
void FreeNamelessMarkerList(MarkerList &list, const ResourceTable &resources);

// Links a record (its next already set as wanted) behind the tail.
inline void LinkMarker(MarkerList &list, Marker *marker) {
    if (list.tail)
        list.tail->next = marker;
    else
        list.head = marker;
    list.tail = marker;
}

// Writes a record's kind, positions and value.
inline void FillMarker(Marker *marker, int32_t kind, int32_t srcStart, int32_t srcLen, int32_t outStart, int32_t outLen,
                       uint32_t value) {
    marker->kind = kind;
    marker->srcStart = srcStart;
    marker->srcLen = srcLen;
    marker->outStart = outStart;
    marker->outLen = outLen;
    marker->value = value;
}

inline int AppendMarker(MarkerList &list, const ResourceTable &resources, int32_t kind, int32_t srcStart,
                        int32_t srcLen, int32_t outStart, int32_t outLen, uint32_t value) {
    Marker *marker = NewMarker(resources);
    if (!marker) return -1;
    FillMarker(marker, kind, srcStart, srcLen, outStart, outLen, value);
    LinkMarker(list, marker);
    return 0;
}
// The same with a record from the pool's free list, its fields written together: the scanner's
// loop over plain words. Null, with nothing changed, when the free list is empty (the caller
// then takes the general path, which allocates a block).
inline Marker *AppendFreeMarker(MarkerList &list, MarkerPool &pool, int32_t kind, int32_t srcStart, int32_t srcLen,
                                int32_t outStart, int32_t outLen) {
    Marker *marker = pool.TakeFree();
    if (!marker) return nullptr;
    FillMarker(marker, kind, srcStart, srcLen, outStart, outLen, 0);
    marker->modeName = nullptr;
    marker->next = nullptr;
    LinkMarker(list, marker);
    return marker;
}
// Unlinks the record that follows previous (or the head when previous is null) and frees it.
void RemoveMarkerAfter(MarkerList &list, Marker *previous, const ResourceTable &resources);
