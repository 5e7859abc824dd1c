// Runs of module bytes and the input spans they came from; merges neighbouring uniform runs.
#include "input/position_map.h"

#include <algorithm>

namespace tppin {

// Keeps the module's bytes as runs in rising order without gaps, and answers which input a byte
// came from. ExtendLast stretches the span of the newest byte, Map finds the runs of a span's two
// end bytes by binary search and joins their input, and ForgetBefore drops runs from the front.
void PositionMap::ExtendLast(uint64_t inEnd) {
    if (segments_.empty()) return;
    Segment &last = segments_.back();
    if (last.width > 0 && last.outLength > 1) {
        // The last byte leaves its uniform run and becomes a run of its own.
        Segment tail = last;
        last.outLength -= 1;
        last.inLength -= last.width;
        // Taken from the run already shortened: a run of 5 bytes from 10, width 1, input 20,
        // leaves 4, and the tail starts at 14 and input 24.
        tail.outStart = last.outStart + last.outLength;
        tail.inStart = last.inStart + last.inLength;
        tail.column = last.column + last.outLength;
        tail.outLength = 1;
        tail.inLength = last.width;
        segments_.push_back(tail);
    }
    Segment &run = segments_.back();
    // Width 0 also keeps Add from joining later bytes to this run.
    run.width = 0;
    if (inEnd > run.inStart + run.inLength) run.inLength = inEnd - run.inStart;
}

const Segment *PositionMap::Find(uint64_t out) const {
    auto after = std::upper_bound(segments_.begin(), segments_.end(), out,
                                  [](uint64_t key, const Segment &s) { return key < s.outStart; });
    if (after == segments_.begin()) return nullptr;
    const Segment &s = *(after - 1);
    return out < s.outStart + s.outLength ? &s : nullptr;
}

void PositionMap::ByteSpan(const Segment &s, uint64_t out, Place &place, uint64_t &inEnd) {
    uint64_t i = out - s.outStart;
    place.line = s.line;
    if (s.width > 0) {
        place.offset = s.inStart + i * s.width;
        place.column = s.column + i;
        inEnd = place.offset + s.width;
    } else {
        place.offset = s.inStart;
        place.column = s.column;
        inEnd = s.inStart + s.inLength;
    }
}

bool PositionMap::Map(uint64_t start, uint64_t length, Place &place, uint64_t &inLength) const {
    if (start >= outTotal_) {
        if (start > outTotal_) return false;
        place = end_;
        inLength = 0;
        return true;
    }
    const Segment *first = Find(start);
    if (!first) return false;
    uint64_t firstEnd = 0;
    ByteSpan(*first, start, place, firstEnd);
    if (length == 0) {
        inLength = 0;
        return true;
    }
    uint64_t lastByte = std::min(start + length, outTotal_) - 1;
    const Segment *last = Find(lastByte);
    if (!last) return false;
    Place lastPlace;
    uint64_t lastEnd = 0;
    ByteSpan(*last, lastByte, lastPlace, lastEnd);
    // The runs may lie out of input order, so the end never falls before the first byte's own end.
    inLength = std::max(lastEnd, firstEnd) - place.offset;
    return true;
}

void PositionMap::ForgetBefore(uint64_t before) {
    // The newest run stays even when it is past, as ExtendLast needs one to stretch.
    while (segments_.size() > 1 && segments_.front().outStart + segments_.front().outLength <= before)
        segments_.pop_front();
}

}  // namespace tppin
