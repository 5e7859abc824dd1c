// Counters of the flex floor scanner used as a benchmark anchor.
#pragma once

struct FloorCounts {
    long words = 0;
    long spaces = 0;
    long punctuation = 0;
    long Tokens() const { return words + spaces + punctuation; }
};

extern FloorCounts gFloorCounts;
