// Counters of the flex floor scanner used as a benchmark anchor.
#pragma once

#include <string>

struct FloorCounts {
    long words = 0;
    long spaces = 0;
    long punctuation = 0;
    long Tokens() const { return words + spaces + punctuation; }
};

extern FloorCounts gFloorCounts;

// One run of the floor scanner over text: its seconds; the counts are left in gFloorCounts.
double RunFloor(const std::string &text);
