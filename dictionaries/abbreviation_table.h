// The abbreviation test's fast answer: the NEOSNBS words in the hash table the generator makes.
#pragma once

#include <cstdint>
#include <cstring>

#include "dictionaries/builtin_tables.h"
#include "dictionaries/packed_format.h"

// The abbreviation test of the length bytes at word: IsAbbreviation's answer for them, without
// packing codes or searching sections.
inline bool IsListedAbbreviation(const char *word, int length) {
    if (length == 2) {  // an initial, mostly: one bit
        uint16_t pair;
        std::memcpy(&pair, word, 2);
        return (kNeosnbsTwoByteWords[pair >> 3] >> (pair & 7)) & 1;
    }
    if (length < 1 || length > kAbbreviationMaxLength) return false;  // the key reads no byte then
    uint64_t key = AbbreviationKey(word, length);
    for (uint32_t slot = AbbreviationSlot(key);; slot = (slot + 1) & (kAbbreviationHashSlots - 1)) {
        if (kNeosnbsHashKeys[slot] == key) return true;
        if (kNeosnbsHashKeys[slot] == 0) return false;
    }
}
