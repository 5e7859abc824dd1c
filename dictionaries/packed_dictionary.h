// The packed dictionary format shared by the built-in dictionaries, and their lookups.
#pragma once

#include <cstdint>

// Working state of one lookup. Each caller owns its own (the scanner's sentence-end test, the
// spelled-character expansion), so lookups on different threads never share one.
struct LookupScratch {
    char *text;           // the text that holds the word being looked up
    uint8_t codes[5];     // code sequence of the current word
    uint8_t key[5];       // packed key, with room for the zero byte the packing writes
    char expansion[64];   // character-name expansion area
    int16_t lastWritten;  // position of the last byte the character lookup wrote
};

// Abbreviation test on text[first..last] (from 1, inclusive) of the scratch text.
bool IsAbbreviation(LookupScratch &scratch, int16_t &first, int16_t &last);
// Character-name lookup on the decimal key text[first..last]; on a hit the name is written
// over the scratch text from first on and last moves to its final character.
bool SpellCharacter(LookupScratch &scratch, int16_t &first, int16_t &last);

// The name of a character code, as SpellCharacter finds it for the code's decimal key, from a
// constant table that the generator makes from the same list; length 0 where there is none.
struct CharacterName {
    const char *text;
    uint32_t length;
};
CharacterName NameOfCharacter(uint8_t code);

// --- the common format, for the two dictionaries and their tests ---

// One length section, whatever the dictionary's record layout.
struct SectionView {
    uint16_t poolOffset;
    const uint8_t *bounds;  // range starts per first-character index, then the entry count
    uint8_t entryBase;      // global number of the first entry (0 where there are no values)
};

// A packed dictionary's constant tables.
struct PackedDictionary {
    const uint8_t *codes;   // code per byte value, kNoCode for none
    const uint8_t *firsts;  // first-character index per byte value, kNoCode for none
    int codeWidth;
    int maxLength;
    const uint8_t *keySizes;  // by length - 1
    const uint8_t *pool;
    SectionView (*section)(int length);
};

constexpr int kLookupMiss = -1;

// Packs the first n codes of the scratch, width bits each, into the scratch key.
void PackCodes(LookupScratch &scratch, int width, int n);
// Lower-bound search of the scratch key among the section-local entries lo..hi (lo <= hi) whose
// keys start at pool + poolOffset; the matching entry's index, or kLookupMiss.
int SearchSection(const LookupScratch &scratch, const uint8_t *pool, uint16_t poolOffset, uint8_t lo, uint8_t hi,
                  uint8_t keySize);
// The 10-bit value offset of a global entry in a packed value index.
uint16_t ValueOffset(const uint16_t *valueIndex, unsigned entry);
// The common lookup of text[first..last] of the scratch text: the section-local index of the
// entry (and its section in *section), or kLookupMiss.
int LookUpWord(LookupScratch &scratch, const PackedDictionary &dictionary, int first, int last, SectionView *section);
