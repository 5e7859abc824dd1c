// The packed dictionary format shared by the built-in dictionaries, and their lookups.
#pragma once

#include <cstdint>

// Process-wide scratch of the lookups (one lookup at a time in the whole process).
struct LookupScratch {
    char *text;            // the text that holds the word being looked up
    uint8_t codes[5];      // code sequence of the current word
    uint8_t key[5];        // packed key, with room for the zero byte the packing writes
    char expansion[64];    // character-name expansion area
    int16_t lastWritten;   // position of the last byte the character lookup wrote
};

extern LookupScratch gLookupScratch;

// Abbreviation test on text[first..last] (from 1, inclusive) of the scratch text.
bool IsAbbreviation(int16_t &first, int16_t &last);
// Character-name lookup on the decimal key text[first..last]; on a hit the name is written
// over the scratch text from first on and last moves to its final character.
bool SpellCharacter(int16_t &first, int16_t &last);
