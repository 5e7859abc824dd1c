// The text scanner's control tags: short and long tags with their values and limits, spans,
// unknown tags, state changes, chunk ends, mode switches and the user dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/tests/scan_driver.h"

using namespace std::string_literals;

namespace {

#define ESC "\x1b"

// A tag after the word "x" and the marker it gives ("" for none): the marker spans the whole tag.
struct TagCase {
    std::string body;
    std::string kind;
    std::string value;
};

void ExpectTags(const std::string &opening, size_t closingLength, const std::vector<TagCase> &cases) {
    for (const TagCase &c : cases) {
        size_t span = opening.size() + c.body.size() + closingLength;
        std::string chunks = "0 \"x\" CHUNK(0+" + std::to_string(1 + span) + ",0+1)=3 WORD(0+1,0+1)=0";
        if (!c.kind.empty()) chunks += " " + c.kind + "(1+" + std::to_string(span) + ",1+0)=" + c.value;
        ExpectChunks("x" + opening + c.body + (closingLength ? "\\" : ""), chunks);
    }
}

TEST(ShortTags, ValuesAndLimits) {
    // clang-format off
    ExpectTags(ESC, 0, {
        {"R5", "RATE", "5"}, {"r5", "RATE", "5"}, {"R0", "RATE", "1"}, {"R12", "RATE", "9"},
        {"R99999999999", "RATE", "9"},
        {"I3", "PIT", "3"}, {"i0", "PIT", "1"}, {"I12", "PIT", "9"},
        {"V7", "VOL", "7"}, {"V0", "VOL", "1"}, {"v4294967296", "VOL", "9"},
        {"S3", "S", "3"}, {"s0", "S", "1"}, {"S10", "S", "9"},
        {"SF3", "SPK", "0x20003"}, {"sm3", "SPK", "0x10003"}, {"Sf0", "SPK", "0x20001"},
        {"SM12", "SPK", "0x10009"}, {"SF99999999999", "SPK", "0x20009"},
        {"W0", "WAIT", "0"}, {"w5", "WAIT", "5"}, {"W12", "WAIT", "9"}, {"W4294967296", "WAIT", "9"},
        {"P4", "P", "4"}, {"P0", "P", "1"}, {"p10", "P", "9"},
        {"B0", "BEEP", "0"}, {"b7", "BEEP", "7"}, {"B12", "BEEP", "9"},
        {"T5", "TONE", "5"}, {"T12", "TONE", "9"}, {"T99999999999", "TONE", "9"},
        {"Ta", "TONE", "10"}, {"TA", "TONE", "10"}, {"tc", "TONE", "12"}, {"Tf", "TONE", "15"}, {"TF", "TONE", "15"},
        {"AF", "ART", "'F'"}, {"ap", "ART", "'p'"},
        {"N123456", "MRK", "123456"}, {"N0", "MRK", "0"}, {"n4294967295", "MRK", "4294967295"},
        {"N4294967296", "MRK", "4294967295"}, {"N99999999999999999999", "MRK", "4294967295"},
        {"H5", "PAU", "5"}, {"H0", "PAU", "1"}, {"h10000000", "PAU", "10000000"},
        {"H10000001", "PAU", "10000000"}, {"H99999999999", "PAU", "10000000"},
        {"\"", "QUOTE", "0"},
        {"@@", "POS", "'@'"}, {"@a", "POS", "'a'"}, {"@J", "POS", "'J'"}, {"@n", "POS", "'n'"},
        {"@R", "POS", "'R'"}, {"@v", "POS", "'v'"},
        {"M0", "READMODE", "0"}, {"m3", "READMODE", "3"}, {"M9", "READMODE", "3"},
        {"F", "RST", "0"}, {"f", "RST", "0"},
        // Tags that only change the scanner's course leave no marker here.
        {"C", "", ""}, {"c", "", ""},
    });
    // clang-format on
}

TEST(LongTags, ValuesAndLimits) {
    // clang-format off
    ExpectTags(ESC "\\", 1, {
        {"RATE=5", "RATE", "5"}, {"rate=0", "RATE", "1"}, {"RATE=12", "RATE", "9"}, {"RATE=99999999999", "RATE", "9"},
        // Blank space and line ends around the name and the equals sign; anything after the value.
        {"RATE = 7", "RATE", "7"}, {"\r\nRATE\r\n=\n7", "RATE", "7"}, {"\xa0Rate=\xa0" "7", "RATE", "7"},
        {"rate=7 fast", "RATE", "7"}, {"RATE=5\0junk"s, "RATE", "5"},
        {"PIT=3", "PIT", "3"}, {"pit=0", "PIT", "1"}, {"VOL=4", "VOL", "4"}, {"VOL=10", "VOL", "9"},
        {"S=5", "S", "5"}, {"s = 0", "S", "1"},
        {"SPK=F3", "SPK", "0x20003"}, {"spk=m9", "SPK", "0x10009"}, {"SPK=M0", "SPK", "0x10001"},
        {"SPK = f12", "SPK", "0x20009"},
        {"WAIT=0", "WAIT", "0"}, {"WAIT=12", "WAIT", "9"},
        {"BEEP=3", "BEEP", "3"}, {"BEEP=99999999999", "BEEP", "9"},
        {"TONE=5", "TONE", "5"}, {"TONE=12", "TONE", "9"}, {"tone=a", "TONE", "10"}, {"TONE=F", "TONE", "15"},
        {"TONE = d", "TONE", "13"},
        {"ART=P", "ART", "'P'"}, {"art=f", "ART", "'f'"},
        {"MRK=123456", "MRK", "123456"}, {"MRK=99999999999", "MRK", "4294967295"},
        {"PAU=0", "PAU", "1"}, {"PAU=20000000", "PAU", "10000000"}, {"PAU=9999999", "PAU", "9999999"},
        {"POS=N", "POS", "'N'"}, {"pos = r", "POS", "'r'"}, {"POS=@", "POS", "'@'"},
        {"\"", "QUOTE", "0"}, {" \"", "QUOTE", "0"},
        {"CHR=normal", "CHR", "0"}, {"CHR=CALM", "CHR", "1"}, {"chr=computer", "CHR", "2"},
        {"CHR=Excited", "CHR", "3"}, {"CHR=LOUD", "CHR", "4"}, {"CHR=monotone", "CHR", "5"},
        {"CHR=noprosody", "CHR", "6"}, {"CHR=singing", "CHR", "7"}, {"CHR=whisper", "CHR", "8"},
        {"RST", "RST", "0"}, {"rst now", "RST", "0"},
        // Unknown names, blanks inside a value, an empty tag: nothing.
        {"FOO=1", "", ""}, {"SPK=F 3", "", ""}, {"RATE=x", "", ""}, {"\0RATE=5"s, "", ""},
        {"", "", ""}, {" \n ", "", ""}, {"SPELL=OFF", "", ""}, {"PRON=STD", "", ""}, {"CHR=shouting", "", ""},
    });
    // clang-format on
}

TEST(Tags, UnknownAndUnfinished) {
    ExpectAll({
        // A short tag that is not one loses its ESC only.
        {"x" ESC "X", R"(0 "xX" CHUNK(0+3,0+2)=3 WORD(0+3,0+2)=0)"},
        {"x" ESC "Tg", R"(0 "xTg" CHUNK(0+4,0+3)=3 WORD(0+4,0+3)=0)"},
        {ESC "R x", R"(0 "R x" CHUNK(0+4,0+3)=3 WORD(1+1,0+1)=0 WORD(3+1,2+1)=0)"},
        {ESC "\r\nx", R"(0 " x" CHUNK(0+4,0+2)=3 WORD(3+1,1+1)=0)"},
        {ESC ESC "R5", R"(0 " " CHUNK(0+4,0+1)=3 RATE(1+3,0+0)=5)"},
        {"x" ESC "\0y"s, R"(0 "xy" CHUNK(0+4,0+2)=3 WORD(0+4,0+2)=0)"},
        // The input ends inside a tag: the tag is abandoned.
        {"x" ESC, R"(0 "x" CHUNK(0+2,0+1)=3 WORD(0+1,0+1)=0)"},
        {"x" ESC "\\", R"(0 "x" CHUNK(0+3,0+1)=3 WORD(0+1,0+1)=0)"},
        {ESC "R", R"(0 "R" CHUNK(0+2,0+1)=3 WORD(1+1,0+1)=0)"},
        {"Hi." ESC, R"(0 "Hi." CHUNK(0+4,0+3)=3 WORD(0+3,0+3)=0)"},
        {"Hi." ESC "R5", R"(1 "Hi." CHUNK(0+6,0+3)=0 WORD(0+3,0+3)=0 RATE(3+3,3+0)=5)"},
        {"a" ESC "\\RATE=5 b", R"(0 "a" CHUNK(0+11,0+1)=3 WORD(0+1,0+1)=0 RATE(1+8,1+0)=5)"},
        // A long tag runs to the next backslash, wherever it is.
        {"a" ESC "\\FOO b\\c", R"(0 "ac" CHUNK(0+10,0+2)=3 WORD(0+10,0+2)=0)"},
        // Line ends before the name are dropped but counted; X is no name.
        {"a" ESC "\\\n\nX\\b", R"(0 "ab" CHUNK(0+8,0+2)=3 WORD(0+8,0+2)=0)"},
        {"a" ESC "\\\nRATE=5\\b", R"(0 "ab" CHUNK(0+12,0+2)=3 WORD(0+12,0+2)=0 RATE(1+10,1+0)=5)"},
    });
}

TEST(Tags, SpellAndPronStates) {
    ExpectAll({
        // Only a change makes a marker.
        {"x" ESC "\\SPELL=ON\\" ESC "\\spell = on\\",
         R"(0 "x" CHUNK(0+25,0+1)=3 WORD(0+1,0+1)=0 SPELL(1+11,1+0)=1
0 "" CHUNK(25+0,1+0)=3 SPELL(25+0,1+0)=1)"},
        {"x" ESC "\\SPELL=ON\\" ESC "\\SPELL=OFF\\",
         R"(0 "x" CHUNK(0+24,0+1)=3 WORD(0+1,0+1)=0 SPELL(1+11,1+0)=1 SPELL(12+12,1+0)=0)"},
        {"x" ESC "\\PRON=ADDR\\" ESC "\\PRON=ADDR\\",
         R"(0 "x" CHUNK(0+25,0+1)=3 WORD(0+1,0+1)=0 PRON(1+12,1+0)=1
0 "" CHUNK(25+0,1+0)=3 PRON(25+0,1+0)=1)"},
        // A reset turns SPELL and PRON off and keeps spelling itself.
        {ESC "\\SPELL=ON\\" ESC "/a" ESC "Fb",
         R"(0 "ab" CHUNK(0+17,0+2)=3 SPELL(0+11,0+0)=1 SPELLMODE(11+2,0+0)=1 SPELL(14+2,1+0)=0 RST(14+2,1+0)=0
0 "" CHUNK(17+0,2+0)=3 SPELLMODE(17+0,2+0)=1)"},
        // Only the last marker of a long reset takes in the closing backslash.
        {"x" ESC "\\PRON=ADDR\\" ESC "\\RST\\",
         R"(0 "x" CHUNK(0+19,0+1)=3 WORD(0+1,0+1)=0 PRON(1+12,1+0)=1 PRON(13+5,1+0)=0 RST(13+6,1+0)=0)"},
        // A reset leaves the terminator read mode.
        {ESC "M3a" ESC "F\nb",
         R"(0 "a b" CHUNK(0+8,0+3)=3 READMODE(0+3,0+0)=3 WORD(3+1,0+1)=0 RST(4+2,1+0)=0 WORD(7+1,2+1)=0)"},
        {ESC "M3" ESC "/a" ESC "F\nb",
         R"(0 "ab" CHUNK(0+10,0+2)=3 READMODE(0+3,0+0)=3 SPELLMODE(3+2,0+0)=1 RST(6+2,1+0)=0
0 "" CHUNK(10+0,2+0)=3 SPELLMODE(10+0,2+0)=1)"},
        // During a candidate the reset waits for the decision like any tag.
        {"Hi." ESC "F There", R"(1 "Hi." CHUNK(0+3,0+3)=0 WORD(0+3,0+3)=0
0 "There" CHUNK(3+8,3+5)=3 RST(3+2,3+0)=0 WORD(6+5,3+5)=0)"},
    });
}

TEST(Tags, ForcedEndAndContinue) {
    ExpectAll({
        // ESC E ends a chunk that has text, and nothing else.
        {ESC "Eab", R"(0 "ab" CHUNK(0+4,0+2)=3 WORD(2+2,0+2)=0)"},
        {"ab" ESC "Ecd", R"(1 "ab" CHUNK(0+4,0+2)=1 WORD(0+2,0+2)=0
0 "cd" CHUNK(4+2,2+2)=3 WORD(4+2,2+2)=0)"},
        {"ab" ESC "e cd", R"(1 "ab" CHUNK(0+4,0+2)=1 WORD(0+2,0+2)=0
0 " cd" CHUNK(4+3,2+3)=3 WORD(5+2,3+2)=0)"},
        {"Hi." ESC "R5" ESC "E There", R"(1 "Hi." CHUNK(0+8,0+3)=1 WORD(0+3,0+3)=0 RATE(3+3,3+0)=5
0 " There" CHUNK(8+6,3+6)=3 WORD(9+5,4+5)=0)"},
        {ESC "M3ab" ESC "Ecd", R"(2 "ab" CHUNK(0+7,0+2)=1 READMODE(0+3,0+0)=3 WORD(3+2,0+2)=0
0 "cd" CHUNK(7+2,2+2)=3 WORD(7+2,2+2)=0)"},
        {ESC "/ab" ESC "Ecd", R"(1 "ab" CHUNK(0+6,0+2)=1 SPELLMODE(0+2,0+0)=1
0 "cd" CHUNK(6+2,2+2)=3 SPELLMODE(6+0,2+0)=1
0 "" CHUNK(8+0,4+0)=3 SPELLMODE(8+0,4+0)=1)"},
        // ESC C cancels a candidate; a space stands for the decision that was not taken.
        {"Hello." ESC "CWorld", R"(0 "Hello. World" CHUNK(0+13,0+12)=3 WORD(0+13,0+12)=0)"},
        {"Hello. " ESC "CWorld", R"(0 "Hello. World" CHUNK(0+14,0+12)=3 WORD(0+6,0+6)=0 WORD(9+5,7+5)=0)"},
        {"Hi." ESC "R5" ESC "C There",
         R"(0 "Hi.  There" CHUNK(0+14,0+10)=3 WORD(0+3,0+3)=0 RATE(3+3,3+0)=5 WORD(9+5,5+5)=0)"},
        {"a" ESC "Cb", R"(0 "ab" CHUNK(0+4,0+2)=3 WORD(0+4,0+2)=0)"},
        {ESC "/A." ESC "c B", R"(0 "A. B" CHUNK(0+8,0+4)=3 SPELLMODE(0+2,0+0)=1
0 "" CHUNK(8+0,4+0)=3 SPELLMODE(8+0,4+0)=1)"},
        // A read mode change during a candidate ends the chunk before the tag.
        {"Hi." ESC "M3x\ny", R"(1 "Hi." CHUNK(0+3,0+3)=0 WORD(0+3,0+3)=0
2 "x" CHUNK(3+5,3+1)=2 READMODE(3+3,3+0)=3 WORD(6+1,3+1)=0
0 "y" CHUNK(8+1,4+1)=3 WORD(8+1,4+1)=0)"},
    });
}

TEST(Tags, ModeSwitches) {
    ExpectAll({
        // The chunk ends with the mode marker; the next call reads on after the name.
        {"Hi " ESC "%French there", R"(0 "Hi " CHUNK(0+11,0+3)=3 WORD(0+2,0+2)=0 MODE(3+8,3+0)="french"
0 " there" CHUNK(11+6,3+6)=3 WORD(12+5,4+5)=0)"},
        {ESC "%Fr_2$x y", R"(0 " " CHUNK(0+8,0+1)=3 MODE(0+8,0+0)="fr_2$x"
0 " y" CHUNK(8+2,1+2)=3 WORD(9+1,2+1)=0)"},
        // A short tag right after the name is read in the next call, as a tag of that chunk.
        {ESC "%french/ab", R"(0 " " CHUNK(0+8,0+1)=3 MODE(0+8,0+0)="french"
0 "ab" CHUNK(8+3,1+2)=3 SPELLMODE(8+1,1+0)=1
0 "" CHUNK(11+0,3+0)=3 SPELLMODE(11+0,3+0)=1)"},
        {"a" ESC "%fr\0b"s, R"(0 "a" CHUNK(0+5,0+1)=3 WORD(0+1,0+1)=0 MODE(1+4,1+0)="fr"
0 "b" CHUNK(5+2,1+1)=3 WORD(6+1,1+1)=0)"},
        {"Hi " ESC "\\PP=French\\ there", R"(0 "Hi " CHUNK(0+14,0+3)=3 WORD(0+2,0+2)=0 MODE(3+11,3+0)="french"
0 " there" CHUNK(14+7,3+6)=3 WORD(16+5,4+5)=0)"},
        {ESC "\\PP=german RATE=5\\x", R"(0 " " CHUNK(0+11,0+1)=3 MODE(0+11,0+0)="german"
0 "x" CHUNK(11+9,1+1)=3 RATE(11+8,1+0)=5 WORD(19+1,1+1)=0)"},
        // "text" is no mode.
        {"a" ESC "%TeXt b", R"(0 "a b" CHUNK(0+9,0+3)=3 WORD(0+1,0+1)=0 WORD(8+1,2+1)=0)"},
        {"a" ESC "\\PP = Text\\b", R"(0 "ab" CHUNK(0+14,0+2)=3 WORD(0+14,0+2)=0)"},
        // During a candidate the mode marker waits for the decision and opens the next chunk.
        {"Hi." ESC "%french There", R"(0 "Hi." CHUNK(0+3,0+3)=3 WORD(0+3,0+3)=0
1 "" CHUNK(3+9,3+0)=0 MODE(3+8,3+0)="french"
0 "There" CHUNK(12+5,3+5)=3 WORD(12+5,3+5)=0)"},
    });
}

TEST(UserDictionary, WordsAndPronunciationTags) {
    struct DictionaryCase {
        std::string word, answer, input, chunks;
    };
    const DictionaryCase cases[] = {
        // Word markers keep the source lengths of the word, whatever replaces it.
        {"hello", "HI", "hello there", R"(0 "HI there" CHUNK(0+11,0+8)=3 WORD(0+5,0+5)=0 WORD(6+5,3+5)=0)"},
        {"Mr", "Mister", "Mr. Smith", R"(0 "Mister. Smith" CHUNK(0+9,0+13)=3 WORD(0+3,0+3)=0 WORD(4+5,8+5)=0)"},
        {"abc", "\x10-xyz--", "abc",
         R"(0 "xyz" CHUNK(0+3,0+3)=3 WORD(0+3,0+3)=0 SPELLMODE(0+0,0+0)=1 SPELLMODE(3+0,3+0)=0)"},
        // A pronunciation tag gives no text; only the spell-mode markers of its answer stay, at the
        // tag's output position.
        {ESC "\\PRN=tomato\\", "\x10-word--", "a " ESC "\\PRN=tomato\\b",
         R"(0 "a b" CHUNK(0+16,0+3)=3 WORD(0+1,0+1)=0 SPELLMODE(2+0,2+0)=1 SPELLMODE(15+0,2+0)=0 WORD(15+1,2+1)=0)"},
        {"prn=tomato", "\x11-+word---", ESC "\\prn=tomato\\",
         R"(0 "" CHUNK(0+13,0+0)=3 SPELLMODE(2+0,0+0)=2 SPELLMODE(12+0,0+0)=0)"},
        // During a candidate the pair waits for the decision and opens the next chunk, which
        // starts at the tag.
        {"prn=tomato", "\x10-word--", "Done. " ESC "\\PRN=tomato\\ Next", R"(1 "Done." CHUNK(0+8,0+5)=0 WORD(0+5,0+5)=0
0 "Next" CHUNK(8+16,5+4)=3 SPELLMODE(8+0,5+0)=1 SPELLMODE(18+0,5+0)=0 WORD(20+4,5+4)=0)"},
        {ESC "\\PRN=x\\", "ignored", "a" ESC "\\PRN=x\\b", R"(0 "ab" CHUNK(0+10,0+2)=3 WORD(0+10,0+2)=0)"},
        // The host sees a pronunciation tag up to a NUL in it.
        {ESC "\\PRN=a", "\x10-word--", "x" ESC "\\PRN=a\0b\\y"s,
         R"(0 "xy" CHUNK(0+12,0+2)=3 WORD(0+12,0+2)=0 SPELLMODE(1+0,1+0)=1 SPELLMODE(11+0,1+0)=0)"},
        // An empty replacement leaves the word's marker, which an empty chunk with events drops.
        {"x", "", "x" ESC "H5", R"(0 " " CHUNK(0+4,0+1)=3 PAU(1+3,0+0)=5)"},
        // Without its closing backslash it is an unknown long tag.
        {ESC "\\PRN=x", "\x10-word--", "x" ESC "\\PRN=x", R"(0 "x" CHUNK(0+8,0+1)=3 WORD(0+1,0+1)=0)"},
    };
    for (const DictionaryCase &c : cases) {
        SCOPED_TRACE("host knows \"" + Visible(c.word) + "\"");
        ExpectChunks(c.input, c.chunks, [&](ScanDriver &driver) { driver.host.AddWord(c.word, c.answer); });
    }
}

}  // namespace
