// The decision after a sentence word beside the automaton against the reference build's rules:
// every byte after the word and after its blank, runs of blanks, line ends and blank lines,
// quotes, brackets and tags, at the ends of reads and of the text, in every read mode, with and
// without a user dictionary, read in pieces with and without pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using namespace differential;

// The words that open a candidate: full stops, the other sentence punctuation, a colon (whose
// decision on capitals and digits is the other way round), a word the dictionary answers, and
// one that is listed as an abbreviation (no candidate at all).
const std::vector<std::string> kSentenceWords = {"cat.", "Yes?", "no!", "so;", "note:", "hello.", "etc.", "U.S."};

// What may stand between a sentence word and the byte that decides it.
const std::vector<std::string> kBlanks = {"",
                                          " ",
                                          "  ",
                                          "\n \n  ",
                                          "\n\n\n",
                                          "\r\n\n",
                                          "\n\r\n",
                                          " \n\n ",
                                          "\n\r",
                                          "\r\r\n",
                                          "\n\n\r",
                                          "\xA0",
                                          " \xA0 ",
                                          "\n",
                                          "\r\n",
                                          "\r",
                                          " \n",
                                          "\n ",
                                          "\n\n",
                                          "\r\n\r\n",
                                          " \n \n",
                                          "\t",
                                          "\"",
                                          ")",
                                          "\x94 ",
                                          "\") ",
                                          ESC + "C ",
                                          ESC + "R5 ",
                                          " " + ESC + "V3",
                                          ESC + "\\rate=4\\ "};

std::string Byte(int c) { return std::string(1, static_cast<char>(c)); }

// Every byte after each sentence word and blank, then a word to go on with.
std::string EveryByteAfterEveryBlank(size_t wordOffset) {
    std::string text;
    size_t n = wordOffset;
    for (const std::string &blank : kBlanks)
        for (int c = 0; c < 256; ++c) text += kSentenceWords[n++ % kSentenceWords.size()] + blank + Byte(c) + "x y ";
    return text;
}

const std::vector<Word> kDictionary = {
    {"hello", "Hi there.", TPP_DICT_FOUND}, {"cat", "dog", TPP_DICT_FOUND}, {"Next", "NEXT", TPP_DICT_FOUND}};

const std::vector<std::vector<std::vector<std::string>>> kReadModes = {{},
                                                                       {{"set", "readmode", "sentence"}},
                                                                       {{"set", "readmode", "terminator"}},
                                                                       {{"set", "readmode", "word"}},
                                                                       {{"set", "readmode", "spell"}}};

TEST(ReferencePathsSentenceEnds, EveryByteAfterTheBlank) {
    for (size_t offset = 0; offset < 2; ++offset) {
        std::string text = EveryByteAfterEveryBlank(offset);
        ExpectSame({"every byte after a sentence end", text, {}, {}, false}, kEveryServing);
        ExpectSame({"every byte after a sentence end, a user dictionary", text, {}, kDictionary}, kEveryServing);
    }
}

TEST(ReferencePathsSentenceEnds, EveryReadMode) {
    std::string text = EveryByteAfterEveryBlank(3);
    for (const auto &commands : kReadModes) {
        ExpectSame({"sentence ends in a read mode", text, commands, {}, false}, {{8192, false}, {7, true}, {1, true}});
        ExpectSame({"sentence ends in a read mode, a user dictionary", text, commands, kDictionary},
                   {{8192, false}, {2, true}});
    }
}

// Dense sentence ends as the benchmark's texts have them: short sentences, abbreviations,
// initials, with NUL bytes and the end of the text right after a decision.
TEST(ReferencePathsSentenceEnds, DenseSentencesAndTheirEnds) {
    std::string dense;
    for (int i = 0; i < 300; ++i) {
        dense += "It is. Come back now? ";
        dense += (i % 3 ? "J. R. R. Tolkien met him. " : "Mr. Dr. Prof. Smith came. ");
        dense += "so well. then 4 times: 5 or: Six. \xC9t\xE9. \xDE"
                 "a. \xDF"
                 "b. ";
        dense += std::string("end.") + (i % 5 == 0 ? std::string(1, '\0') : std::string(" ")) + "Next\n";
    }
    for (const auto &commands : kReadModes) {
        ExpectSame({"dense sentences", dense, commands, {}, false}, kEveryServing);
        ExpectSame({"dense sentences, a user dictionary", dense, commands, kDictionary}, {{8192, false}, {3, true}});
    }
    for (const std::string &word : kSentenceWords)
        for (const std::string &blank : kBlanks) {
            ExpectSame({"ends after " + word + blank, "A " + word + blank, {}, {}, false},
                       {{1, true}, {2, false}, {8192, false}});
            ExpectSame({"ends after " + word + blank + "X", "A " + word + blank + "X", {}, {}, false},
                       {{1, true}, {8192, false}});
        }
}

}  // namespace
