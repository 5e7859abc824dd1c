// The benchmark's inputs: the table of rows, and the texts they read, made from the two corpora
// only when a row that reads them is run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"

// Where a row stands: its group decides which summary lines read it.
enum class Group { Variant, Scaling, Pathological };

// The texts the rows read.
enum class TextKind {
    kCorpus,           // the 10 MB corpus
    kSmall,            // the 1 MB corpus
    kTagged,           // the 1 MB corpus with a tag after every fifth word
    kSentenceTagged,   // the 1 MB corpus with a sentence tag and a rate tag at every sentence
    kSpelled,          // the 1 MB corpus with every 20th sentence spelled
    kLarge,            // the 10 MB corpus ten times
    kNoBreak,          // 60 KB of words without a sentence end
    kSpelledRegion,    // 60 KB of the corpus between SPELL=ON and SPELL=OFF
    kTagRun,           // 10,000 rate tags in a row
    kLineEnds,         // 1 MB of line feeds
};

// One row of the table: what is read, how, and by which host.
struct InputRow {
    const char *name;
    Group group;
    TextKind text;
    const char *mode;     // the read mode
    bool withDictionary;  // the host answers the 1,000 most frequent words of the 1 MB corpus
    bool perOutputByte;   // a spelled region: its cost is measured against what it makes
    HostKind host;
};

// The rows, in the order of the printed table.
const std::vector<InputRow> &InputRows();

// The texts of the rows, each made on first use and kept until Release.
class BenchTexts {
public:
    BenchTexts(std::string corpus, std::string small);
    const std::string &Text(TextKind kind);
    void Release(TextKind kind);  // a text too large to keep beside the others
    // The dictionary of the 1 MB corpus, made on first use.
    const BenchDictionary &Dictionary();

private:
    std::string corpus_, small_;
    std::string made_[10];
    bool isMade_[10] = {};
    std::vector<std::unique_ptr<std::string>> words_;  // the dictionary's keys point into these
    BenchDictionary dictionary_;
};
