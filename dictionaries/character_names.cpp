// SPELLMAP: the spoken names of characters, keyed by the decimal character code.
#include <cstring>

#include "dictionaries/builtin_tables.h"
#include "dictionaries/packed_dictionary.h"

namespace {

static_assert(kCharacterMaxLength - 1 <= static_cast<int>(sizeof LookupScratch::codes),
              "the scratch holds the codes of the longest key");
static_assert(kExpansionSize == sizeof LookupScratch::expansion, "expansion area of the scratch");

// The entry base counts the keys of shorter lengths, so that base plus section index numbers a key
// across the whole dictionary.
SectionView CharacterSectionOf(int length) {
    const CharacterSection &section = kSpellmapSections[length - 1];
    return SectionView{section.poolOffset, section.bounds, section.entryBase};
}

const PackedDictionary kSpellmap{kSpellmapCodes,    kSpellmapFirsts, kCharacterCodeWidth, kCharacterMaxLength,
                                 kSpellmapKeySizes, kSpellmapPool,   CharacterSectionOf};

}  // namespace

bool SpellCharacter(LookupScratch &scratch, int16_t &first, int16_t &last) {
    SectionView section;
    int index = LookUpWord(scratch, kSpellmap, first, last, &section);
    if (index == kLookupMiss) return false;

    // The generator wrote the value offsets in this numbering: with an entry base of 9, index 4
    // reads offset 13.
    unsigned entry = section.entryBase + static_cast<unsigned>(index);
    uint16_t offset = ValueOffset(kSpellmapValueIndex, entry);
    auto *expansion = reinterpret_cast<uint8_t *>(scratch.expansion);
    int length = ExpandPairs(kSpellmapValues + offset, kSpellmapValues + kValueAreaSize, kSpellmapPairs, expansion,
                             kExpansionSize);
    // The text and last are still untouched here, so a failed expansion looks to the caller like a
    // missing key.
    if (length < 0) return false;

    // The name replaces the key; an empty name would leave a single "~".
    std::memcpy(scratch.text + first - 1, expansion, length);
    // Positions count from 1. With first 5, a name of four bytes ends at 8; an empty one gives
    // lastWritten 4 and newLast 5, and the loop puts "~" at position 5.
    int lastWritten = first + length - 1;
    int newLast = lastWritten > first ? lastWritten : first;
    for (int position = lastWritten + 1; position <= newLast; ++position) scratch.text[position - 1] = '~';
    scratch.lastWritten = static_cast<int16_t>(lastWritten);
    last = static_cast<int16_t>(newLast);
    return true;
}

// The index code + 1 is computed as int, so code 255 reads the last of the 257 starts instead of
// wrapping to 0. The text has no NUL, so callers must use the length, which is 0 for a code
// without a name.
CharacterName NameOfCharacter(uint8_t code) {
    uint16_t start = kSpellmapNameStarts[code];
    return CharacterName{reinterpret_cast<const char *>(kSpellmapNameText) + start,
                         static_cast<uint32_t>(kSpellmapNameStarts[code + 1] - start)};
}
