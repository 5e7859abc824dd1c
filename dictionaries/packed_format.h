// Constant-data layout of the packed dictionaries, shared by the table generator and the lookups.
#pragma once

#include <cstdint>
#include <cstring>

// Marks "no code" in a code table and "starts no word" in a first-character table.
constexpr uint8_t kNoCode = 255;

// NEOSNBS: abbreviations of 1 to 6 characters, 52 first characters, 6-bit codes.
constexpr int kAbbreviationMaxLength = 6;
constexpr int kAbbreviationCodeWidth = 6;
constexpr int kAbbreviationFirstCount = 52;
constexpr int kAbbreviationSectionLimit = 128;

struct AbbreviationSection {
    uint16_t poolOffset;  // first key of the section in the key pool
    uint8_t bounds[56];   // range starts per first-character index, then the entry count
};
static_assert(sizeof(AbbreviationSection) == 58, "section record is 2 + 56 bytes");

// NEOSNBS's words again in a hash table, for the common test of a word without packing its codes:
// each word held as one key, its length in the low byte and its bytes above, first to last; open
// addressing with linear probing, zero for an empty slot (no word is empty, so no key is zero).
constexpr int kAbbreviationHashBits = 10;
constexpr uint32_t kAbbreviationHashSlots = 1u << kAbbreviationHashBits;
static_assert(kAbbreviationMaxLength * kAbbreviationSectionLimit < static_cast<int>(kAbbreviationHashSlots),
              "a slot stays empty however full the sections are, so that every probe ends");
static_assert(kAbbreviationMaxLength <= 7, "a key holds the length and up to seven bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a key's first byte is the lowest of a load");

// The key of the length bytes at word (1 to 7). They are read as two loads of two or four bytes
// that overlap where the word is shorter than both together: the bytes they share are the same,
// so or-ing them gives each byte once. Nothing outside the word is read.
inline uint64_t AbbreviationKey(const char *word, int length) {
    uint64_t bytes;
    if (length >= 4) {
        uint32_t front, back;
        std::memcpy(&front, word, 4);
        std::memcpy(&back, word + length - 4, 4);
        bytes = front | static_cast<uint64_t>(back) << (8 * (length - 4));
    } else if (length >= 2) {
        uint16_t front, back;
        std::memcpy(&front, word, 2);
        std::memcpy(&back, word + length - 2, 2);
        bytes = static_cast<uint64_t>(front) | static_cast<uint64_t>(back) << (8 * (length - 2));
    } else {
        bytes = static_cast<unsigned char>(word[0]);
    }
    return bytes << 8 | static_cast<uint64_t>(length);
}

// The words of two bytes once more, one bit each: bit i of the bitset, for i the two bytes read
// as one number (the first byte the lower), the initials among them.
constexpr uint32_t kTwoByteWordBytes = 65536 / 8;

// The slot where a key's probe starts.
inline uint32_t AbbreviationSlot(uint64_t key) {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kAbbreviationHashBits));
}

// SPELLMAP: decimal character codes of 1 to 3 digits, 9 first characters, 4-bit codes.
constexpr int kCharacterMaxLength = 3;
constexpr int kCharacterCodeWidth = 4;
constexpr int kCharacterFirstCount = 9;
constexpr int kCharacterSectionLimit = 255;
constexpr int kCharacterPoolLimit = 256;  // pool offsets are 8 bits
constexpr int kValueAreaSize = 1024;      // value offsets are 10 bits
constexpr uint8_t kValueEnd = 5;          // ends each value string
constexpr uint8_t kLiteralMark = 0x20;    // first byte of a literal's pair-table entry
constexpr int kExpansionSize = 64;        // expansion area of the lookup scratch

struct CharacterSection {
    uint8_t entryBase;   // global number of the section's first entry
    uint8_t poolOffset;  // first key of the section in the key pool
    uint8_t bounds[10];  // range starts per first-character index, then the entry count
};
static_assert(sizeof(CharacterSection) == 12, "section record is 1 + 1 + 10 bytes");

// Bytes of a key for words of a given length: the codes after the first character.
constexpr int KeySize(int length, int codeWidth) { return ((length - 1) * codeWidth + 7) / 8; }

// Packs n codes of width bits, most significant bit first, into key; the last byte is padded
// with zero bits and one zero byte follows the key.
inline void PackKey(const uint8_t *codes, int n, int width, uint8_t *key) {
    int bytes = (n * width + 7) / 8;
    for (int i = 0; i <= bytes; ++i) key[i] = 0;
    int bit = 0;
    for (int i = 0; i < n; ++i)
        for (int b = width - 1; b >= 0; --b, ++bit)
            if ((codes[i] >> b) & 1) key[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
}

// Expands the value string at value (up to its kValueEnd byte, before end) through the pair
// table into out, depth-first from the left so that the literals come out in reading order.
// Returns the number of characters, or -1 when the string is unterminated or does not fit
// into capacity bytes.
inline int ExpandPairs(const uint8_t *value, const uint8_t *end, const uint8_t (*pairs)[2], uint8_t *out,
                       int capacity) {
    int j = 0, k = 0;
    for (;; ++value) {
        if (value == end) return -1;
        if (*value == kValueEnd) break;
        if (j == capacity) return -1;
        out[j++] = *value;
        while (k < j) {
            const uint8_t *pair = pairs[out[k]];
            if (pair[0] == kLiteralMark) {
                ++k;
                continue;
            }
            if (j == capacity) return -1;
            for (int m = j; m > k + 1; --m) out[m] = out[m - 1];
            out[k] = pair[0];
            out[k + 1] = pair[1];
            ++j;
        }
    }
    return j;
}
