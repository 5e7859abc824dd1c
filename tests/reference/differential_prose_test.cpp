// Plain prose through the normal library and its reference build: the word loop's blocks of
// sixty-four bytes with every kind of stop at every lane, words around the vector widths, line
// ends, bytes from 0x80, and sentences around the budget's limits, in every read mode.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using namespace differential;

const char *const kModes[] = {"sentence", "word", "spell", "terminator"};

// What may end a word in prose, as the word loop meets it: blanks it takes (a space, a line feed,
// CR LF), blanks it leaves (two of them, a no-break space, a tab, a blank before a byte from
// 0x80), sentence punctuation, bytes from 0x80 inside a word and bytes that are no word bytes.
const std::vector<std::string> kStops = {
    " ",      "\n",     "\r\n",   "  ",   " \n",  "\n\n",      "\t",  "\xA0", " \xE9t\xE9", "\n\xE9", "\xE9",
    "\x80",   "\x7F",   "\x81",   ".",    "?",    "!",         ":",   ";",    ",",          ")",      "\"",
    ". ",     ".  ",    ".\n",    "? ",   ": ",   "; ",        " .",  "\r",   "\r ",        " \r\n ", " \x1F",
    ESC + "R5", " " + ESC + "R5 ", std::string(1, '\0'),
};

// Words of every length up to 65 (a block, sixteen and eight bytes, and either side of them).
std::string Word(std::mt19937 &random, size_t length) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'-,0123456789";
    std::string word;
    for (size_t i = 0; i < length; ++i) word += kLetters[random() % (random() % 4 ? 26 : sizeof kLetters - 1)];
    return word;
}

// Each stop after a word of each length, the word starting at every lane of a block: a run of
// short words before it moves it along, one byte at a time.
std::string StopsAtEveryLane(const std::string &stop, unsigned seed) {
    static const size_t kLengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 24, 30, 31, 32, 33, 40, 47, 48, 63, 64, 65};
    std::mt19937 random(seed);
    std::string text;
    for (size_t lane = 0; lane < 66; ++lane) {
        const size_t length = kLengths[(lane + seed) % (sizeof kLengths / sizeof kLengths[0])];
        text += std::string(lane % 3, 'q') + (lane % 3 ? " " : "") + "a bc def ghij";
        text += std::string(lane, 'x') + " " + Word(random, length) + stop + Word(random, 1 + random() % 9) + " ";
        text += Word(random, 1 + random() % 6) + " " + Word(random, 1 + random() % 12) + (lane % 5 ? " " : ". ");
    }
    return text;
}

TEST(ReferencePathsProse, StopsAtEveryLaneOfABlock) {
    for (size_t i = 0; i < kStops.size(); ++i) {
        const auto seed = static_cast<unsigned>(i);
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[i % 4]}};
        if (i % 3 == 0) commands.push_back({"Ms", "65535"});
        TextCase textCase{"stop " + std::to_string(i) + " at every lane", StopsAtEveryLane(kStops[i], seed), commands,
                          {}, false};
        ExpectSame(textCase, {{8192, false}, {8192, true}, {7, true}, {3, false}});
        // The same with the sentence read mode and word events, the blocks' common case.
        textCase.commands = {{"Ms", "65535"}};
        textCase.name += ", sentence mode";
        ExpectSame(textCase, {{8192, false}, {5, true}});
    }
}

// Prose of words of random lengths with mostly one space between them, now and then a line end,
// a stop of any kind, or a run of words from the upper half.
std::string RandomProse(std::mt19937 &random, size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        const size_t length = random() % 7 ? 1 + random() % 9 : 1 + random() % 40;
        text += Word(random, length);
        if (random() % 40 == 0) text += "\xE9" + Word(random, random() % 4);
        const unsigned pick = random() % 16;
        text += pick < 10 ? " " : pick < 13 ? "\n" : kStops[random() % kStops.size()];
    }
    return text;
}

TEST(ReferencePathsProse, RandomProseInEveryReadMode) {
    for (unsigned seed = 0; seed < 32; ++seed) {
        std::mt19937 random(seed + 1000);
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
        if (seed % 3 == 0) commands.push_back({"Ms", "65535"});
        if (seed % 5 == 2) commands.push_back({"Ms", "0"});
        // Without a user dictionary callback the word loop runs; with one it does not.
        TextCase textCase{"random prose " + std::to_string(seed), RandomProse(random, 2000 + random() % 4000),
                          commands, {}, seed % 8 == 7};
        ExpectSame(textCase, {{8192, false}, {8192, true}, {64, true}, {7, false}, {1, true}});
    }
    // Long enough that the chunk reaches its soft limit inside the blocks.
    std::mt19937 random(77);
    ExpectSame({"long random prose", RandomProse(random, 130000), {}, {}, false}, {{8192, false}, {4093, true}});
}

// Sentences about as heavy as the budget's limits: light letters and spaces to a length that puts
// the weight just below or above the first limit, heavy digits and symbols at every offset, bytes
// from 0x80 (which grow in the encoding) and bytes below 0x0E (which are not printable), and ", "
// where the budget would cut a message.
std::string SentenceOfWeight(std::mt19937 &random, size_t length, size_t heavy, const std::string &odd,
                             unsigned commaOneIn = 11) {
    static const char kHeavy[] = "0123456789()[]<>$%~+-/\\{}_";
    std::string sentence;
    while (sentence.size() < length) {
        size_t word = 1 + random() % 9;
        for (size_t i = 0; i < word && sentence.size() < length; ++i) sentence += static_cast<char>('a' + random() % 26);
        if (sentence.size() < length) sentence += random() % commaOneIn ? " " : ", ";
    }
    sentence.resize(length);
    for (size_t i = 0; i < heavy; ++i) sentence[random() % length] = kHeavy[random() % (sizeof kHeavy - 1)];
    if (!odd.empty()) sentence.replace(random() % length, odd.size(), odd);
    return sentence + ". ";
}

TEST(ReferencePathsProse, SentencesAroundTheBudget) {
    const std::vector<std::string> kOdd = {"", "\xE9", "\x80", "\xA0", "\t", "\x93quoted\x94"};
    for (unsigned seed = 0; seed < 24; ++seed) {
        std::mt19937 random(seed + 2000);
        std::string text;
        // 2 x 416 is the first limit: lengths either side of it, then longer ones that the budget cuts.
        for (size_t length = 396; length < 436; ++length)
            text += SentenceOfWeight(random, length, seed % 4 == 0 ? 0 : random() % 4, kOdd[(length + seed) % kOdd.size()]);
        // A break just after the point where the weight reaches the first limit, which the
        // budget cuts at only when it counts every byte before it.
        for (size_t length = 396; length < 436; ++length)
            text += SentenceOfWeight(random, length, seed % 3, "").substr(0, length) + ", and so on. ";
        for (size_t length = 380; length < 520; length += 1 + random() % 3)
            text += SentenceOfWeight(random, length, random() % 6, "", 2);
        for (size_t length = 30; length < 1200; length += 37 + random() % 40)
            text += SentenceOfWeight(random, length, random() % (length / 8 + 1), kOdd[random() % kOdd.size()]);
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
        if (seed % 3 == 1) commands.push_back({"Ms", "65535"});
        ExpectSame({"sentences around the budget " + std::to_string(seed), text, commands, {}, seed % 2 == 0},
                   {{8192, false}, {8192, true}, {13, true}});
    }
}

}  // namespace
