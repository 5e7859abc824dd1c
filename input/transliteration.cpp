// Lookup in the generated transliteration table.
#include "input/transliteration.h"

#include <algorithm>

namespace tppin {

bool FindTransliteration(uint32_t c, std::string_view &bytes) {
    const TransliterationEntry *end = kTransliterations + kTransliterationCount;
    // The binary search needs the table sorted by character. It stops at the first entry not below
    // c, which may be the end or a larger character, hence both checks.
    const TransliterationEntry *entry = std::lower_bound(
        kTransliterations, end, c, [](const TransliterationEntry &e, uint32_t key) { return e.character < key; });
    if (entry == end || entry->character != c) return false;
    bytes = std::string_view(kTransliterationText + entry->offset, entry->length);
    return true;
}

}  // namespace tppin
