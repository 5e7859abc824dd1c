// The map from the module's source positions (bytes the layer handed out) back to the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace tppin {

// A place in the input: byte offset, line and column (both from 1, the column in characters).
struct Place {
    uint64_t offset = 0;
    uint64_t line = 1;
    uint64_t column = 1;
};

// One run of the module's bytes. With width w > 0 the run is uniform: its byte i is the
// character at input bytes [in + i*w, in + (i+1)*w), in column column + i of the same line.
// With width 0 every byte of the run stands for the whole input span (a transliteration, a
// reference, markup).
struct Segment {
    uint64_t outStart;
    uint64_t inStart;
    uint64_t line;
    uint64_t column;
    uint64_t inLength;
    uint32_t outLength;
    uint32_t width;
};

class PositionMap {
public:
    // The next outLength module bytes come from inLength input bytes starting at place.
    // A uniform run (width > 0) has inLength == outLength * width and lies on one line.
    void Add(uint32_t outLength, const Place &place, uint64_t inLength, uint32_t width) {
        if (outLength == 0) return;
        if (width > 0 && !segments_.empty()) {
            Segment &last = segments_.back();
            if (last.width == width && last.inStart + last.inLength == place.offset && last.line == place.line &&
                last.column + last.outLength == place.column && last.outLength <= UINT32_MAX - outLength) {
                last.outLength += outLength;
                last.inLength += inLength;
                outTotal_ += outLength;
                return;
            }
        }
        segments_.push_back(Segment{outTotal_, place.offset, place.line, place.column, inLength, outLength, width});
        outTotal_ += outLength;
    }
    // The last module byte handed out also stands for the input up to inEnd (a dropped mark,
    // collapsed blank space). Nothing happens before the first byte.
    void ExtendLast(uint64_t inEnd);
    // Where the input ends, for positions at the very end of the module's bytes.
    void SetEnd(const Place &end) { end_ = end; }

    // The input span of module bytes [start, start + length); false when start lies beyond the
    // bytes handed out or before those forgotten.
    bool Map(uint64_t start, uint64_t length, Place &place, uint64_t &inLength) const;
    // Forgets the runs that end at or before `before`.
    void ForgetBefore(uint64_t before);

    uint64_t OutTotal() const { return outTotal_; }
    size_t SegmentCount() const { return segments_.size(); }

private:
    const Segment *Find(uint64_t out) const;
    // Input start and end of module byte `out` inside segment s, and its place.
    static void ByteSpan(const Segment &s, uint64_t out, Place &place, uint64_t &inEnd);

    std::deque<Segment> segments_;  // a deque: grows without moving what it holds
    uint64_t outTotal_ = 0;
    Place end_;
};

}  // namespace tppin
