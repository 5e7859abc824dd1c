// The built-in dictionaries checked against their word lists, and the packed layout and contracts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dictionaries/builtin_tables.h"
#include "dictionaries/packed_dictionary.h"
#include "tests/host/test_host.h"

namespace {

// The entries of a list file: lines that are neither blank nor comments.
std::vector<std::string> ReadList(const char *name) {
    std::ifstream in(std::string(TPP_DICTIONARY_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// A lookup as the callers make it: the word inside a larger scratch text, behind a prefix.
struct Lookup {
    bool found;
    int16_t first, last;
    std::string text;  // the scratch text after the call, up to the filler
};

constexpr char kFiller = '#';

// The scratch of the lookups made here; the tests read its codes and key after a lookup.
LookupScratch testScratch;

template <typename Fn>
Lookup Run(Fn lookup, const std::string &word, const std::string &prefix) {
    static char scratch[1024];
    std::memset(scratch, kFiller, sizeof scratch);
    std::memcpy(scratch, prefix.data(), prefix.size());
    std::memcpy(scratch + prefix.size(), word.data(), word.size());
    testScratch.text = scratch;
    Lookup result{};
    result.first = static_cast<int16_t>(prefix.size() + 1);
    result.last = static_cast<int16_t>(prefix.size() + word.size());
    result.found = lookup(testScratch, result.first, result.last);
    const void *filler = std::memchr(scratch, kFiller, sizeof scratch);
    size_t used = filler ? static_cast<size_t>(static_cast<const char *>(filler) - scratch) : sizeof scratch;
    result.text.assign(scratch, used);
    return result;
}

Lookup Abbreviation(const std::string &word, const std::string &prefix = "((") {
    return Run(IsAbbreviation, word, prefix);
}

Lookup Spell(const std::string &key, const std::string &prefix = "") { return Run(SpellCharacter, key, prefix); }

TEST(Neosnbs, EveryListedWordIsFoundAndThePositionsStay) {
    std::vector<std::string> words = ReadList("neosnbs.txt");
    ASSERT_EQ(words.size(), 197u);
    for (const std::string &word : words) {
        Lookup r = Abbreviation(word);
        EXPECT_TRUE(r.found) << word;
        EXPECT_EQ(r.first, 3) << word;
        EXPECT_EQ(r.last, static_cast<int16_t>(2 + word.size())) << word;
        EXPECT_EQ(r.text, "((" + word) << "the lookup wrote into the text: " << word;
    }
}

TEST(Neosnbs, WordsNotOnTheListAreMissed) {
    const char *misses[] = {
        "mR.",     "miss.",    "MIss.",  "gen.",   "sat.", "sun.", "wed.", "N.B.", "etc.", "Profs.", "U.S.A.",
        "Mr",                             // no full stop
        ".",       "A",        ":",       // one character: the length-1 section is empty
        "A.K.A..", "Captain.",            // longer than six characters
        "1.",      "+Mr.",     "\xC9t.",  // first characters that start no word
        "Mr-",     "E.g1",     "M r.",    // later characters without a code
        "M\x01.",  "Mr\x7F",   "M\xFF.", "\xFFr.", "",
    };
    for (const char *word : misses) EXPECT_FALSE(Abbreviation(word).found) << Visible(word);
}

TEST(Neosnbs, ThePrefixIsNotPartOfTheWord) {
    EXPECT_TRUE(Abbreviation("Mr.", "").found);
    EXPECT_TRUE(Abbreviation("Mr.", "(((((((").found);
    // Only first to last counts: the text around it is not read.
    EXPECT_TRUE(Abbreviation("Mr.", "Capt").found);
    EXPECT_FALSE(Abbreviation("rs.", "M").found);

    char text[] = "Mr.";
    testScratch.text = text;
    int16_t first = 0, last = 2;  // positions count from 1: nothing before the text is read
    EXPECT_FALSE(IsAbbreviation(testScratch, first, last));
    first = 3, last = 1;
    EXPECT_FALSE(IsAbbreviation(testScratch, first, last));
}

TEST(Neosnbs, KeysArePackedSixBitsACode) {
    ASSERT_TRUE(Abbreviation("Mr.").found);
    EXPECT_EQ(testScratch.codes[0], 45);
    EXPECT_EQ(testScratch.codes[1], 0);
    EXPECT_EQ(testScratch.key[0], 0xB4);
    EXPECT_EQ(testScratch.key[1], 0x00);

    // Five codes fill 30 bits of four bytes; the packing writes a zero byte behind the key.
    const uint8_t codes[5] = {63, 0, 63, 1, 62};
    std::memcpy(testScratch.codes, codes, 5);
    std::memset(testScratch.key, 0xFF, 5);
    PackCodes(testScratch, 6, 5);
    const uint8_t expected[5] = {0xFC, 0x0F, 0xC1, 0xF8, 0x00};
    EXPECT_EQ(std::memcmp(testScratch.key, expected, 5), 0);
}

// The lookup's packing gives the generator's keys: for both code widths, every key length, and
// codes with high bits beyond the width (which neither takes).
TEST(Neosnbs, LookupPacksKeysAsTheGenerator) {
    const uint8_t patterns[][5] = {
        {63, 0, 63, 1, 62}, {1, 2, 3, 4, 5}, {0xFF, 0x80, 0x7F, 0x41, 0x3C}, {0, 0, 0, 0, 1}};
    for (int width : {kCharacterCodeWidth, kAbbreviationCodeWidth})
        for (int n = 1; n <= 5; ++n)
            for (const auto &codes : patterns) {
                uint8_t expected[6] = {};
                PackKey(codes, n, width, expected);
                std::memcpy(testScratch.codes, codes, 5);
                std::memset(testScratch.key, 0xFF, 5);
                PackCodes(testScratch, width, n);
                int bytes = (n * width + 7) / 8;
                EXPECT_EQ(std::memcmp(testScratch.key, expected, static_cast<size_t>(bytes) + 1), 0)
                    << "width " << width << ", " << n << " codes from " << int{codes[0]};
            }
}

TEST(Neosnbs, SectionsHaveTheirCountsSizesAndOffsets) {
    const int counts[] = {0, 52, 39, 80, 23, 3};
    const int keySizes[] = {0, 1, 2, 3, 3, 4};
    const int offsets[] = {0, 0, 52, 130, 370, 439};
    for (int s = 0; s < kAbbreviationMaxLength; ++s) {
        const AbbreviationSection &section = kNeosnbsSections[s];
        EXPECT_EQ(section.bounds[0], 0) << "length " << s + 1;
        EXPECT_EQ(section.bounds[kAbbreviationFirstCount], counts[s]) << "length " << s + 1;
        EXPECT_EQ(kNeosnbsKeySizes[s], keySizes[s]) << "length " << s + 1;
        EXPECT_EQ(section.poolOffset, offsets[s]) << "length " << s + 1;
    }
    EXPECT_EQ(kNeosnbsPoolSize, 451);
}

TEST(Spellmap, EveryNameComesOutExactly) {
    std::vector<std::string> lines = ReadList("spellmap.txt");
    ASSERT_EQ(lines.size(), 215u);
    std::set<int> listed;
    size_t longest = 0;
    std::string longestKey;
    for (const std::string &line : lines) {
        size_t blank = line.find(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        std::string key = line.substr(0, blank);
        std::string name = line.substr(line.find_first_not_of(' ', blank));
        listed.insert(std::stoi(key));
        if (name.size() > longest) longest = name.size(), longestKey = key;

        Lookup r = Spell(key);
        ASSERT_TRUE(r.found) << key;
        EXPECT_EQ(r.first, 1) << key;
        EXPECT_EQ(r.last, static_cast<int16_t>(name.size())) << key;
        EXPECT_EQ(testScratch.lastWritten, r.last) << key;
        EXPECT_EQ(r.text, name) << key << ": " << Visible(r.text) << " instead of " << Visible(name);
    }
    EXPECT_EQ(longest, 36u);
    EXPECT_EQ(longestKey, "161");

    // Every character code that is not listed has no name.
    for (int code = 0; code < 256; ++code) {
        if (listed.count(code)) continue;
        Lookup r = Spell(std::to_string(code));
        EXPECT_FALSE(r.found) << code;
        EXPECT_EQ(r.text, std::to_string(code)) << code;
    }
}

// The table by character code that the expansion reads is the packed lookup's answer, code for code.
TEST(Spellmap, NamesByCodeAreTheLookupsNames) {
    int named = 0;
    for (int code = 0; code < 256; ++code) {
        Lookup r = Spell(std::to_string(code));
        CharacterName name = NameOfCharacter(static_cast<uint8_t>(code));
        std::string byCode(name.text, name.length);
        EXPECT_EQ(byCode, r.found ? r.text : std::string()) << code;
        named += r.found;
    }
    EXPECT_EQ(named, 215);
}

TEST(Spellmap, KeysNotInTheTableAreMissedAndNothingIsWritten) {
    const char *misses[] = {"9",   "0",   "31", "127", "160", "065", "00", "1000",
                            "256", "999", "6a", "6 ",  "+65", "-1",  "",   "\xB9\xB2"};
    for (const char *key : misses) {
        Lookup r = Spell(key, "ab");
        EXPECT_FALSE(r.found) << Visible(key);
        EXPECT_EQ(r.first, 3) << Visible(key);
        EXPECT_EQ(r.last, static_cast<int16_t>(2 + std::strlen(key))) << Visible(key);
        EXPECT_EQ(r.text, std::string("ab") + key) << Visible(key);
    }
}

TEST(Spellmap, TheNameReplacesTheKeyAndLastMoves) {
    Lookup r = Spell("65");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.first, 1);
    EXPECT_EQ(r.last, 13);
    EXPECT_EQ(r.text, "'k\xE6-pI-t$l_'J");

    r = Spell("100");  // as long as its key
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.last, 3);
    EXPECT_EQ(r.text, "'di");

    r = Spell("161", "xy");  // the longest name, written from first on
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.last, 2 + 36);
    EXPECT_EQ(r.text, "xy'?^p-sYd_'d@n_`?Eks-kl$-'mJ-S$n_'mak");
}

TEST(Spellmap, KeysArePackedFourBitsADigit) {
    ASSERT_FALSE(Spell("127").found);
    EXPECT_EQ(testScratch.key[0], 0x27);
    EXPECT_EQ(testScratch.key[1], 0x00);
    ASSERT_TRUE(Spell("98").found);
    EXPECT_EQ(testScratch.key[0], 0x80);
}

TEST(Spellmap, SectionsHaveTheirCountsBasesAndOffsets) {
    const int counts[] = {0, 68, 147};
    const int bases[] = {0, 0, 68};
    const int keySizes[] = {0, 1, 1};
    for (int s = 0; s < kCharacterMaxLength; ++s) {
        const CharacterSection &section = kSpellmapSections[s];
        EXPECT_EQ(section.bounds[kCharacterFirstCount], counts[s]) << "length " << s + 1;
        EXPECT_EQ(section.entryBase, bases[s]) << "length " << s + 1;
        EXPECT_EQ(section.poolOffset, bases[s]) << "length " << s + 1;  // one key byte per entry
        EXPECT_EQ(kSpellmapKeySizes[s], keySizes[s]) << "length " << s + 1;
    }
    EXPECT_EQ(kSpellmapPoolSize, 215);
}

TEST(PackedFormat, ValueOffsetsAreTenBitsMostSignificantFirst) {
    // Eight values cover every bit alignment within the 16-bit words: 80 bits, five words.
    const uint16_t values[8] = {0x3FF, 0x001, 0x200, 0x155, 0x2AA, 0x000, 0x3FE, 0x0F0};
    uint16_t words[5] = {};
    for (int e = 0, bit = 0; e < 8; ++e)
        for (int b = 9; b >= 0; --b, ++bit)
            if ((values[e] >> b) & 1) words[bit / 16] |= static_cast<uint16_t>(0x8000 >> (bit % 16));
    for (unsigned e = 0; e < 8; ++e) EXPECT_EQ(ValueOffset(words, e), values[e]) << "entry " << e;
}

}  // namespace
