// Spelled-character expansion: the bytes of SPELL=ON regions become their SPELLMAP names.
#include "output/spell_expansion.h"

#include <cstdint>
#include <cstring>

#include "core/fast_paths.h"
#include "dictionaries/packed_dictionary.h"

namespace {

constexpr int64_t kMaxPosition = INT32_MAX;

// Windows-1252 lower-casing: upper-case letters are spelled with their lower-case names.
uint8_t LowerCase(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 0x20;
    if (c == 0x8A || c == 0x8C) return c + 0x10;
    if (c == 0x9F) return 0xFF;
    return c;
}

// Region detection: calls spell(begin, end) for each stretch of relative positions to spell,
// in list order. SPELL=ON opens a region and any other MK_SPELL ends it; a pair of MK_SPELLMODE
// markers cuts its stretch out of an open region. Stretches are clipped to the text and start
// no earlier than the previous one ended, so no byte is spelled twice.
template <typename Spell>
void ForEachStretch(const MarkerList &markers, int64_t length, Spell spell) {
    const int64_t origin = markers.head->outStart;
    bool open = false, endKnown = false, closedBySpellMode = false, parity = false;
    int64_t begin = 0, end = 0, done = 0;
    for (const Marker *m = markers.head; m; m = m->next) {
        int64_t p = m->outStart - origin;
        if (m->kind == MK_SPELL && m->value == 1) {
            begin = p;
            open = true;
            endKnown = false;
        } else if (m->kind == MK_SPELL) {
            end = p;
            endKnown = true;
            closedBySpellMode = false;  // SPELL=OFF: a later MK_SPELLMODE must not resume the region
        } else if (m->kind == MK_SPELLMODE) {
            if (!parity && open) {
                end = p;
                endKnown = true;
                closedBySpellMode = true;
            } else if (parity && closedBySpellMode) {
                begin = p;
                open = true;
                endKnown = false;
                closedBySpellMode = false;
            }
            parity = !parity;
        }
        if (open && endKnown) {
            open = false;
            end = end < length ? end : length;
            if (begin < done) begin = done;
            if (begin < end) spell(begin, end);
            if (end > done) done = end;
        }
    }
    if (open) {
        if (begin < done) begin = done;
        if (begin < length) spell(begin, length);
    }
}

// The name of byte c, from SPELLMAP's constant table by character code; length 0 for none.
CharacterName NameOf(uint8_t c) { return NameOfCharacter(LowerCase(c)); }

// True when the chunk holds a stretch to spell. Only SPELL=ON opens a region (a spell-mode pair
// only resumes one), so most chunks are done with one look at the kinds.
bool HasStretch(const MarkerList &markers, int64_t length) {
    if (kFastPaths) {
        const Marker *opener = markers.head;
        while (opener && !(opener->kind == MK_SPELL && opener->value == 1)) opener = opener->next;
        if (!opener) return false;
    }
    bool anyStretch = false;
    ForEachStretch(markers, length, [&](int64_t, int64_t) { anyStretch = true; });
    return anyStretch;
}

// The names of one expansion: each byte value's name length is looked up once.
class Names {
public:
    Names() {
        for (int16_t &n : length_) n = -1;
    }
    // The length of c's name and its space, 0 when c has none.
    uint32_t LengthOf(uint8_t c) {
        if (length_[c] < 0) {
            uint32_t n = NameOf(c).length;
            length_[c] = static_cast<int16_t>(n ? n + 1 : 0);
        }
        return static_cast<uint32_t>(length_[c]);
    }
    // Writes c's name and a space at out; their length, 0 (nothing written) when c has none.
    uint32_t Spell(uint8_t c, char *out) {
        uint32_t n = LengthOf(c);
        if (n == 0) return 0;
        std::memcpy(out, NameOf(c).text, n - 1);
        out[n - 1] = ' ';
        return n;
    }

private:
    int16_t length_[256];
};

// First walk: how many bytes the names add to the text.
int64_t Growth(const MarkerList &markers, const uint8_t *region, int64_t length, Names &names) {
    int64_t growth = 0;
    ForEachStretch(markers, length, [&](int64_t begin, int64_t end) {
        for (int64_t d = begin; d < end; ++d) {
            uint32_t n = names.LengthOf(region[d]);
            if (n) growth += n - 1;
        }
    });
    return growth;
}

// Second walk: writes the new text. Each old byte, once copied, is replaced by its growth, so that
// the old text then serves as the growth table of the marker walk.
void WriteSpelled(char *text, const MarkerList &markers, uint8_t *region, int64_t length, Names &names) {
    char *out = text;
    int64_t copied = 0;
    auto copyUnspelled = [&](int64_t end) {
        std::memcpy(out, region + copied, static_cast<size_t>(end - copied));
        std::memset(region + copied, 0, static_cast<size_t>(end - copied));
        out += end - copied;
        copied = end;
    };
    ForEachStretch(markers, length, [&](int64_t begin, int64_t end) {
        copyUnspelled(begin);
        for (int64_t d = begin; d < end; ++d) {
            uint32_t n = names.Spell(region[d], out);
            if (n) {
                out += n;
                region[d] = static_cast<uint8_t>(n - 1);
            } else {
                *out++ = static_cast<char>(region[d]);
                region[d] = 0;
            }
        }
        copied = end;
    });
    copyUnspelled(length);
    *out = '\0';
}

// Marker walk: a marker moves by the growth of the bytes before it, so one at a spelled byte
// points at the first character of the name. Lists are in text order, so the sweep is linear.
void MoveMarkers(MarkerList &markers, const uint8_t *growthTable, int64_t length, int64_t growth) {
    const int64_t origin = markers.head->outStart;
    int64_t swept = 0, shift = 0;
    for (Marker *m = markers.head; m; m = m->next) {
        int64_t p = m->outStart - origin;
        if (p <= 0) continue;
        if (p < swept) swept = shift = 0;
        for (; swept < p && swept < length; ++swept) shift += growthTable[swept];
        m->outStart = static_cast<int32_t>(m->outStart + shift);
    }
    if (markers.head->kind == MK_CHUNK) markers.head->outLen = static_cast<int32_t>(markers.head->outLen + growth);
}

}  // namespace

void ExpandSpelledText(char *&chunkText, uint32_t &chunkLength, MarkerList &markers, const ResourceTable &table) {
    if (!chunkText || !markers.head) return;
    const int64_t length = chunkLength;
    auto *region = reinterpret_cast<uint8_t *>(chunkText);
    if (!HasStretch(markers, length)) return;

    Names names;
    int64_t growth = Growth(markers, region, length, names);

    // Every position must stay within the 32-bit fields, and the new text is allocated once.
    int64_t highest = 0;
    for (const Marker *m = markers.head; m; m = m->next)
        if (m->outStart > highest) highest = m->outStart;
    int64_t newLength = length + growth;
    char *text = nullptr;
    if (growth > 0 && newLength < kMaxPosition && highest + growth <= kMaxPosition)
        text = static_cast<char *>(Allocate(table, static_cast<uint32_t>(newLength) + 1));
    if (text) {
        WriteSpelled(text, markers, region, length, names);
        MoveMarkers(markers, region, length, growth);
        Release(table, chunkText);
        chunkText = text;
        chunkLength = static_cast<uint32_t>(newLength);
    }
}
