// The segmenter's walks remembered from one message to the next, through both builds: chunks of
// dense markers cut into many messages, with message-ending tags, spelled stretches, mode
// switches and markers at or out of step with the text at every distance past the look-ahead's
// bound, in every read mode, served whole and in pieces with and without pauses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using differential::ESC;
using differential::ExpectSame;
using differential::Serving;
using differential::TextCase;

const char *const kModes[] = {"sentence", "word", "spell", "terminator"};

// Short words, each with a prosody tag behind it and seldom a sentence end (none that ends the
// chunk: the tag stands between the full stop and its space), so that a chunk runs to its soft
// limit and the budget cuts it into messages of a few hundred bytes. Every `every` bytes or so a
// tag of `late` comes, the first one at `first`: the messages' look-aheads meet it at every
// distance past their bound as the head moves on.
std::string DenseChunk(unsigned seed, size_t first, size_t every, const std::vector<std::string> &late) {
    static const std::vector<std::string> kWords = {"go", "and", "then", "we", "say", "it"};
    static const char kLetters[] = "RIV";
    std::mt19937 random(seed);
    std::string text;
    size_t next = first;
    while (text.size() < 30000) {
        text += kWords[random() % kWords.size()];
        text += ESC + kLetters[random() % 3] + std::to_string(1 + random() % 9);
        text += random() % 12 ? " " : ". ";
        if (!late.empty() && text.size() >= next) {
            text += late[random() % late.size()];
            if (random() % 2) text += " ";
            next = text.size() + every / 2 + random() % (every + 1);
        }
    }
    return text;
}

const std::vector<std::string> kEnding = {ESC + "S4",           ESC + "W2",         ESC + "\\SPK=M2\\",
                                          ESC + "\\CHR=CALM\\", ESC + "\\WAIT=1\\", ESC + "\\S=3\\"};
const std::vector<std::string> kStopping = {ESC + "M1", ESC + "\\RST\\", ESC + "B2", ESC + "T5", ESC + "%french"};
const std::vector<std::string> kSpelled = {ESC + "/ab" + ESC + "/", ESC + "/xyz" + ESC + "/ ",
                                           ESC + "/+Q7" + ESC + "/+", ESC + "\\SPELL=ON\\NB" + ESC + "\\SPELL=OFF\\"};
const std::vector<std::string> kInBand = {ESC + "\"", ESC + "@N", ESC + "\\POS=V\\", ESC + "\\PAU=30\\",
                                          ESC + "\\MRK=5\\"};
const std::vector<std::string> kModeTags = {ESC + "\\READMODE=WORD\\", ESC + "\\READMODE=SENTENCE\\",
                                            ESC + "\\READMODE=SPELL\\", ESC + "\\RST\\"};

std::vector<std::vector<std::string>> CommandsOf(unsigned seed) {
    std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
    if (seed % 3 == 1) commands.push_back({"Ms", "65535"});
    return commands;
}

// Dense markers alone: every message after the first resumes the walk its predecessor kept.
TEST(ReferenceSegmenter, DenseMarkersOverManyMessages) {
    for (unsigned seed = 0; seed < 8; ++seed)
        ExpectSame({"dense markers " + std::to_string(seed), DenseChunk(seed, 0, 0, {}), CommandsOf(seed), {}, false},
                   seed % 2 ? differential::kEveryServing : std::vector<Serving>{{8192, false}, {5, true}});
}

// A tag of each group now and then: message-ending tags past the bound (which end a walk's run),
// tags that are a message of their own, spelled stretches (which the budget measures apart) and
// in-band markers, at distances from a few bytes to several look-aheads.
TEST(ReferenceSegmenter, TagsAtEveryDistancePastTheBound) {
    const std::vector<std::string> *groups[] = {&kEnding, &kStopping, &kSpelled, &kInBand, &kModeTags};
    unsigned seed = 0;
    for (const std::vector<std::string> *group : groups)
        for (size_t every : {40, 300, 900, 2500}) {
            for (size_t first : {450, 700, 1300}) {
                ++seed;
                ExpectSame({"tags every " + std::to_string(every) + " from " + std::to_string(first) + ", seed " +
                                std::to_string(seed),
                            DenseChunk(seed, first, every, *group),
                            CommandsOf(seed),
                            {},
                            false},
                           {{8192, false}, {7, true}, {4093, false}});
            }
        }
}

// A message-ending tag at every byte of a stretch of dense text, so that some message's bound,
// its run's end or its candidate's end falls on it, and on the bytes around it.
TEST(ReferenceSegmenter, EndingTagAtEveryByte) {
    const std::string dense = DenseChunk(99, 0, 0, {});
    for (size_t at = 1200; at < 1700; ++at) {
        std::string text = dense.substr(0, at) + ESC + "S4" + dense.substr(at, 6000);
        ExpectSame({"ending tag at byte " + std::to_string(at), text, {}, {}, false}, {{8192, false}});
    }
}

// Every read mode set again and again amid the dense text, and read ends inside every tag.
TEST(ReferenceSegmenter, ReadModesAndReadEnds) {
    std::string text = DenseChunk(5, 500, 700, kModeTags) + DenseChunk(6, 450, 1100, kSpelled);
    std::vector<Serving> servings;
    for (size_t piece = 3; piece <= 9; ++piece) servings.push_back({piece, piece % 2 == 1});
    for (unsigned seed = 0; seed < 4; ++seed)
        ExpectSame({std::string("modes and read ends, ") + kModes[seed], text, CommandsOf(seed), {}, false}, servings);
}

}  // namespace
