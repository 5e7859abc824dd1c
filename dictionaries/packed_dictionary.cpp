// Placeholder until the built-in dictionaries land.
#include "dictionaries/packed_dictionary.h"

LookupScratch gLookupScratch;
bool IsAbbreviation(int16_t &, int16_t &) { return false; }
bool SpellCharacter(int16_t &, int16_t &) { return false; }
