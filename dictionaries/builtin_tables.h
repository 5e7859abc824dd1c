// The generated constant tables of the two built-in dictionaries (see generator/).
#pragma once

#include "dictionaries/packed_format.h"

// NEOSNBS, the abbreviation list.
extern const uint8_t kNeosnbsCodes[256];
extern const uint8_t kNeosnbsFirsts[256];
extern const uint8_t kNeosnbsKeySizes[kAbbreviationMaxLength];
extern const AbbreviationSection kNeosnbsSections[kAbbreviationMaxLength];
extern const uint8_t kNeosnbsPool[];
extern const uint16_t kNeosnbsPoolSize;
extern const uint64_t kNeosnbsHashKeys[kAbbreviationHashSlots];  // the same words by hash key
extern const uint8_t kNeosnbsTwoByteWords[kTwoByteWordBytes];    // ... and those of two bytes as bits

// SPELLMAP, the character names.
extern const uint8_t kSpellmapCodes[256];
extern const uint8_t kSpellmapFirsts[256];
extern const uint8_t kSpellmapKeySizes[kCharacterMaxLength];
extern const CharacterSection kSpellmapSections[kCharacterMaxLength];
extern const uint8_t kSpellmapPool[];
extern const uint16_t kSpellmapPoolSize;
extern const uint16_t kSpellmapValueIndex[];  // 10-bit value offsets, most significant bit first
extern const uint8_t kSpellmapValues[kValueAreaSize];
extern const uint8_t kSpellmapPairs[256][2];
// The same names by character code, unpacked (see NameOfCharacter).
extern const uint16_t kSpellmapNameStarts[257];
extern const uint8_t kSpellmapNameText[];
