// NEOSNBS: the abbreviations that do not end a sentence, looked up in their packed tables.
#include "dictionaries/builtin_tables.h"
#include "dictionaries/packed_dictionary.h"

namespace {

// LookUpWord codes the characters after the first, so the scratch needs one code fewer than the
// longest word has.
static_assert(kAbbreviationMaxLength - 1 <= static_cast<int>(sizeof LookupScratch::codes),
              "the scratch holds the codes of the longest abbreviation");

// LookUpWord checks the length before calling, so length - 1 stays within the table. The entry
// base is 0 because abbreviations have no values to find.
SectionView AbbreviationSectionOf(int length) {
    const AbbreviationSection &section = kNeosnbsSections[length - 1];
    return SectionView{section.poolOffset, section.bounds, 0};
}

const PackedDictionary kNeosnbs{kNeosnbsCodes,    kNeosnbsFirsts, kAbbreviationCodeWidth, kAbbreviationMaxLength,
                                kNeosnbsKeySizes, kNeosnbsPool,   AbbreviationSectionOf};

}  // namespace

// The index is the word's place within its length section. The generator refuses sections above
// the same limit.
bool IsAbbreviation(LookupScratch &scratch, int16_t &first, int16_t &last) {
    SectionView section;
    int index = LookUpWord(scratch, kNeosnbs, first, last, &section);
    return index != kLookupMiss && index < kAbbreviationSectionLimit;
}
