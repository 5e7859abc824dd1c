// The abbreviation hash table answers as the packed lookup: for every listed word and
// for every word of its alphabet up to three characters, its near misses and bytes of every value.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "dictionaries/abbreviation_table.h"
#include "dictionaries/builtin_tables.h"
#include "dictionaries/packed_dictionary.h"
#include "tests/host/test_host.h"

namespace {

std::vector<std::string> ListedAbbreviations() {
    std::ifstream in(std::string(TPP_DICTIONARY_DIR) + "/neosnbs.txt", std::ios::binary);
    EXPECT_TRUE(in) << "cannot read neosnbs.txt";
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') words.push_back(line);
    }
    return words;
}

// The packed lookup's answer, the word inside a larger text as the scanner passes it.
bool PackedAnswer(const std::string &word) {
    char text[16];
    std::memset(text, 'x', sizeof text);
    std::memcpy(text + 2, word.data(), word.size());
    LookupScratch scratch;
    scratch.text = text;
    int16_t first = 3, last = static_cast<int16_t>(2 + word.size());
    return IsAbbreviation(scratch, first, last);
}

// The table's answer for the same bytes, with other bytes around them that it must not read.
bool TableAnswer(const std::string &word) {
    char text[16];
    std::memset(text, '.', sizeof text);
    std::memcpy(text + 2, word.data(), word.size());
    return IsListedAbbreviation(text + 2, static_cast<int>(word.size()));
}

void ExpectSameAnswer(const std::string &word) { EXPECT_EQ(TableAnswer(word), PackedAnswer(word)) << Visible(word); }

TEST(AbbreviationTable, HoldsEveryListedWordAndNoOther) {
    std::vector<std::string> words = ListedAbbreviations();
    ASSERT_EQ(words.size(), 197u);
    int held = 0;
    for (uint64_t key : kNeosnbsHashKeys) held += key != 0;
    EXPECT_EQ(held, 197);
    int twoByteWords = 0, bits = 0;
    for (const std::string &word : words) twoByteWords += word.size() == 2;
    for (uint8_t byte : kNeosnbsTwoByteWords)
        for (; byte; byte &= static_cast<uint8_t>(byte - 1)) ++bits;
    EXPECT_EQ(bits, twoByteWords);
    EXPECT_EQ(twoByteWords, 52);  // the initials, capital and small
    for (const std::string &word : words) {
        EXPECT_TRUE(TableAnswer(word)) << word;
        EXPECT_TRUE(PackedAnswer(word)) << word;
    }
}

// Near misses of every listed word: each character's case changed, the last one dropped or
// doubled, a full stop, a colon or a capital added, a byte put in front.
TEST(AbbreviationTable, NearMissesOfEveryWord) {
    int found = 0, tried = 0;
    for (const std::string &word : ListedAbbreviations()) {
        std::vector<std::string> variants = {word.substr(0, word.size() - 1),
                                             word + word.back(),
                                             word + ".",
                                             word + ":",
                                             word + "A",
                                             "(" + word,
                                             "." + word};
        for (size_t i = 0; i < word.size(); ++i) {
            std::string swapped = word;
            char c = swapped[i];
            swapped[i] = c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c;
            variants.push_back(swapped);
            std::string colon = word;
            colon[i] = c == '.' ? ':' : c == ':' ? '.' : c;
            variants.push_back(colon);
        }
        for (const std::string &variant : variants) {
            ExpectSameAnswer(variant);
            found += PackedAnswer(variant);
            ++tried;
        }
    }
    EXPECT_GT(found, 0);  // some variants are listed words themselves (Mr. and MR.)
    EXPECT_LT(found, tried);
}

// Every word of up to two bytes of any value, and of three bytes over the letters, full stop,
// colon and a few others: all of the short words, where most abbreviations are.
TEST(AbbreviationTable, EveryShortWord) {
    for (int a = 0; a < 256; ++a) {
        ExpectSameAnswer(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) ExpectSameAnswer(std::string{static_cast<char>(a), static_cast<char>(b)});
    }
    std::string alphabet = ".:-'+0aAbBcCdDeEgGiIkKmMnNpPrRsStTvVxXzZ\x7F\xE9\xFF";
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet) ExpectSameAnswer(std::string{a, b, c});
    EXPECT_FALSE(TableAnswer(""));
}

// Random words of four to seven bytes, most of them built from the listed words' own characters.
TEST(AbbreviationTable, LongerWordsAtRandom) {
    std::mt19937 random(7);
    std::string likely = "..::ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> words = ListedAbbreviations();
    for (int n = 0; n < 200000; ++n) {
        std::string word;
        size_t length = 4 + random() % 4;
        if (n % 3 == 0) {  // a listed word with one byte changed
            word = words[random() % words.size()];
            word[random() % word.size()] = static_cast<char>(n % 2 ? likely[random() % likely.size()] : random() % 256);
        } else {
            for (size_t i = 0; i < length; ++i) word += likely[random() % likely.size()];
        }
        ExpectSameAnswer(word);
    }
}

}  // namespace
