// The abbreviation test's hash table against the packed lookup of the reference build: every
// listed abbreviation and its near misses, before capitals, line ends, quotes and the end of the
// text, read in pieces with and without pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using namespace differential;

std::vector<std::string> ListedAbbreviations() {
    std::string list = ReadFile(std::string(TPP_SOURCE_DIR) + "/dictionaries/neosnbs.txt");
    std::vector<std::string> words;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') words.push_back(line);
        at = end + 1;
    }
    return words;
}

char OtherCase(char c) { return c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Words near a listed one that the test must answer as the dictionary does, listed or not: its
// case changed (each letter, and all of them), without or with another final stop or colon, a
// letter before or after it.
std::vector<std::string> NearMisses(const std::string &word) {
    std::vector<std::string> misses = {word.substr(0, word.size() - 1),
                                       word + ".",
                                       word + ":",
                                       "x" + word,
                                       word + "A",
                                       word.substr(0, word.size() - 1) + (word.back() == '.' ? ":" : ".")};
    std::string upper = word, lower = word;
    for (char &c : upper) c = c >= 'a' && c <= 'z' ? c - 32 : c;
    for (char &c : lower) c = c >= 'A' && c <= 'Z' ? c + 32 : c;
    misses.push_back(upper);
    misses.push_back(lower);
    for (size_t i = 0; i < word.size(); ++i) {
        std::string swapped = word;
        swapped[i] = OtherCase(swapped[i]);
        if (swapped != word) misses.push_back(swapped);
    }
    return misses;
}

// What follows a word, and what stands before it: the bytes that decide a sentence end after it,
// and the quotes and brackets the test skips.
const std::vector<std::string> kAfter = {" Next",  " next",     "\nNext", "\n\nNext", "\r\nNext",    "\" Next",
                                         ") Next", "\x94 Next", "  Next", "\tNext",   ESC + "C Next"};
const std::vector<std::string> kBefore = {"", "(", "\"", "(\"", "\x93", "'"};

TEST(ReferencePathsAbbreviations, EveryListedWordInContext) {
    std::vector<std::string> words = ListedAbbreviations();
    ASSERT_EQ(words.size(), 197u);
    std::string text;
    size_t n = 0;
    for (const std::string &word : words)
        for (const std::string &after : kAfter) text += kBefore[n++ % kBefore.size()] + word + after + " ";
    ExpectSame({"every listed abbreviation in context", text, {}, {}}, kEveryServing);
    ExpectSame({"every listed abbreviation, terminator read mode", text, {{"set", "readmode", "terminator"}}, {}},
               {{8192, false}, {3, true}});
}

TEST(ReferencePathsAbbreviations, NearMissesOfEveryWord) {
    std::string text;
    size_t n = 0;
    for (const std::string &word : ListedAbbreviations())
        for (const std::string &miss : NearMisses(word)) {
            text += kBefore[n % kBefore.size()] + miss + kAfter[n % kAfter.size()] + " ";
            ++n;
        }
    ExpectSame({"near misses of every abbreviation", text, {}, {}}, kEveryServing);
}

// Capitals after a full stop (U.S., U.S.A.), with each letter, and after listed words with dots.
TEST(ReferencePathsAbbreviations, LettersAfterFullStops) {
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string letter(1, c), lower(1, OtherCase(c));
        text += "U." + letter + ". Next x." + letter + ". next U." + letter + ".A. Next " + letter + "." + letter +
                ". " + lower + "." + letter + ". Next e.g." + letter + ". Next " + letter + ".." + " Next " + letter +
                ".\n";
    }
    ExpectSame({"letters after full stops", text, {}, {}}, kEveryServing);
}

// Each word at the very end of the text, and followed by a quote there, where the read's end
// decides the sentence.
TEST(ReferencePathsAbbreviations, WordsAtTheEndOfTheText) {
    for (const std::string &word : ListedAbbreviations()) {
        ExpectSame({"ends with " + word, "Go to " + word, {}, {}}, {{1, true}, {2, false}, {8192, false}});
        ExpectSame({"ends with a quote after " + word, "(" + word + "\"", {}, {}}, {{1, true}, {8192, false}});
    }
    for (const std::string &miss : NearMisses("Prof."))
        ExpectSame({"ends with " + miss, "See " + miss, {}, {}}, {{1, true}, {8192, false}});
}

}  // namespace
