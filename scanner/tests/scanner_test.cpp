// The text scanner's text rules and chunk assembly: sentence ends, line ends, read and spelling
// states, word markers, spell regions, resets, input pauses and the chunk-size limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/tests/scan_driver.h"

using namespace std::string_literals;

namespace {

#define ESC "\x1b"

TEST(TextRules, SentenceEnds) {
    ExpectAll({
        // The blank after the full stop is in neither chunk's text, only in the first one's source.
        {"Hello. World", R"(1 "Hello." CHUNK(0+7,0+6)=0 WORD(0+6,0+6)=0
0 "World" CHUNK(7+5,6+5)=3 WORD(7+5,6+5)=0)"},
        {"Stop! Go? yes", R"(1 "Stop!" CHUNK(0+6,0+5)=0 WORD(0+5,0+5)=0
0 "Go? yes" CHUNK(6+7,5+7)=3 WORD(6+3,5+3)=0 WORD(10+3,9+3)=0)"},
        {"etc. And", R"(1 "etc." CHUNK(0+5,0+4)=0 WORD(0+4,0+4)=0
0 "And" CHUNK(5+3,4+3)=3 WORD(5+3,4+3)=0)"},
        // Abbreviations: the whole token, then the last letter of an initialism.
        {"Mr. Smith", R"(0 "Mr. Smith" CHUNK(0+9,0+9)=3 WORD(0+3,0+3)=0 WORD(4+5,4+5)=0)"},
        {"mR. Smith", R"(1 "mR." CHUNK(0+4,0+3)=0 WORD(0+3,0+3)=0
0 "Smith" CHUNK(4+5,3+5)=3 WORD(4+5,3+5)=0)"},
        {"(Mr. Smith", R"(0 "(Mr. Smith" CHUNK(0+10,0+10)=3 WORD(0+4,0+4)=0 WORD(5+5,5+5)=0)"},
        {"U.S. law", R"(0 "U.S. law" CHUNK(0+8,0+8)=3 WORD(0+4,0+4)=0 WORD(5+3,5+3)=0)"},
        {"U.S.A. Today", R"(0 "U.S.A. Today" CHUNK(0+12,0+12)=3 WORD(0+6,0+6)=0 WORD(7+5,7+5)=0)"},
        {"NB: Read", R"(0 "NB: Read" CHUNK(0+8,0+8)=3 WORD(0+3,0+3)=0 WORD(4+4,4+4)=0)"},
        // A colon or semicolon ends the sentence before a digit, not before a capital.
        {"He said: Yes", R"(0 "He said: Yes" CHUNK(0+12,0+12)=3 WORD(0+2,0+2)=0 WORD(3+5,3+5)=0 WORD(9+3,9+3)=0)"},
        {"one; Two", R"(0 "one; Two" CHUNK(0+8,0+8)=3 WORD(0+4,0+4)=0 WORD(5+3,5+3)=0)"},
        {"one; 2 two", R"(1 "one;" CHUNK(0+5,0+4)=0 WORD(0+4,0+4)=0
0 "2 two" CHUNK(5+5,4+5)=3 WORD(5+1,4+1)=0 WORD(7+3,6+3)=0)"},
        {"Time: 5 pm", R"(1 "Time:" CHUNK(0+6,0+5)=0 WORD(0+5,0+5)=0
0 "5 pm" CHUNK(6+4,5+4)=3 WORD(6+1,5+1)=0 WORD(8+2,7+2)=0)"},
        {"page 5. 6 items",
         R"(0 "page 5. 6 items" CHUNK(0+15,0+15)=3 WORD(0+4,0+4)=0 WORD(5+2,5+2)=0 WORD(8+1,8+1)=0 WORD(10+5,10+5)=0)"},
        {"Note: see", R"(0 "Note: see" CHUNK(0+9,0+9)=3 WORD(0+5,0+5)=0 WORD(6+3,6+3)=0)"},
        // An opening quotation mark opens the next sentence.
        {"end. \"Quote", R"(1 "end." CHUNK(0+5,0+4)=0 WORD(0+4,0+4)=0
0 ""Quote" CHUNK(5+6,4+6)=3 WORD(5+6,4+6)=0)"},
        // Lone punctuation is a candidate of its own.
        {"Wait . Then", R"(1 "Wait ." CHUNK(0+7,0+6)=0 WORD(0+4,0+4)=0
0 "Then" CHUNK(7+4,6+4)=3 WORD(7+4,6+4)=0)"},
        // Punctuation inside a word is no candidate.
        {"a.b c", R"(0 "a.b c" CHUNK(0+5,0+5)=3 WORD(0+3,0+3)=0 WORD(4+1,4+1)=0)"},
        // The input ends during a candidate: a sentence end.
        {"Hello.", R"(1 "Hello." CHUNK(0+6,0+6)=0 WORD(0+6,0+6)=0)"},
        {"Hello. ", R"(1 "Hello." CHUNK(0+7,0+6)=0 WORD(0+6,0+6)=0)"},
    });
}

TEST(TextRules, ClosingMarks) {
    ExpectAll({
        // A closing mark after the full stop stays in the sentence.
        {"'Hello.' Next", R"(1 "'Hello.'" CHUNK(0+9,0+8)=0 WORD(0+7,0+7)=0
0 "Next" CHUNK(9+4,8+4)=3 WORD(9+4,8+4)=0)"},
        {"He said \"No.\") Then",
         R"~(1 "He said "No.")" CHUNK(0+15,0+14)=0 WORD(0+2,0+2)=0 WORD(3+4,3+4)=0 WORD(8+4,8+4)=0
0 "Then" CHUNK(15+4,14+4)=3 WORD(15+4,14+4)=0)~"},
        // After a colon it cancels the candidate and is read again as part of the word.
        {"Hello:) there", R"(0 "Hello:) there" CHUNK(0+13,0+13)=3 WORD(0+7,0+7)=0 WORD(8+5,8+5)=0)"},
        // A tag before the closing mark belongs to the sentence the mark closes.
        {"Hi." ESC "R5' There", R"(1 "Hi.'" CHUNK(0+8,0+4)=0 WORD(0+3,0+3)=0 RATE(3+3,3+0)=5
0 "There" CHUNK(8+5,4+5)=3 WORD(8+5,4+5)=0)"},
        {"Hi." ESC "R5' there", R"(0 "Hi.' there" CHUNK(0+13,0+10)=3 WORD(0+3,0+3)=0 RATE(3+3,3+0)=5 WORD(8+5,5+5)=0)"},
    });
}

TEST(TextRules, LineEndsAndParagraphs) {
    ExpectAll({
        {"a\nb", R"(0 "a b" CHUNK(0+3,0+3)=3 WORD(0+1,0+1)=0 WORD(2+1,2+1)=0)"},
        {"a\r\nb", R"(0 "a b" CHUNK(0+4,0+3)=3 WORD(0+1,0+1)=0 WORD(3+1,2+1)=0)"},
        {"a\n\nb", R"(2 "a" CHUNK(0+3,0+1)=0 WORD(0+1,0+1)=0
0 "b" CHUNK(3+1,1+1)=3 WORD(3+1,1+1)=0)"},
        {"a \r\n \nb", R"(2 "a" CHUNK(0+6,0+1)=0 WORD(0+1,0+1)=0
0 "b" CHUNK(6+1,1+1)=3 WORD(6+1,1+1)=0)"},
        // Blank lines before any text end nothing.
        {"\n\nb", R"(0 "b" CHUNK(0+3,0+1)=3 WORD(2+1,0+1)=0)"},
        // Blank lines decide a candidate: the chunk's source stops before them.
        {"end.\n\nNext", R"(1 "end." CHUNK(0+4,0+4)=0 WORD(0+4,0+4)=0
0 "Next" CHUNK(6+4,4+4)=3 WORD(6+4,4+4)=0)"},
        {"end." ESC "R5\n\nNext", R"(1 "end." CHUNK(0+7,0+4)=0 WORD(0+4,0+4)=0 RATE(4+3,4+0)=5
0 "Next" CHUNK(9+4,4+4)=3 WORD(9+4,4+4)=0)"},
        // ... and after blank space and a tag, the source takes them in.
        {"end. " ESC "R5\n\nNext", R"(1 "end." CHUNK(0+10,0+4)=0 WORD(0+4,0+4)=0 RATE(5+3,4+0)=5
0 "Next" CHUNK(10+4,4+4)=3 WORD(10+4,4+4)=0)"},
        // One line end after a candidate is blank space.
        {"end.\nnext", R"(0 "end. next" CHUNK(0+9,0+9)=3 WORD(0+4,0+4)=0 WORD(5+4,5+4)=0)"},
    });
}

TEST(TextRules, BlanksAndDroppedBytes) {
    ExpectAll({
        // A TAB, a lone CR and control bytes are dropped in normal text: the word goes on.
        {"a\tb", R"(0 "ab" CHUNK(0+3,0+2)=3 WORD(0+3,0+2)=0)"},
        {"a\rb", R"(0 "ab" CHUNK(0+3,0+2)=3 WORD(0+3,0+2)=0)"},
        {"a\x01\x7f"
         "b",
         R"(0 "ab" CHUNK(0+4,0+2)=3 WORD(0+4,0+2)=0)"},
        {"ab\0cd"s, R"(0 "abcd" CHUNK(0+5,0+4)=3 WORD(0+5,0+4)=0)"},
        // Every blank is one space; the no-break space too.
        {"a  b", R"(0 "a  b" CHUNK(0+4,0+4)=3 WORD(0+1,0+1)=0 WORD(3+1,3+1)=0)"},
        {"a\xa0"
         "b",
         R"(0 "a b" CHUNK(0+3,0+3)=3 WORD(0+1,0+1)=0 WORD(2+1,2+1)=0)"},
    });
}

TEST(TextRules, TerminatorReadMode) {
    ExpectAll({
        // A TAB is kept and starts a word; the no-break space is dropped.
        {ESC "M3a\tb", R"(0 "a\x09b" CHUNK(0+6,0+3)=3 READMODE(0+3,0+0)=3 WORD(3+1,0+1)=0 WORD(5+1,2+1)=0)"},
        {ESC "M3a\xa0"
             "b",
         R"(0 "ab" CHUNK(0+6,0+2)=3 READMODE(0+3,0+0)=3 WORD(3+3,0+2)=0)"},
        // Sentences end at line ends only; several line ends are one token.
        {ESC "M3Hello. World\nNext",
         R"(2 "Hello. World" CHUNK(0+16,0+12)=2 READMODE(0+3,0+0)=3 WORD(3+5,0+5)=0 WORD(10+5,7+5)=0
0 "Next" CHUNK(16+4,12+4)=3 WORD(16+4,12+4)=0)"},
        {ESC "M3a\r\n\nb", R"(2 "a" CHUNK(0+7,0+1)=2 READMODE(0+3,0+0)=3 WORD(3+1,0+1)=0
0 "b" CHUNK(7+1,1+1)=3 WORD(7+1,1+1)=0)"},
        // A line end while the chunk is still empty ends nothing.
        {ESC "M3\nb", R"(0 "b" CHUNK(0+5,0+1)=3 READMODE(0+3,0+0)=3 WORD(4+1,0+1)=0)"},
        // M2 goes back to normal text, where a single line end is a blank.
        {ESC "M3" ESC "M2a\nb",
         R"(0 "a b" CHUNK(0+9,0+3)=3 READMODE(0+3,0+0)=3 READMODE(3+3,0+0)=2 WORD(6+1,0+1)=0 WORD(8+1,2+1)=0)"},
        // M9 is M3; M0 and M1 leave the read state alone.
        {ESC "M9a\nb", R"(2 "a" CHUNK(0+5,0+1)=2 READMODE(0+3,0+0)=3 WORD(3+1,0+1)=0
0 "b" CHUNK(5+1,1+1)=3 WORD(5+1,1+1)=0)"},
        {ESC "M99999999999a\nb", R"(2 "a" CHUNK(0+15,0+1)=2 READMODE(0+13,0+0)=3 WORD(13+1,0+1)=0
0 "b" CHUNK(15+1,1+1)=3 WORD(15+1,1+1)=0)"},
        {ESC "M1a\nb", R"(0 "a b" CHUNK(0+6,0+3)=3 READMODE(0+3,0+0)=1 WORD(3+1,0+1)=0 WORD(5+1,2+1)=0)"},
        {ESC "M3" ESC "M0a\nb", R"(2 "a" CHUNK(0+8,0+1)=2 READMODE(0+3,0+0)=3 READMODE(3+3,0+0)=0 WORD(6+1,0+1)=0
0 "b" CHUNK(8+1,1+1)=3 WORD(8+1,1+1)=0)"},
    });
}

TEST(TextRules, SpellingStates) {
    ExpectAll({
        // Punctuation without blank space after it is no sentence end.
        {ESC "/A.B", R"(0 "A.B" CHUNK(0+5,0+3)=3 SPELLMODE(0+2,0+0)=1
0 "" CHUNK(5+0,3+0)=3 SPELLMODE(5+0,3+0)=1)"},
        {ESC "/A.\nB", R"(0 "A.B" CHUNK(0+6,0+3)=3 SPELLMODE(0+2,0+0)=1
0 "" CHUNK(6+0,3+0)=3 SPELLMODE(6+0,3+0)=1)"},
        // Punctuation and blank space end the sentence; the next chunk restates spelling.
        {ESC "/A. B", R"(1 "A." CHUNK(0+5,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "B" CHUNK(5+1,2+1)=3 SPELLMODE(5+0,2+0)=1
0 "" CHUNK(6+0,3+0)=3 SPELLMODE(6+0,3+0)=1)"},
        {ESC "/A.\t \nB", R"(1 "A." CHUNK(0+7,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "B" CHUNK(7+1,2+1)=3 SPELLMODE(7+0,2+0)=1
0 "" CHUNK(8+0,3+0)=3 SPELLMODE(8+0,3+0)=1)"},
        // Line ends, 0x80, 0x9F, 0xA0, control bytes and NUL are dropped; TAB and space kept.
        {ESC "/a\r\nb\x80\x9f\xa0\x01\0c\td e"s, R"(0 "abc\x09d e" CHUNK(0+16,0+7)=3 SPELLMODE(0+2,0+0)=1
0 "" CHUNK(16+0,7+0)=3 SPELLMODE(16+0,7+0)=1)"},
        // Spelling off again: words are marked again.
        {ESC "/ab" ESC "/cd", R"(0 "abcd" CHUNK(0+8,0+4)=3 SPELLMODE(0+2,0+0)=1 SPELLMODE(4+2,2+0)=0 WORD(6+2,2+2)=0)"},
        // Terminator read mode with spelling: punctuation is text, a line end ends the chunk.
        {ESC "M3" ESC "/a. b\nc", R"(2 "a. b" CHUNK(0+10,0+4)=2 READMODE(0+3,0+0)=3 SPELLMODE(3+2,0+0)=1
0 "c" CHUNK(10+1,4+1)=3 SPELLMODE(10+0,4+0)=1
0 "" CHUNK(11+0,5+0)=3 SPELLMODE(11+0,5+0)=1)"},
        // The toggle during a candidate ends the chunk before the tag; the next one reads spelled.
        {"Hello." ESC "/World", R"(1 "Hello." CHUNK(0+6,0+6)=0 WORD(0+6,0+6)=0
0 "World" CHUNK(6+7,6+5)=3 SPELLMODE(6+2,6+0)=1
0 "" CHUNK(13+0,11+0)=3 SPELLMODE(13+0,11+0)=1)"},
        {"Hello. " ESC "/World", R"(1 "Hello." CHUNK(0+7,0+6)=0 WORD(0+6,0+6)=0
0 "World" CHUNK(7+7,6+5)=3 SPELLMODE(7+2,6+0)=1
0 "" CHUNK(14+0,11+0)=3 SPELLMODE(14+0,11+0)=1)"},
        // ... and during a spelled candidate; the restated state is the one before the carried toggle.
        {ESC "/A." ESC "/b", R"(1 "A." CHUNK(0+4,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "b" CHUNK(4+3,2+1)=3 SPELLMODE(4+0,2+0)=1 SPELLMODE(4+2,2+0)=0 WORD(6+1,2+1)=0)"},
    });
}

TEST(TextRules, LongWords) {
    const std::string w256(256, 'a'), w257(257, 'a');
    ExpectAll({
        {w256 + " b", R"(0 ")" + w256 + R"( b" CHUNK(0+258,0+258)=3 WORD(0+256,0+256)=0 WORD(257+1,257+1)=0)"},
        // One byte more and the word leaves no trace but its source length.
        {w257 + " b", R"(0 " b" CHUNK(0+259,0+2)=3 WORD(258+1,1+1)=0)"},
        {"x " + w257, R"(0 "x " CHUNK(0+259,0+2)=3 WORD(0+1,0+1)=0)"},
        // A dropped word ending in punctuation is still a candidate, without the abbreviation test.
        {w256 + ". B", R"(1 "" CHUNK(0+258,0+0)=0
0 "B" CHUNK(258+1,0+1)=3 WORD(258+1,0+1)=0)"},
        {std::string(255, 'a') + ". B",
         R"(1 ")" + std::string(255, 'a') + R"(." CHUNK(0+257,0+256)=0 WORD(0+256,0+256)=0
0 "B" CHUNK(257+1,256+1)=3 WORD(257+1,256+1)=0)"},
        {w256 + ": 2", R"(1 "" CHUNK(0+258,0+0)=0
0 "2" CHUNK(258+1,0+1)=3 WORD(258+1,0+1)=0)"},
        {w256 + ": B", R"(0 " B" CHUNK(0+259,0+2)=3 WORD(258+1,1+1)=0)"},
    });
}

TEST(TextRules, WordMarkers) {
    ExpectAll({
        // A word split by a tag has one marker over both parts and the tag.
        {"ab" ESC "R5cd", R"(0 "abcd" CHUNK(0+7,0+4)=3 WORD(0+7,0+4)=0 RATE(2+3,2+0)=5)"},
        {"ab" ESC "\\RATE=5\\cd e",
         R"(0 "abcd e" CHUNK(0+15,0+6)=3 WORD(0+13,0+4)=0 RATE(2+9,2+0)=5 WORD(14+1,5+1)=0)"},
        // Punctuation inside the word keeps it one token.
        {"e.g.x y", R"(0 "e.g.x y" CHUNK(0+7,0+7)=3 WORD(0+5,0+5)=0 WORD(6+1,6+1)=0)"},
    });
}

TEST(TextRules, SpellRegions) {
    ExpectAll({
        // Everything up to the region's own closing tag is copied, line ends and ESC included.
        {"a " ESC "/+x\n" ESC "y" ESC "/~" ESC "/+ b",
         R"(0 "a x\x0A\x1By\x1B/~ b" CHUNK(0+17,0+11)=3 WORD(0+1,0+1)=0 SPELLMODE(2+3,2+0)=2 SPELLMODE(12+3,9+3)=0 WORD(16+1,10+1)=0)"},
        {ESC "/~a\n\nb" ESC "/~", R"(0 "a\x0A\x0Ab" CHUNK(0+10,0+4)=3 SPELLMODE(0+3,0+0)=3 SPELLMODE(7+3,4+3)=0)"},
        // A NUL inside a region is dropped: the text is a string.
        {ESC "/+a\0b" ESC "/+"s, R"(0 "ab" CHUNK(0+9,0+2)=3 SPELLMODE(0+3,0+0)=2 SPELLMODE(6+3,2+3)=0)"},
        // The input ending inside a region still closes it.
        {ESC "/~ab", R"(0 "ab" CHUNK(0+5,0+2)=3 SPELLMODE(0+3,0+0)=3 SPELLMODE(5+3,2+3)=0)"},
        {ESC "/+", R"(0 "" CHUNK(0+3,0+0)=3 SPELLMODE(0+3,0+0)=2 SPELLMODE(3+3,0+3)=0)"},
        // A region opened during a candidate ends the chunk before it.
        {"Hi." ESC "/+x" ESC "/+", R"(1 "Hi." CHUNK(0+3,0+3)=0 WORD(0+3,0+3)=0
0 "x" CHUNK(3+7,3+1)=3 SPELLMODE(3+3,3+0)=2 SPELLMODE(7+3,4+3)=0)"},
    });
}

TEST(ChunkAssembly, CarriedModesAtChunkStart) {
    ExpectAll({
        // SPELL=ON in force is restated, with or without carried markers.
        {ESC "\\SPELL=ON\\Hi. There", R"(1 "Hi." CHUNK(0+15,0+3)=0 SPELL(0+11,0+0)=1 WORD(11+3,0+3)=0
0 "There" CHUNK(15+5,3+5)=3 SPELL(15+0,3+0)=1 WORD(15+5,3+5)=0
0 "" CHUNK(20+0,8+0)=3 SPELL(20+0,8+0)=1)"},
        {ESC "\\SPELL=ON\\Hi." ESC "R5 There", R"(1 "Hi." CHUNK(0+14,0+3)=0 SPELL(0+11,0+0)=1 WORD(11+3,0+3)=0
0 "There" CHUNK(14+9,3+5)=3 SPELL(14+0,3+0)=1 RATE(14+3,3+0)=5 WORD(18+5,3+5)=0
0 "" CHUNK(23+0,8+0)=3 SPELL(23+0,8+0)=1)"},
        // A carried SPELL=OFF is dropped; the chunk starts at the carried marker all the same.
        {ESC "\\SPELL=ON\\Hi." ESC "\\SPELL=OFF\\ There",
         R"(1 "Hi." CHUNK(0+14,0+3)=0 SPELL(0+11,0+0)=1 WORD(11+3,0+3)=0
0 "There" CHUNK(14+18,3+5)=3 WORD(27+5,3+5)=0)"},
        // PRON=ADDR in force is restated; a carried PRON=STD is dropped.
        {ESC "\\PRON=ADDR\\Hi." ESC "R5 There", R"(1 "Hi." CHUNK(0+15,0+3)=0 PRON(0+12,0+0)=1 WORD(12+3,0+3)=0
0 "There" CHUNK(15+9,3+5)=3 PRON(15+0,3+0)=1 RATE(15+3,3+0)=5 WORD(19+5,3+5)=0
0 "" CHUNK(24+0,8+0)=3 PRON(24+0,8+0)=1)"},
        {ESC "\\PRON=ADDR\\Hi." ESC "\\PRON=STD\\ There", R"(1 "Hi." CHUNK(0+15,0+3)=0 PRON(0+12,0+0)=1 WORD(12+3,0+3)=0
0 "There" CHUNK(15+17,3+5)=3 WORD(27+5,3+5)=0)"},
        {ESC "\\PRON=ADDR\\Hi. There", R"(1 "Hi." CHUNK(0+16,0+3)=0 PRON(0+12,0+0)=1 WORD(12+3,0+3)=0
0 "There" CHUNK(16+5,3+5)=3 PRON(16+0,3+0)=1 WORD(16+5,3+5)=0
0 "" CHUNK(21+0,8+0)=3 PRON(21+0,8+0)=1)"},
        // An empty chunk with events gets one space; one with mode markers only stays empty.
        {ESC "H5", R"(0 " " CHUNK(0+3,0+1)=3 PAU(0+3,0+0)=5)"},
        {ESC "/" ESC "H5", R"(0 " " CHUNK(0+5,0+1)=3 PAU(2+3,0+0)=5
0 "" CHUNK(5+0,1+0)=3 SPELLMODE(5+0,1+0)=1)"},
        {ESC "/" ESC "M1", R"(0 "" CHUNK(0+5,0+0)=3 SPELLMODE(0+2,0+0)=1 READMODE(2+3,0+0)=1)"},
    });
}

TEST(ChunkAssembly, SpellingRestatedBeforeCarriedMarkers) {
    // The spelling state restated at a chunk start is the one in force before the carried markers:
    // only a carried spelling toggle changes it, not a region's opening nor a dictionary answer's
    // spell-mode pair.
    struct CarriedCase {
        std::string input, chunks;
    };
    const CarriedCase cases[] = {
        // A region opened after a sentence end: its bytes pass unchanged, with no stray toggle.
        {"Done. " ESC "/+a\tb" ESC "/+", R"(1 "Done." CHUNK(0+6,0+5)=0 WORD(0+5,0+5)=0
0 "a\x09b" CHUNK(6+9,5+3)=3 SPELLMODE(6+3,5+0)=2 SPELLMODE(12+3,8+3)=0)"},
        {"Done." ESC "/~c d" ESC "/~ e", R"(1 "Done." CHUNK(0+5,0+5)=0 WORD(0+5,0+5)=0
0 "c d e" CHUNK(5+11,5+5)=3 SPELLMODE(5+3,5+0)=3 SPELLMODE(11+3,8+3)=0 WORD(15+1,9+1)=0)"},
        // ... and while spelling: spelling is restated before it.
        {ESC "/A. " ESC "/+x" ESC "/+", R"(1 "A." CHUNK(0+5,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "x" CHUNK(5+7,2+1)=3 SPELLMODE(5+0,2+0)=1 SPELLMODE(5+3,2+0)=2 SPELLMODE(9+3,3+3)=0
0 "" CHUNK(12+0,3+0)=3 SPELLMODE(12+0,3+0)=1)"},
        // A toggle carried over: spelling as it was before the toggle.
        {ESC "/A. " ESC "/b", R"(1 "A." CHUNK(0+5,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "b" CHUNK(5+3,2+1)=3 SPELLMODE(5+0,2+0)=1 SPELLMODE(5+2,2+0)=0 WORD(7+1,2+1)=0)"},
        {"Hi. " ESC "/b", R"(1 "Hi." CHUNK(0+4,0+3)=0 WORD(0+3,0+3)=0
0 "b" CHUNK(4+3,3+1)=3 SPELLMODE(4+2,3+0)=1
0 "" CHUNK(7+0,4+0)=3 SPELLMODE(7+0,4+0)=1)"},
        // A pronunciation tag's spell-mode pair carried over, without and with spelling.
        {"Done. " ESC "\\PRN=x\\ Next", R"(1 "Done." CHUNK(0+6,0+5)=0 WORD(0+5,0+5)=0
0 "Next" CHUNK(6+13,5+4)=3 SPELLMODE(6+0,5+0)=1 SPELLMODE(14+0,5+0)=0 WORD(15+4,5+4)=0)"},
        {ESC "/A. " ESC "\\PRN=x\\ B", R"(1 "A." CHUNK(0+5,0+2)=0 SPELLMODE(0+2,0+0)=1
0 "B" CHUNK(5+10,2+1)=3 SPELLMODE(5+0,2+0)=1 SPELLMODE(5+0,2+0)=1 SPELLMODE(13+0,2+0)=0
0 "" CHUNK(15+0,3+0)=3 SPELLMODE(15+0,3+0)=1)"},
        // The pair and then a toggle: the toggle counts.
        {"Done. " ESC "\\PRN=x\\" ESC "/Next", R"(1 "Done." CHUNK(0+6,0+5)=0 WORD(0+5,0+5)=0
0 "Next" CHUNK(6+14,5+4)=3 SPELLMODE(6+0,5+0)=1 SPELLMODE(14+0,5+0)=0 SPELLMODE(14+2,5+0)=1
0 "" CHUNK(20+0,9+0)=3 SPELLMODE(20+0,9+0)=1)"},
    };
    for (const CarriedCase &c : cases)
        ExpectChunks(c.input, c.chunks, [](ScanDriver &driver) { driver.host.AddWord(ESC "\\PRN=x\\", "\x10-w--"); });
}

TEST(ChunkAssembly, ReadSettingsChooseTheStartState) {
    struct Settings {
        int32_t spellMode, spellOn, pronOn, readMode;
        std::string input, chunks;
    };
    const Settings cases[] = {
        {1, 0, 0, 3, "a.\nb", R"(2 "a." CHUNK(0+3,0+2)=2 SPELLMODE(0+0,0+0)=1
0 "b" CHUNK(3+1,2+1)=3 SPELLMODE(3+0,2+0)=1
0 "" CHUNK(4+0,3+0)=3 SPELLMODE(4+0,3+0)=1)"},
        {0, 0, 0, 3, "a\nb", R"(2 "a" CHUNK(0+2,0+1)=2 WORD(0+1,0+1)=0
0 "b" CHUNK(2+1,1+1)=3 WORD(2+1,1+1)=0)"},
        {1, 0, 0, 2, "a.\nb", R"(0 "a.b" CHUNK(0+4,0+3)=3 SPELLMODE(0+0,0+0)=1
0 "" CHUNK(4+0,3+0)=3 SPELLMODE(4+0,3+0)=1)"},
        // The read mode is compared unsigned: -1 is the terminator mode.
        {0, 0, 0, -1, "a\nb", R"(2 "a" CHUNK(0+2,0+1)=2 WORD(0+1,0+1)=0
0 "b" CHUNK(2+1,1+1)=3 WORD(2+1,1+1)=0)"},
        {2, 0, 0, 3, "a\n" ESC "/+b\nc",
         R"(0 "a\x0Ab c" CHUNK(0+8,0+5)=3 SPELLMODE(0+0,0+0)=2 SPELLMODE(2+3,2+3)=0 WORD(5+1,2+1)=0 WORD(7+1,4+1)=0)"},
        {3, 0, 0, 2, "a" ESC "/+" ESC "/~b",
         R"(0 "a\x1B/+b" CHUNK(0+8,0+5)=3 SPELLMODE(0+0,0+0)=3 SPELLMODE(4+3,4+3)=0 WORD(7+1,4+1)=0)"},
        {0, 1, 1, 2, "a", R"(0 "a" CHUNK(0+1,0+1)=3 SPELL(0+0,0+0)=1 PRON(0+0,0+0)=1 WORD(0+1,0+1)=0
0 "" CHUNK(1+0,1+0)=3 SPELL(1+0,1+0)=1 PRON(1+0,1+0)=1)"},
        // An unknown spelling mode leaves the state alone.
        {7, 0, 0, 3, "a\nb", R"(0 "a b" CHUNK(0+3,0+3)=3 WORD(0+1,0+1)=0 WORD(2+1,2+1)=0)"},
    };
    for (const Settings &s : cases) {
        SCOPED_TRACE("settings " + std::to_string(s.spellMode) + " " + std::to_string(s.readMode));
        ExpectChunks(s.input, s.chunks, [&](ScanDriver &driver) {
            driver.scanner->Reset(false);
            driver.scanner->ApplyReadSettings(s.spellMode, s.spellOn, s.pronOn, s.readMode);
        });
    }
}

// Scans once into first (whose reader, when endless, answers "no text now" at its end), then
// resets and scans all of second.
std::string ScanAfterReset(ScanDriver &driver, const std::string &first, bool fullReset, const std::string &second,
                           bool endless = false) {
    driver.Start(first);
    driver.host.EndText(!endless);
    driver.ScanOnce();
    driver.scanner->Reset(fullReset);
    driver.host.SetText(second);
    driver.host.EndText(true);
    driver.input.Bind(driver.table.userData[TPP_READ_TEXT],
                      reinterpret_cast<TppReadTextFn>(driver.table.callbacks[TPP_READ_TEXT]));
    driver.scanner->SetInput(&driver.input);
    return driver.ScanAll();
}

TEST(ChunkAssembly, ResetKeepingModes) {
    const std::string spelledTerminator = ESC "M3" ESC "/ab\ncd";
    {
        ScanDriver driver;
        EXPECT_EQ(ScanAfterReset(driver, spelledTerminator, false, "x\ny"),
                  R"(2 "x" CHUNK(0+2,0+1)=2 SPELLMODE(0+0,0+0)=1
0 "y" CHUNK(2+1,1+1)=3 SPELLMODE(2+0,1+0)=1
0 "" CHUNK(3+0,2+0)=3 SPELLMODE(3+0,2+0)=1)");
        driver.Finish();
    }
    {
        ScanDriver driver;
        EXPECT_EQ(ScanAfterReset(driver, spelledTerminator, true, "x\ny"),
                  R"(0 "x y" CHUNK(0+3,0+3)=3 WORD(0+1,0+1)=0 WORD(2+1,2+1)=0)");
        driver.Finish();
    }
    {
        // Markers waiting for a sentence-end decision go with the reset; so does a half-read tag.
        ScanDriver driver;
        EXPECT_EQ(ScanAfterReset(driver, "Hi." ESC "R5" ESC, false, "R5x", true),
                  R"(0 "R5x" CHUNK(0+3,0+3)=3 WORD(0+3,0+3)=0)");
        driver.Finish();
    }
}

// A text with a tag, mode or decision at almost every byte.
const std::string kTagRichText = "Mr. Smith said: \"Hi.\" " ESC "R5" ESC "\\PIT = 3\\ab" ESC "V7cd. " ESC "/A. B" ESC
                                 "/ x" ESC "%French " ESC "\\PP=german\\y\n\nz" ESC "/+q\n" ESC "/+ w" ESC "E v; 2" ESC
                                 "\\SPELL=ON\\" ESC "F" ESC "M3t\tu\nend." ESC "\\PRN=tomato\\ " ESC "H0" ESC "SF12" ESC
                                 "\\FOO=1\\" ESC "\\\n\nX\\" ESC "C" ESC "\\rate=7 fast\\z." ESC "\\CHR=whisper\\) " ESC
                                 "/~tail";

TEST(InputPauses, EveryOffsetGivesTheSameChunks) {
    ScanDriver whole;
    whole.host.AddWord(ESC "\\PRN=tomato\\", "\x10-word--");
    const std::string expected = whole.Run(kTagRichText);
    EXPECT_EQ(whole.waits, 0);
    whole.Finish();
    for (size_t offset = 0; offset <= kTagRichText.size(); ++offset) {
        ScanDriver paused;
        paused.host.AddWord(ESC "\\PRN=tomato\\", "\x10-word--");
        ASSERT_EQ(paused.Run(kTagRichText, {offset, size_t{1} << 20}, true), expected) << "paused at " << offset;
        if (offset < kTagRichText.size()) {
            EXPECT_GE(paused.waits, 1) << "paused at " << offset;
        }
        paused.Finish();
    }
}

TEST(ChunkAssembly, FailedAllocationsLoseMarkersOrTextButLeakNothing) {
    for (bool reallocation : {false, true})
        for (bool sticky : {false, true})
            for (long n = 1;; ++n) {
                SCOPED_TRACE(std::string(reallocation ? "reallocation " : "allocation ") + std::to_string(n) +
                             (sticky ? " on" : ""));
                ScanDriver driver;
                driver.host.AddWord(ESC "\\PRN=tomato\\", "\x10-word--");
                driver.host.AddWord("abcd", std::string(2000, 'y'));
                if (reallocation)
                    driver.host.FailReallocationAt(n, sticky);
                else
                    driver.host.FailAllocationAt(n, sticky);
                // The long replacement grows the first chunk's text.
                const std::string chunks = driver.Run("x abcd " + kTagRichText);
                EXPECT_EQ(chunks.find("(the scanner keeps waiting)"), std::string::npos);
                EXPECT_EQ(chunks.find("(too many chunks)"), std::string::npos);
                bool reached = driver.host.FailureReached();
                driver.Finish();
                if (!reached) break;
            }
}

TEST(InputPauses, ChunkAndTokenGoOnAfterAPause) {
    ScanDriver driver;
    driver.Start("Hello wor", {}, false);
    driver.host.EndText(false);
    std::string line;
    EXPECT_EQ(driver.ScanOnce(&line), kScanWaiting);
    driver.host.AppendText("ld. Next");
    driver.host.EndText(true);
    EXPECT_EQ(driver.ScanOnce(&line), kScanSentenceEnd);
    EXPECT_EQ(line, R"(1 "Hello world." CHUNK(0+13,0+12)=0 WORD(0+5,0+5)=0 WORD(6+6,6+6)=0)");
    driver.Finish();
}

// The chunks of a text far longer than one chunk can hold: none is lost or cut, each ends early
// as a forced end would, and every chunk marker stays on its text.
void ExpectLongTextKept(const std::string &input, const std::string &text, int earlyResult, bool atBlanks,
                        const std::vector<size_t> &pieceSizes,
                        const std::function<void(TestHost &)> &prepare = nullptr) {
    for (size_t size : pieceSizes) {
        SCOPED_TRACE("pieces of " + std::to_string(size));
        ScanDriver driver;
        if (prepare) prepare(driver.host);
        std::vector<size_t> pieces;
        if (size) pieces.push_back(size);
        driver.Run(input, pieces, size != 0);
        EXPECT_TRUE(driver.delivered == text) << "delivered " << driver.delivered.size() << " bytes of " << text.size();
        EXPECT_TRUE(driver.chunksAligned);
        // The chunks with text: all but the last ended early.
        std::vector<size_t> full;
        for (size_t i = 0; i < driver.texts.size(); ++i)
            if (!driver.texts[i].empty()) full.push_back(i);
        ASSERT_GE(full.size(), 2u);
        for (size_t k = 0; k + 1 < full.size(); ++k) {
            size_t i = full[k];
            EXPECT_LE(driver.texts[i].size(), kChunkHardLimit) << "chunk " << i;
            EXPECT_GT(driver.texts[i].size(), kChunkSoftLimit / 2) << "chunk " << i;
            EXPECT_EQ(driver.chunkEnds[i], kEndForced) << "chunk " << i;
            EXPECT_EQ(driver.results[i], earlyResult) << "chunk " << i;
            if (atBlanks) {
                EXPECT_EQ(driver.texts[i].back(), ' ') << "chunk " << i;
            }
        }
        EXPECT_EQ(driver.chunkEnds[full.back()], kEndInput);
        driver.Finish();
    }
}

std::string Repeat(const std::string &piece, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += piece;
    return all;
}

TEST(ChunkLimit, WordsEndTheChunkAtABlank) {
    const std::string words = Repeat("word ", 30000);
    ExpectLongTextKept(words, words, kScanSentenceEnd, true, {0, 1, 7});
    ExpectLongTextKept(ESC "M3" + words, words, kScanLineEnd, true, {0, 5});
    ExpectLongTextKept(ESC "/" + words, words, kScanSentenceEnd, true, {0, 5});
}

TEST(ChunkLimit, TextWithoutBlanksIsEndedAnywhere) {
    // One word joined by tags, a region and a spelled run longer than a chunk.
    ExpectLongTextKept(Repeat("abcd" ESC "C", 20000), Repeat("abcd", 20000), kScanSentenceEnd, false, {0, 3});
    const std::string xs(150000, 'x');
    ExpectLongTextKept(ESC "/+" + xs, xs, kScanSentenceEnd, false, {0, 1});
    ExpectLongTextKept(ESC "/" + xs, xs, kScanSentenceEnd, false, {0, 8192});
}

TEST(ChunkLimit, ReplacementThatDoesNotFitStartsTheNextChunk) {
    const std::string xs(63000, 'x'), ys(3000, 'y');
    ExpectLongTextKept(ESC "/+" + xs + ESC "/+w", xs + ys, kScanSentenceEnd, false, {0, 4096},
                       [&](TestHost &host) { host.AddWord("w", ys); });
}

TEST(ChunkLimit, ClosingMarkAfterAFullChunk) {
    // The candidate is given up: the mark is read again as the first word of the next chunk.
    const std::string xs(63998, 'x');
    ScanDriver driver;
    driver.Run(ESC "/+" + xs + ESC "/+a." ESC "R5' b");
    ASSERT_EQ(driver.texts.size(), 3u);
    EXPECT_EQ(driver.texts[0], xs + "a.");
    EXPECT_EQ(driver.texts[1], "' b");
    EXPECT_EQ(driver.texts[2], "");
    EXPECT_EQ(driver.chunkEnds[0], kEndForced);
    EXPECT_TRUE(driver.chunksAligned);
    driver.Finish();
}

// Forwards every read to the test host's reader and records what the scanner asked and got.
struct ReaderLog {
    TestHost *host;
    int32_t largestRequest = 0;
    long noTextAnswers = 0;
    long calls = 0;

    static int32_t TPP_CDECL Read(void *user, char *buffer, int32_t *count) {
        auto *log = static_cast<ReaderLog *>(user);
        ++log->calls;
        if (*count > log->largestRequest) log->largestRequest = *count;
        auto read = reinterpret_cast<TppReadTextFn>(log->host->callbacks[TPP_READ_TEXT]);
        int32_t status = read(log->host->userData[TPP_READ_TEXT], buffer, count);
        if (status == TPP_READ_NO_INPUT) ++log->noTextAnswers;
        return status;
    }
};

// Tokens far longer than the raw-input buffer are read with fewer refills than pieces; served in
// any pieces, with or without "no text now" answers between them, the text scans into the same
// chunks as when it comes whole, no call asks for more than 8192 bytes, and every "no text now"
// answer makes exactly one scan call return -1.
void ExpectLongTokensInPieces(const std::string &text, const std::vector<std::vector<size_t>> &pieceSets) {
    ScanDriver whole;
    const std::string expected = whole.Run(text);
    whole.Finish();
    for (const std::vector<size_t> &pieces : pieceSets)
        for (bool stall : {false, true}) {
            SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes in pieces of " +
                         std::to_string(pieces.empty() ? 0 : pieces[0]) + (stall ? " with stalls" : ""));
            ScanDriver driver;
            ReaderLog log{&driver.host};
            driver.table.callbacks[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&ReaderLog::Read);
            driver.table.userData[TPP_READ_TEXT] = &log;
            EXPECT_EQ(driver.Run(text, pieces, stall), expected);
            EXPECT_LE(log.largestRequest, 8192);
            EXPECT_EQ(driver.waits, log.noTextAnswers);
            if (stall) {
                EXPECT_GT(log.noTextAnswers, 0);
            }
            EXPECT_TRUE(driver.chunksAligned);
            driver.Finish();
        }
}

TEST(InputPauses, LongBlankLineRunsInPieces) {
    // Runs of blank lines: a megabyte after a candidate; after text, at the start, at the end.
    const std::string text = Repeat("\n", 100000) + "Before.\n" + Repeat("\n", 1 << 20) + "After it" +
                             Repeat(" \r\n", 20000) + "\nlast " ESC "R5" + Repeat("\n", 100000);
    ExpectLongTokensInPieces(text, {{8192}});
    ExpectLongTokensInPieces("a" + Repeat("\n", 100000) + "b." + Repeat("\r\n", 50000) + "C",
                             {{8192, 100, 8000}, {3000}});
}

TEST(InputPauses, OtherLongTokensInPieces) {
    const std::string ys(70000, 'y');
    const std::vector<std::vector<size_t>> pieces = {{1000}, {8192}, {4097, 8192, 13}};
    for (const std::string &text : {
             // A long tag whose rest is skipped, and one that never closes.
             "x" ESC "\\FOO=" + ys + "\\z end. Next",
             "x " ESC "\\PRN=" + ys,
             // A dropped word, a spelled run cut into chunks, and blank space.
             ys + " word. Next",
             ESC "/" + ys + " r",
             ESC "M3a" + Repeat("\r\n", 30000) + "b",
             "Hi." + std::string(70000, ' ') + "there",
         }) {
        ExpectLongTokensInPieces(text, pieces);
    }
}

}  // namespace
