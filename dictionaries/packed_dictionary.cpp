// The packed dictionary format: key packing, section search, value index, the common lookup.
#include "dictionaries/packed_dictionary.h"

#include "core/fast_paths.h"
#include "dictionaries/packed_format.h"

void PackCodes(LookupScratch &scratch, int width, int n) {
    // The codes shifted into one word, the first the most significant, and written out a byte at
    // a time: PackKey's key without a test for every bit. Every sentence end asks for one.
    if (kFastPaths && n * width <= 56) {
        // At most 56 bits come in and the padding rounds up to whole bytes, so the word cannot
        // overflow.
        uint64_t bits = 0;
        for (int i = 0; i < n; ++i) bits = bits << width | (scratch.codes[i] & ((1u << width) - 1));
        int bytes = (n * width + 7) / 8;
        // Moves the padding to the low end, so the first code stays on top. At width 6, codes 1
        // and 2 give 0x42 in 12 bits; shifted by 4 that is 0x420, written as 0x04, 0x20.
        bits <<= bytes * 8 - n * width;
        for (int i = 0; i < bytes; ++i) scratch.key[i] = static_cast<uint8_t>(bits >> (8 * (bytes - 1 - i)));
        scratch.key[bytes] = 0;
        return;
    }
    PackKey(scratch.codes, n, width, scratch.key);
}

// Binary search with hi as the last candidate, not one past it. The caller must pass lo <= hi and
// a key size of at least 1, since one entry is compared even when the range is a single key. The
// result counts from the section's start.
int SearchSection(const LookupScratch &scratch, const uint8_t *pool, uint16_t poolOffset, uint8_t lo, uint8_t hi,
                  uint8_t keySize) {
    const uint8_t *key = scratch.key;
    const uint8_t *keys = pool + poolOffset;
    while (lo < hi) {
        uint8_t mid = static_cast<uint8_t>(lo + (hi - lo) / 2);
        const uint8_t *entry = keys + mid * keySize;
        int at = 0;
        while (at < keySize - 1 && key[at] == entry[at]) ++at;
        if (key[at] > entry[at])
            lo = static_cast<uint8_t>(mid + 1);
        else
            hi = mid;
    }
    const uint8_t *entry = keys + lo * keySize;
    for (int at = 0; at < keySize; ++at)
        if (key[at] != entry[at]) return kLookupMiss;
    return lo;
}

uint16_t ValueOffset(const uint16_t *valueIndex, unsigned entry) {
    // Ten bits fit in one word up to s = 6. Entry 1 has s = 10: the low six bits of word 0 move up
    // by 4, and the top four of word 1 fill in below.
    unsigned k = (10 * entry) / 16, s = (10 * entry) % 16;
    if (s <= 6) return static_cast<uint16_t>((valueIndex[k] >> (6 - s)) & 0x3FF);
    unsigned high = (valueIndex[k] & (0xFFFFu >> s)) << (s - 6);
    return static_cast<uint16_t>(high + (valueIndex[k + 1] >> (22 - s)));
}

// Positions count from 1 and include last. The section is filled in after the first character
// passes, so callers may use it after a hit but not after a miss.
int LookUpWord(LookupScratch &scratch, const PackedDictionary &dictionary, int first, int last, SectionView *section) {
    int length = last - first + 1;
    if (first < 1 || length < 1 || length > dictionary.maxLength) return kLookupMiss;
    const auto *word = reinterpret_cast<const uint8_t *>(scratch.text) + first - 1;
    for (int i = 0; i < length; ++i)
        if (word[i] < 33 || word[i] > 254) return kLookupMiss;

    uint8_t index = dictionary.firsts[word[0]];
    if (index == kNoCode) return kLookupMiss;
    *section = dictionary.section(length);
    int lo = section->bounds[index], hi = section->bounds[index + 1] - 1;
    if (lo > hi) return kLookupMiss;
    // The first character is the whole word, and duplicates are refused, so the range holds that
    // one entry and there is no key to compare.
    if (length == 1) return lo;

    for (int i = 1; i < length; ++i) {
        uint8_t code = dictionary.codes[word[i]];
        if (code == kNoCode) return kLookupMiss;
        scratch.codes[i - 1] = code;
    }
    PackCodes(scratch, dictionary.codeWidth, length - 1);
    return SearchSection(scratch, dictionary.pool, section->poolOffset, static_cast<uint8_t>(lo),
                         static_cast<uint8_t>(hi), dictionary.keySizes[length - 1]);
}
