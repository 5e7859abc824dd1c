// The benchmark's two anchors: ICU's sentence segmentation at its best, and a flex scanner whose
// actions only count (bench/floor.l), the least any flex scanner with per-token actions costs.
#pragma once

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <string>
#include <vector>

// ICU's sentence segmentation at its best: the iterator is made once, outside the timing; a round
// converts the whole text to UTF-16 once, into a buffer kept from round to round, and walks every
// break with next() over a UText on that buffer. Both are timed. The conversion is a table of the
// 256 bytes' UTF-16 units, each made by ICU's Windows-1252 converter beforehand: that is faster
// than the converter's own loop, and gives the same units.
class IcuAnchor {
public:
    IcuAnchor();
    ~IcuAnchor();
    IcuAnchor(const IcuAnchor &) = delete;
    IcuAnchor &operator=(const IcuAnchor &) = delete;

    struct Round {
        double seconds;     // conversion and segmentation
        double converting;  // the conversion alone
        long breaks;
    };
    Round Run(const std::string &text);

private:
    UChar units_[256] = {};
    std::unique_ptr<icu::BreakIterator> iterator_;
    std::vector<UChar> utf16_;  // kept from round to round, so that no round pays for fresh pages
    UText view_ = UTEXT_INITIALIZER;
};

// The flex floor over the whole text: its seconds. FloorWords() gives the words of the last run.
double RunFloor(const std::string &text);
long FloorWords();
