// Build-machine generator: asks ICU's transliterators how to write each character outside
// Windows-1252 with Windows-1252 characters, and writes the answers as a sorted C++ table.
//
// Usage: make_transliterations OUTPUT.cpp
// A character is tried as Any-Latin (Cyrillic first as Russian-Latin/BGN), then each character of that as Latin-ASCII, then its
// compatibility decomposition without combining marks; a character none of them writes in
// Windows-1252 (or only as blanks) is left out of the table, and the layer writes a space for it.
// Marks and format characters are in the table with no bytes: they are written as nothing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// The characters of Windows-1252's bytes 0x80 to 0x9F; 0 where the byte has no character.
const char16_t kHighBytes[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,
    0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A,
    0x0153, 0, 0x017E, 0x0178};

// The Windows-1252 byte of a character, or -1. Controls count as having none: the layer writes
// them as spaces itself.
int ByteOf(UChar32 c) {
    if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
    if (c >= 0xA0 && c <= 0xFF) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighBytes[i] && kHighBytes[i] == c) return 0x80 + i;
    return -1;
}

// The text in Windows-1252 bytes, or false when a character of it has no byte.
bool ToBytes(const icu::UnicodeString &text, std::string &bytes) {
    bytes.clear();
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        int b = ByteOf(text.char32At(i));
        if (b < 0) return false;
        bytes.push_back(static_cast<char>(b));
    }
    return true;
}

// Spellings where ICU has none, or one that loses the meaning (≠ would lose its stroke and read
// as "="): comparison signs, arrows, and the pieces of drawn boxes and brackets in manual pages.
const struct {
    UChar32 character;
    const char *bytes;
} kOwnSpellings[] = {
    {0x2264, "<="}, {0x2265, ">="}, {0x2260, "!="}, {0x2248, "~"},  {0x2261, "=="}, {0x2190, "<-"},
    {0x2192, "->"}, {0x2194, "<->"}, {0x21D0, "<="}, {0x21D2, "=>"}, {0x21D4, "<=>"}, {0x2191, "^"},
    {0x2193, "v"},  {0x23A7, "{"},  {0x23A8, "{"},  {0x23A9, "{"},  {0x23AB, "}"},  {0x23AC, "}"},
    {0x23AD, "}"},  {0x23AA, "|"},  {0x23A1, "["},  {0x23A3, "["},  {0x23A4, "]"},  {0x23A6, "]"},
    {0x23A2, "|"},  {0x23A5, "|"},  {0x2223, "|"},  {0x2225, "||"}, {0x2227, "and"}, {0x2228, "or"},
    {0x00AC, nullptr},  // in Windows-1252 already: not overridden
};

// Box drawing (U+2500..U+257F): lines as "-" and "|", every corner and junction as "+".
const char *BoxDrawing(UChar32 c) {
    if (c < 0x2500 || c > 0x257F) return nullptr;
    static const UChar32 horizontal[] = {0x2500, 0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D, 0x2550,
                                         0x2574, 0x2576, 0x2578, 0x257A, 0x257C, 0x257E};
    static const UChar32 vertical[] = {0x2502, 0x2503, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F, 0x2551,
                                       0x2575, 0x2577, 0x2579, 0x257B, 0x257D, 0x257F};
    for (UChar32 h : horizontal)
        if (c == h) return "-";
    for (UChar32 v : vertical)
        if (c == v) return "|";
    if (c >= 0x2571 && c <= 0x2573) return c == 0x2571 ? "/" : c == 0x2572 ? "\\" : "X";
    return "+";
}

const char *OwnSpelling(UChar32 c) {
    for (const auto &own : kOwnSpellings)
        if (own.character == c) return own.bytes;
    return BoxDrawing(c);
}

struct Tools {
    std::unique_ptr<icu::Transliterator> anyLatin, cyrillicLatin, latinAscii;
    const icu::Normalizer2 *nfkd = nullptr;
};

// Windows-1252 bytes for the one character c, tried in three ways, or empty.
std::string Transliterate(const Tools &tools, UChar32 c) {
    std::string bytes;
    icu::UnicodeString latin(c);
    // Cyrillic in the romanisation an English reader says best (ш as "sh", not "š").
    if (c >= 0x400 && c < 0x530) tools.cyrillicLatin->transliterate(latin);
    tools.anyLatin->transliterate(latin);
    icu::UnicodeString written;
    for (int32_t i = 0; i < latin.length(); i = latin.moveIndex32(i, 1)) {
        UChar32 d = latin.char32At(i);
        if (ByteOf(d) >= 0) {
            written.append(d);
            continue;
        }
        icu::UnicodeString ascii(d);
        tools.latinAscii->transliterate(ascii);
        if (ToBytes(ascii, bytes) && ascii != icu::UnicodeString(d)) {
            written.append(ascii);
            continue;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString parts = tools.nfkd->normalize(icu::UnicodeString(d), status);
        icu::UnicodeString base;
        for (int32_t j = 0; U_SUCCESS(status) && j < parts.length(); j = parts.moveIndex32(j, 1)) {
            UChar32 e = parts.char32At(j);
            if (u_getCombiningClass(e) == 0 && u_charType(e) != U_NON_SPACING_MARK) base.append(e);
        }
        if (base.isEmpty() || !ToBytes(base, bytes)) return {};
        written.append(base);
    }
    // A capital written as several capitals reads as a word's first letter: "Zh", not "ZH".
    if (u_isupper(c) && written.length() > 1) {
        icu::UnicodeString rest(written, 1);
        written.truncate(1);
        written.append(rest.toLower());
    }
    if (!ToBytes(written, bytes)) return {};
    if (bytes.find_first_not_of(' ') == std::string::npos) return {};
    return bytes.size() <= 24 ? bytes : std::string();
}

// Marks and invisible format characters are written as nothing (the mark of a decomposed é
// leaves its e); a zero-width space still parts two words.
bool WrittenAsNothing(UChar32 c) {
    if (c == 0x200B) return false;
    int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_FORMAT_CHAR;
}

bool Skipped(UChar32 c) {
    if (ByteOf(c) >= 0) return true;                         // written as it is
    if (c < 0xA0) return true;                               // controls
    if (c >= 0xD800 && c <= 0xDFFF) return true;             // surrogates
    int8_t type = u_charType(c);
    return type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR || type == U_CONTROL_CHAR;
}

void Escape(std::FILE *out, const std::string &bytes) {
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?')
            std::fputc(b, out);
        else
            std::fprintf(out, "\\%03o", b);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_transliterations OUTPUT.cpp\n");
        return 2;
    }
    UErrorCode status = U_ZERO_ERROR;
    Tools tools;
    tools.anyLatin.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
    tools.cyrillicLatin.reset(icu::Transliterator::createInstance("Russian-Latin/BGN", UTRANS_FORWARD, status));
    tools.latinAscii.reset(icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
    tools.nfkd = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) {
        std::fprintf(stderr, "make_transliterations: ICU: %s\n", u_errorName(status));
        return 1;
    }

    std::vector<std::pair<UChar32, std::string>> table;
    for (UChar32 c = 0xA0; c <= 0x10FFFF; ++c) {
        if (Skipped(c)) continue;
        if (WrittenAsNothing(c)) {
            table.emplace_back(c, std::string());
            continue;
        }
        const char *own = OwnSpelling(c);
        std::string bytes = c == 0x200B ? std::string(" ") : own ? std::string(own) : Transliterate(tools, c);
        if (!bytes.empty()) table.emplace_back(c, bytes);
    }

    // Written to a temporary name first, so that a failed run leaves no half-written table.
    std::string temporary = std::string(argv[1]) + ".tmp";
    std::FILE *out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated by make_transliterations from ICU %s: do not edit.\n", U_ICU_VERSION);
    std::fprintf(out, "#include \"input/transliteration.h\"\n\nnamespace tppin {\n\n");
    std::fprintf(out, "// Each entry: the character, and its offset and length in the text below.\n");
    std::fprintf(out, "const TransliterationEntry kTransliterations[] = {\n");
    size_t offset = 0;
    for (const auto &entry : table) {
        std::fprintf(out, "    {0x%X, %zu, %zu},\n", static_cast<unsigned>(entry.first), offset, entry.second.size());
        offset += entry.second.size();
    }
    std::fprintf(out, "};\nconst size_t kTransliterationCount = %zu;\n\n", table.size());
    std::fprintf(out, "const char kTransliterationText[] =\n");
    for (size_t i = 0; i < table.size(); i += 16) {
        std::fprintf(out, "    \"");
        for (size_t j = i; j < table.size() && j < i + 16; ++j) Escape(out, table[j].second);
        std::fprintf(out, "\"\n");
    }
    std::fprintf(out, "    \"\";\n\n}  // namespace tppin\n");
    if (std::fclose(out) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
