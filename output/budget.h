// The segmenter's weighted budget: measures a candidate message against the weights of its bytes
// and cuts it where the budget runs out, then shorter where its encoding would not fit the buffer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/marker.h"
#include "output/pending.h"

// What the budget's first walk found of the text from its start up to `end`.
struct TextFacts {
    uint32_t end = 0;
    uint32_t growing = 0;  // bytes that CanGrow
    bool printable = false;
};

// Text outside spell-mode stretches from the message's start is cut before this position,
// wherever its segment ends at or past it: every byte weighs at least 2 against the hard limit
// of 960. A walk ahead that has met no MK_SPELLMODE marker learns nothing for the cut from a
// marker at or past it (the look-ahead's bound).
constexpr uint32_t kOutsideCutBound = 482;

// Measures the candidate against the budget, segment by segment: spell-mode stretches count
// every byte as 1, the text outside them by weight.
class Budget {
public:
    explicit Budget(const Pending &pending) : pending_(pending) {}

    // The cut length, or the candidate length when no cut is needed.
    uint32_t Measure(uint32_t candidate);
    // The same, given the first MK_SPELLMODE marker up to the candidate.
    uint32_t Measure(uint32_t candidate, Marker *mode);

    // What the first segment's weighing found of the text, when it took the segment whole below
    // the first limit; else facts of no bytes.
    const TextFacts &Facts() const { return facts_; }

private:
    Marker *NextSpellMode(Marker *from, uint32_t candidate) const {
        for (; from && pending_.Position(from) <= candidate; from = from->next)
            if (from->kind == MK_SPELLMODE) return from;
        return nullptr;
    }
    uint32_t SegmentEnd(const Marker *mode, uint32_t candidate) const {
        return mode ? std::max(pending_.Position(mode), accepted_) : candidate;
    }
    uint32_t WeightAt(uint32_t p) const;
    bool BreakAt(uint32_t p) const;
    bool WhiteAt(uint32_t p) const { return IsWhite(pending_.At(p)); }
    bool Cut(uint32_t length) {
        cut_ = length;
        return true;
    }
    bool Accept(uint32_t end) {
        accepted_ = end;
        return false;
    }
    // Weighs the bytes from p towards end while the weight stays below the first limit.
    uint64_t WeighBelowFree(uint32_t end, uint32_t &p, uint64_t sum) const;
    // Text outside spell-mode stretches, weighed byte by byte.
    bool MeasureOutside(uint32_t end);
    // A spell-mode stretch: every byte counts 1.
    bool MeasureStretch(uint32_t end);

    const Pending &pending_;
    uint32_t accepted_ = 0;
    uint32_t sum_ = 0;
    int phase_ = 0;
    uint32_t cut_ = 0;
    TextFacts facts_;
};

// Cuts the message shorter when its encoding would not fit the host's buffer, behind the last
// white space that fits, else at the limit. The budget weighs neither the bytes that the
// encoding adds ("EUR" for a euro sign, in-band sequences for markers) nor the last byte of a
// piece between two spell-mode stretches, so a dense message can outgrow the buffer.
// inBand: null, or at most that many in-band markers before length (which then spares the walk).
// facts: of the text the budget weighed, which spare counting its growing bytes when they cover
// exactly length.
uint32_t FitBuffer(const Pending &pending, uint32_t length, const uint32_t *inBand, const TextFacts &facts);
