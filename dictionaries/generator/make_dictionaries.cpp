// Build-machine generator: turns the NEOSNBS and SPELLMAP word lists into packed C++ tables.
//
// Usage: make_dictionaries NEOSNBS-LIST SPELLMAP-LIST OUTPUT.cpp
// Lists hold one entry a line ("#" starts a comment line); a SPELLMAP line is the decimal key,
// blanks, and the name. A list that breaks a rule of the packed format stops the build with a
// message naming the file and line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dictionaries/packed_format.h"

namespace {

// Which bytes may begin a word, which may follow, and the limits of one dictionary.
struct Alphabet {
    int maxLength;
    // Bits that a character after the first takes in a packed key.
    int codeWidth;
    // How many first-character indexes there are; the section bounds have one element more.
    int firstCount;
    // Most words of a single length that the format takes.
    int sectionLimit;
    // Index of a byte as first character, or kNoCode where it cannot begin a word.
    uint8_t firsts[256];
    // Code of a byte in a later position, or kNoCode. It is separate from the first-character
    // index: an abbreviation's 'b' is 27 in front and 29 further on.
    uint8_t codes[256];
};

// Letters alone can begin an abbreviation, while '.' and ':' may follow. The numbers also set the
// sort order within a section: capitals come before small letters, and the two marks before both.
Alphabet AbbreviationAlphabet() {
    Alphabet a{
        kAbbreviationMaxLength, kAbbreviationCodeWidth, kAbbreviationFirstCount, kAbbreviationSectionLimit, {}, {}};
    std::fill(a.firsts, a.firsts + 256, kNoCode);
    std::fill(a.codes, a.codes + 256, kNoCode);
    for (int c = 0; c < 26; ++c) {
        a.firsts['A' + c] = static_cast<uint8_t>(c);
        a.firsts['a' + c] = static_cast<uint8_t>(26 + c);
        a.codes['A' + c] = static_cast<uint8_t>(2 + c);
        a.codes['a' + c] = static_cast<uint8_t>(28 + c);
    }
    a.codes['.'] = 0;
    a.codes[':'] = 1;
    return a;
}

// No key can begin with '0', so "0" and "065" are refused while "65" passes. A character code thus
// has one spelling, and the duplicate test on spellings also catches repeated codes.
Alphabet CharacterAlphabet() {
    Alphabet a{kCharacterMaxLength, kCharacterCodeWidth, kCharacterFirstCount, kCharacterSectionLimit, {}, {}};
    std::fill(a.firsts, a.firsts + 256, kNoCode);
    std::fill(a.codes, a.codes + 256, kNoCode);
    for (int d = 0; d < 10; ++d) a.codes['0' + d] = static_cast<uint8_t>(d);
    for (int d = 1; d < 10; ++d) a.firsts['0' + d] = static_cast<uint8_t>(d - 1);
    return a;
}

// The characters of the names: each stands for itself in the value strings.
const std::string kNameCharacters = "$'-?@^_`DEIJNOQSTUYZabdefghijklmnoprstuvwyz\xE6\xE9\xFA";

// Entries and the value order point to these objects, so a list must stay alive and must not grow
// once PackWords has run over it.
struct Line {
    // Borrowed from argv, which lasts as long as the program.
    const char *file;
    int number;
    std::string word;
    std::string value;
};

// Ends the process with status 1, so code after a failed check may rely on the condition holding.
// Nothing has been written to the output at the time the lists are checked.
[[noreturn]] void Fail(const Line &line, const std::string &message) {
    std::fprintf(stderr, "%s:%d: error: %s\n", line.file, line.number, message.c_str());
    std::exit(1);
}

[[noreturn]] void Fail(const std::string &message) {
    std::fprintf(stderr, "make_dictionaries: error: %s\n", message.c_str());
    std::exit(1);
}

// The parameter is unsigned so that a byte above 127 prints as 0xE6 and not as a sign-extended
// number. 'A' gives 'A' (0x41); blanks and control bytes show as hex alone.
std::string Show(uint8_t c) {
    char text[16];
    if (c > 32 && c < 127)
        std::snprintf(text, sizeof text, "'%c' (0x%02X)", c, c);
    else
        std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

// Reads the entries of a list: fields split at blanks, one field per line or two with values.
std::vector<Line> ReadList(const char *path, bool withValue) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(std::string("cannot read ") + path);
    std::vector<Line> lines;
    std::string text;
    // Comment and empty lines are counted too, so the number in a message is the line's place in
    // the file.
    for (int number = 1; std::getline(in, text); ++number) {
        // The file is opened in binary mode, so a CRLF line end leaves its '\r' here, where it
        // would become part of the last field.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // "#" starts a comment in the first column alone. A line of nothing but blanks is not
        // skipped: it yields no fields and fails the count below.
        if (text.empty() || text[0] == '#') continue;
        std::vector<std::string> fields;
        size_t at = 0;
        while (at < text.size()) {
            size_t start = text.find_first_not_of(" \t", at);
            // Nothing but trailing blanks is left; they add no field.
            if (start == std::string::npos) break;
            size_t end = text.find_first_of(" \t", start);
            if (end == std::string::npos) end = text.size();
            fields.push_back(text.substr(start, end - start));
            at = end;
        }
        Line line{path, number, fields.empty() ? "" : fields[0], ""};
        size_t expected = withValue ? 2 : 1;
        // A name cannot contain a blank, since its second part would count as a third field and be
        // refused here.
        if (fields.size() != expected) Fail(line, withValue ? "expected a key and a name" : "expected one word");
        if (withValue) line.value = fields[1];
        lines.push_back(line);
    }
    return lines;
}

// One word ready for sorting and packing. The line pointer leads back to the list for messages and
// for the name.
struct Entry {
    const Line *line;
    uint8_t first;               // first-character index
    std::vector<uint8_t> codes;  // codes of the characters after the first
};

// A dictionary's keys in the packed layout.
struct PackedKeys {
    std::vector<std::vector<Entry>> sections;  // by length - 1, each in key order
    std::vector<std::vector<int>> bounds;      // by length - 1: firstCount + 1 range bounds
    // By length - 1: the byte in the pool where the section's keys start.
    std::vector<int> poolOffsets;
    // By length - 1: the number of entries in the shorter sections.
    std::vector<int> entryBases;
    // By length - 1: bytes per key, the same for the whole section, so that a key is found by
    // multiplying its index.
    std::vector<int> keySizes;
    // The keys of the sections one after another, without their first characters.
    std::vector<uint8_t> pool;
};

// A line's word as an entry: its length checked and its characters coded.
Entry EntryOf(const Line &line, const Alphabet &alphabet) {
    const std::string &word = line.word;
    int length = static_cast<int>(word.size());
    if (length < 1 || length > alphabet.maxLength)
        Fail(line, "\"" + word + "\" has " + std::to_string(length) + " characters; words have 1 to " +
                       std::to_string(alphabet.maxLength));
    // The length test above guarantees a first character. The cast keeps a byte above 127 from
    // becoming a negative index where char is signed.
    Entry entry{&line, alphabet.firsts[static_cast<uint8_t>(word[0])], {}};
    if (entry.first == kNoCode) Fail(line, "\"" + word + "\": character " + Show(word[0]) + " cannot begin a word");
    for (size_t i = 1; i < word.size(); ++i) {
        uint8_t code = alphabet.codes[static_cast<uint8_t>(word[i])];
        if (code == kNoCode) Fail(line, "\"" + word + "\": character " + Show(word[i]) + " has no code");
        entry.codes.push_back(code);
    }
    return entry;
}

// Sorts the words into sections by length, then lays the sections out in order of length. The
// first character is not stored in a key: it is known from the range of the section the key lies
// in.
PackedKeys PackWords(const std::vector<Line> &lines, const Alphabet &alphabet) {
    PackedKeys packed;
    packed.sections.resize(alphabet.maxLength);
    for (const Line &line : lines) {
        Entry entry = EntryOf(line, alphabet);  // checks the length first
        packed.sections[line.word.size() - 1].push_back(std::move(entry));
    }

    // offset runs in bytes of the pool, base in entries; both cover the sections already laid out.
    int offset = 0, base = 0;
    for (int length = 1; length <= alphabet.maxLength; ++length) {
        std::vector<Entry> &section = packed.sections[length - 1];
        // SearchSection compares packed keys byte by byte. Within a section the code lists are
        // equally long and are packed first code highest, so this order is the order of those
        // bytes inside a first-character range.
        auto before = [](const Entry &a, const Entry &b) {
            return std::tie(a.first, a.codes) < std::tie(b.first, b.codes);
        };
        std::stable_sort(section.begin(), section.end(), before);
        // Equal words are neighbours after sorting, and neighbours not in strict order are equal.
        // The stable sort keeps list order among them, so the message names the repeated line and
        // not the first one.
        for (size_t i = 1; i < section.size(); ++i)
            if (!before(section[i - 1], section[i]))
                Fail(*section[i].line, "\"" + section[i].line->word + "\" is listed twice");
        if (static_cast<int>(section.size()) > alphabet.sectionLimit)
            Fail(*section.back().line, "the section of length " + std::to_string(length) + " has " +
                                           std::to_string(section.size()) + " entries; at most " +
                                           std::to_string(alphabet.sectionLimit) + " fit");

        // bounds[i] counts the entries whose first index is below i, so index i owns bounds[i] up
        // to bounds[i + 1] - 1. First indexes 0, 0, 2 with a firstCount of 3 give 0, 2, 2, 3:
        // index 1 gets the empty range 2 to 1, which LookUpWord takes as a miss.
        std::vector<int> bounds(alphabet.firstCount + 1, 0);
        for (int i = 0; i <= alphabet.firstCount; ++i)
            for (const Entry &entry : section) bounds[i] += entry.first < i;
        packed.bounds.push_back(bounds);

        int keySize = KeySize(length, alphabet.codeWidth);
        packed.keySizes.push_back(keySize);
        packed.poolOffsets.push_back(offset);
        packed.entryBases.push_back(base);
        for (const Entry &entry : section) {
            uint8_t key[8];
            PackKey(entry.codes.data(), length - 1, alphabet.codeWidth, key);
            packed.pool.insert(packed.pool.end(), key, key + keySize);
        }
        offset += static_cast<int>(section.size()) * keySize;
        base += static_cast<int>(section.size());
    }
    return packed;
}

// The SPELLMAP values: byte-pair coded strings, their offsets, and the pair table.
struct PackedValues {
    // The coded names one after another, each closed by kValueEnd.
    std::vector<uint8_t> area;
    std::vector<int> offsets;  // by global entry
    // The two codes a pair code stands for. kLiteralMark in the first place means that the byte
    // stands for itself.
    uint8_t pairs[256][2];
};

// The string with each pair first, second (left to right, not overlapping) replaced by code.
std::vector<uint8_t> MergePair(const std::vector<uint8_t> &s, uint8_t first, uint8_t second, uint8_t code) {
    std::vector<uint8_t> merged;
    for (size_t i = 0; i < s.size(); ++i) {
        // The second byte is skipped after a match, so it cannot start another pair: with the pair
        // a, a the string "aaa" becomes the code followed by one "a".
        if (i + 1 < s.size() && s[i] == first && s[i + 1] == second) {
            merged.push_back(code);
            ++i;
        } else {
            merged.push_back(s[i]);
        }
    }
    return merged;
}

// Every name must come back exactly through the lookup's own expansion.
void CheckExpansions(const PackedValues &packed, const std::vector<const Line *> &entries) {
    for (size_t e = 0; e < entries.size(); ++e) {
        uint8_t out[kExpansionSize];
        const uint8_t *area = packed.area.data();
        // The limit passed is the end of the packed area, not of this name, so a name missing its
        // end mark would run into the next one and fail the comparison.
        int n = ExpandPairs(area + packed.offsets[e], area + packed.area.size(), packed.pairs, out, kExpansionSize);
        if (n < 0 || std::string(out, out + n) != entries[e]->value)
            Fail(*entries[e], "the name of " + entries[e]->word + " does not expand exactly within " +
                                  std::to_string(kExpansionSize) + " characters");
    }
}

// Gives each repeated pair of adjacent codes, most frequent first, one of the free codes.
PackedValues PackValues(const std::vector<const Line *> &entries) {
    // Starts as the plain bytes of the names, in entry order; the loop below shortens the strings
    // in place.
    std::vector<std::vector<uint8_t>> strings;
    for (const Line *line : entries) {
        // Bytes outside the name characters are free to become pair codes. Such a byte in a name
        // would be expanded as a pair, so it has to stop the build here.
        for (char c : line->value)
            if (kNameCharacters.find(c) == std::string::npos)
                Fail(*line, "name of " + line->word + ": character " + Show(c) + " has no code");
        strings.emplace_back(line->value.begin(), line->value.end());
    }

    PackedValues packed{};
    for (auto &pair : packed.pairs) pair[0] = pair[1] = kLiteralMark;
    std::vector<int> counts(256 * 256);
    // Name characters are passed over because they must go on standing for themselves. A new pair
    // consists of name characters and lower pair codes, so expansion always goes down to smaller
    // codes and cannot circle.
    for (int code = 33; code < 255; ++code) {
        if (kNameCharacters.find(static_cast<char>(code)) != std::string::npos) continue;
        // Counted afresh for each code, since the last merge removed some pairs and made others
        // that contain the new code. If "an" became 33, then 33 followed by "d" can become 34.
        std::fill(counts.begin(), counts.end(), 0);
        for (const auto &s : strings)
            for (size_t i = 1; i < s.size(); ++i) ++counts[s[i - 1] * 256 + s[i]];
        // The first maximum wins, so ties go to the lowest pair and the same lists give the same
        // tables. The index holds both bytes: "an" is 97 * 256 + 110 = 24942, which the division
        // and remainder below take apart again.
        int best = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
        // The most frequent pair occurs once at most, so another code would save nothing. The
        // codes left over keep their literal mark.
        if (counts[best] < 2) break;
        uint8_t first = static_cast<uint8_t>(best / 256), second = static_cast<uint8_t>(best % 256);
        packed.pairs[code][0] = first;
        packed.pairs[code][1] = second;
        for (auto &s : strings) s = MergePair(s, first, second, static_cast<uint8_t>(code));
    }

    for (const auto &s : strings) {
        // Taken before the string is added, so it points to the name's first code. PackOffsets
        // keeps ten bits of it, so offsets have to stay below 1024.
        packed.offsets.push_back(static_cast<int>(packed.area.size()));
        packed.area.insert(packed.area.end(), s.begin(), s.end());
        packed.area.push_back(kValueEnd);
    }
    if (packed.area.size() > static_cast<size_t>(kValueAreaSize))
        Fail("the SPELLMAP value area needs " + std::to_string(packed.area.size()) + " bytes; at most " +
             std::to_string(kValueAreaSize) + " fit");

    // Runs on the finished area, before the caller can emit a table.
    CheckExpansions(packed, entries);
    return packed;
}

// Ten bits per entry, most significant bit first, in 16-bit words.
std::vector<uint16_t> PackOffsets(const std::vector<int> &offsets) {
    // Rounded up to whole words: three offsets take 30 bits and get (30 + 15) / 16 = 2 words.
    std::vector<uint16_t> words((offsets.size() * 10 + 15) / 16, 0);
    size_t bit = 0;
    // Entry e starts at bit 10 * e, where ValueOffset looks for it. Entry 1 begins at bit 10, so
    // its upper six bits end the first word and its lower four open the second.
    for (int offset : offsets)
        for (int b = 9; b >= 0; --b, ++bit)
            if ((offset >> b) & 1) words[bit / 16] |= static_cast<uint16_t>(0x8000 >> (bit % 16));
    return words;
}

// Writes C++ array definitions.
class Emitter {
public:
    template <typename T>
    void Array(const std::string &declaration, const std::vector<T> &values) {
        out_ += "const " + declaration + " = {";
        for (size_t i = 0; i < values.size(); ++i) {
            // A remainder of 0 starts a new row, of four values for 64-bit elements and sixteen
            // for the others.
            out_ += i % (sizeof(T) == 8 ? 4 : 16) ? " " : "\n    ";
            char text[24];
            // The element size picks the format: 16 hex digits for eight bytes, two for one byte,
            // four for the 16-bit tables.
            if (sizeof(T) == 8)
                std::snprintf(text, sizeof text, "0x%016llX,", static_cast<unsigned long long>(values[i]));
            else
                std::snprintf(text, sizeof text, sizeof(T) == 1 ? "0x%02X," : "0x%04X,",
                              static_cast<unsigned>(values[i]));
            out_ += text;
        }
        out_ += "\n};\n";
    }
    void Text(const std::string &text) { out_ += text; }
    const std::string &Result() const { return out_; }

private:
    std::string out_;
};

std::vector<uint8_t> Bytes(const uint8_t *table, size_t n) { return std::vector<uint8_t>(table, table + n); }

// Narrows without a check, so the values must already fit T.
template <typename T>
std::vector<T> Cast(const std::vector<int> &values) {
    return std::vector<T>(values.begin(), values.end());
}

// The words by hash key, as IsListedAbbreviation probes for them.
std::vector<uint64_t> HashKeys(const std::vector<Line> &lines) {
    // Zero marks a free slot and ends a probe in IsListedAbbreviation, so no key may be 0 and the
    // words must leave at least one slot free.
    std::vector<uint64_t> slots(kAbbreviationHashSlots, 0);
    for (const Line &line : lines) {  // each word checked and listed once (PackWords)
        uint64_t key = AbbreviationKey(line.word.data(), static_cast<int>(line.word.size()));
        // Start slot and step must be those of the reader, or it would meet a free slot before the
        // word. The mask wraps the last slot to 0, which needs a power of two as the slot count.
        uint32_t slot = AbbreviationSlot(key);
        while (slots[slot] != 0) slot = (slot + 1) & (kAbbreviationHashSlots - 1);
        slots[slot] = key;
    }
    return slots;
}

// The words of two bytes as bits, as IsListedAbbreviation tests them.
std::vector<uint8_t> TwoByteWords(const std::vector<Line> &lines) {
    std::vector<uint8_t> bits(kTwoByteWordBytes, 0);
    for (const Line &line : lines) {
        if (line.word.size() != 2) continue;
        // The first character is the low byte, which is how the reader's 16-bit copy sees the word
        // on a little-endian target. "Mr" is 0x724D: byte 0x724D >> 3 = 0xE49, bit 0x724D & 7 = 5.
        unsigned pair = static_cast<uint8_t>(line.word[0]) | static_cast<uint8_t>(line.word[1]) << 8;
        bits[pair >> 3] |= static_cast<uint8_t>(1u << (pair & 7));
    }
    return bits;
}

void EmitAbbreviations(Emitter &out, const PackedKeys &keys, const Alphabet &alphabet, const std::vector<Line> &lines) {
    if (keys.pool.size() > 0xFFFF) Fail("the NEOSNBS key pool exceeds 16-bit offsets");
    out.Array("uint8_t kNeosnbsCodes[256]", Bytes(alphabet.codes, 256));
    out.Array("uint8_t kNeosnbsFirsts[256]", Bytes(alphabet.firsts, 256));
    out.Array("uint8_t kNeosnbsKeySizes[kAbbreviationMaxLength]", Cast<uint8_t>(keys.keySizes));
    out.Text("const AbbreviationSection kNeosnbsSections[kAbbreviationMaxLength] = {\n");
    for (int s = 0; s < alphabet.maxLength; ++s) {
        // The rows are positional initializers: pool offset, then bounds. They must follow the
        // field order of AbbreviationSection.
        out.Text("    {" + std::to_string(keys.poolOffsets[s]) + ", {");
        for (int bound : keys.bounds[s]) out.Text(std::to_string(bound) + ",");
        out.Text("}},\n");
    }
    out.Text("};\n");
    out.Array("uint8_t kNeosnbsPool[]", keys.pool);
    out.Text("const uint16_t kNeosnbsPoolSize = " + std::to_string(keys.pool.size()) + ";\n");
    out.Array("uint64_t kNeosnbsHashKeys[kAbbreviationHashSlots]", HashKeys(lines));
    out.Array("uint8_t kNeosnbsTwoByteWords[kTwoByteWordBytes]", TwoByteWords(lines));
    out.Text("\n");
}

void EmitCharacterNames(Emitter &out, const PackedKeys &keys, const Alphabet &alphabet, const PackedValues &values) {
    if (keys.pool.size() > static_cast<size_t>(kCharacterPoolLimit))
        Fail("the SPELLMAP key pool has " + std::to_string(keys.pool.size()) + " bytes; at most " +
             std::to_string(kCharacterPoolLimit) + " fit");
    out.Array("uint8_t kSpellmapCodes[256]", Bytes(alphabet.codes, 256));
    out.Array("uint8_t kSpellmapFirsts[256]", Bytes(alphabet.firsts, 256));
    out.Array("uint8_t kSpellmapKeySizes[kCharacterMaxLength]", Cast<uint8_t>(keys.keySizes));
    out.Text("const CharacterSection kSpellmapSections[kCharacterMaxLength] = {\n");
    for (int s = 0; s < alphabet.maxLength; ++s) {
        // Both numbers are stored in a byte here, unlike the 16-bit pool offsets of the
        // abbreviations.
        if (keys.poolOffsets[s] > 255 || keys.entryBases[s] > 255)
            Fail("the SPELLMAP section of length " + std::to_string(s + 1) + " starts beyond 8-bit offsets");
        // The entry base comes before the pool offset in CharacterSection; swapped, the rows would
        // still compile but lookups would read the wrong keys.
        out.Text("    {" + std::to_string(keys.entryBases[s]) + ", " + std::to_string(keys.poolOffsets[s]) + ", {");
        for (int bound : keys.bounds[s]) out.Text(std::to_string(bound) + ",");
        out.Text("}},\n");
    }
    out.Text("};\n");
    out.Array("uint8_t kSpellmapPool[]", keys.pool);
    out.Text("const uint16_t kSpellmapPoolSize = " + std::to_string(keys.pool.size()) + ";\n");
    int pairCodes = 0;
    for (const auto &pair : values.pairs) pairCodes += pair[0] != kLiteralMark;
    out.Text("// " + std::to_string(values.area.size()) + " of " + std::to_string(kValueAreaSize) +
             " value bytes used, " + std::to_string(pairCodes) + " pair codes.\n");
    out.Array("uint16_t kSpellmapValueIndex[]", PackOffsets(values.offsets));
    std::vector<uint8_t> area = values.area;
    // Pads the area to its declared size, after the used length has gone into the comment above.
    area.resize(kValueAreaSize, 0);
    out.Array("uint8_t kSpellmapValues[kValueAreaSize]", area);
    out.Text("const uint8_t kSpellmapPairs[256][2] = {");
    for (int code = 0; code < 256; ++code) {
        char text[24];
        std::snprintf(text, sizeof text, "%s{0x%02X, 0x%02X},", code % 8 ? " " : "\n    ", values.pairs[code][0],
                      values.pairs[code][1]);
        out.Text(text);
    }
    out.Text("\n};\n");
}

// The names again, by character code and unpacked, for the spelled-character expansion: code c
// has the name kSpellmapNameText[starts[c] .. starts[c + 1]), empty where the list has no key c.
void EmitNamesByCode(Emitter &out, const std::vector<Line> &lines) {
    // PackWords and the range test in main must have accepted the keys first, as the number read
    // from a key is used as an index without a check.
    std::vector<std::string> names(256);
    for (const Line &line : lines) names[static_cast<size_t>(std::atoi(line.word.c_str()))] = line.value;
    std::vector<uint16_t> starts;
    std::vector<uint8_t> text;
    for (const std::string &name : names) {
        // Noted before the name is added, so a code without a name has the same start as the next
        // code and its length comes out as 0.
        starts.push_back(static_cast<uint16_t>(text.size()));
        text.insert(text.end(), name.begin(), name.end());
    }
    // The 257th start closes the name of code 255, so that a reader can use c + 1 for any code.
    starts.push_back(static_cast<uint16_t>(text.size()));
    out.Array("uint16_t kSpellmapNameStarts[257]", starts);
    out.Array("uint8_t kSpellmapNameText[]", text);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) Fail("usage: make_dictionaries NEOSNBS-LIST SPELLMAP-LIST OUTPUT.cpp");

    Alphabet abbreviations = AbbreviationAlphabet();
    std::vector<Line> abbreviationLines = ReadList(argv[1], false);
    PackedKeys abbreviationKeys = PackWords(abbreviationLines, abbreviations);

    Alphabet characters = CharacterAlphabet();
    std::vector<Line> characterLines = ReadList(argv[2], true);
    // Longer keys are left to the length check in PackWords; testing the size first also keeps
    // atoi away from numbers too large for an int.
    for (const Line &line : characterLines)
        if (line.word.size() <= 3 && std::atoi(line.word.c_str()) > 255)
            Fail(line, "key " + line.word + " is not a character code (0 to 255)");
    PackedKeys characterKeys = PackWords(characterLines, characters);
    // Length first, then key order: the numbering SpellCharacter forms from entry base and index.
    // In any other order the keys would be given each other's names.
    std::vector<const Line *> characterOrder;
    for (const auto &section : characterKeys.sections)
        for (const Entry &entry : section) characterOrder.push_back(entry.line);
    PackedValues characterValues = PackValues(characterOrder);

    Emitter out;
    out.Text("// Generated by make_dictionaries from the NEOSNBS and SPELLMAP lists; not to be edited.\n"
             "#include \"dictionaries/builtin_tables.h\"\n\n");
    EmitAbbreviations(out, abbreviationKeys, abbreviations, abbreviationLines);
    EmitCharacterNames(out, characterKeys, characters, characterValues);
    EmitNamesByCode(out, characterLines);

    // Written beside the output and renamed over it, so that a failed run leaves the last
    // complete tables in place rather than a part of new ones.
    const std::string partial = std::string(argv[3]) + ".partial";
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << out.Result();
    // Closed before the test, because a write error may show up only when the buffered data is
    // flushed.
    file.close();
    if (!file || std::rename(partial.c_str(), argv[3]) != 0) {
        std::remove(partial.c_str());
        Fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
