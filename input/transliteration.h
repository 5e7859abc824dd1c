// The table of Windows-1252 spellings for characters outside Windows-1252, generated at build time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tppin {

struct TransliterationEntry {
    uint32_t character;
    uint32_t offset;  // into kTransliterationText
    uint32_t length;
};

extern const TransliterationEntry kTransliterations[];
extern const size_t kTransliterationCount;
extern const char kTransliterationText[];

// True with the Windows-1252 bytes that stand for c (none for a mark or an invisible format
// character); false when the table has no entry for c.
bool FindTransliteration(uint32_t c, std::string_view &bytes);

}  // namespace tppin
