// Representative texts: run by the allocation-failure sweeps and written into the fuzz seeds, and
// the check text read after every failing run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SampleWord {
    std::string word;
    std::string answer;
    int32_t result = 1;  // the user dictionary's answer: 1 found, 0 stop
};

struct SampleText {
    const char *name;
    std::string text;
    std::vector<size_t> pieces;     // reader piece sizes, cycled; empty: as much as fits
    bool stall = false;             // a "no text now" answer before every piece but the first
    std::vector<SampleWord> words;  // the host's user dictionary
};

// Read after a run that may have failed anywhere and compared with a fresh instance's reading: a
// sentence end, a rate tag and a bookmark show that the instance was left sound.
inline const std::string kCheckText = "Check one, two. \x1bR7Three \x1b" "N5four.";

namespace sample_detail {

const std::string E = "\x1b";
inline std::string Long(const std::string &name) { return E + "\\" + name + "\\"; }

// A chunk long enough for the length budget to cut it, with digits, brackets, commas and the
// characters that the encoding expands.
inline std::string LongChunk() {
    std::string text;
    while (text.size() < 760) text += "the 45\x80 cost, Stra\xDF" "e (\xE9t\xE9) at 20\xB0 and [more] words ";
    text += "end.\n\n";
    text += E + "M3";
    while (text.size() < 1400) text += "a terminator line with 1234 digits, no break ";
    return text + "\n" + E + "M2" + "Done.";
}

}  // namespace sample_detail

// Every kind of tag, spelling, SPELL=ON, the user dictionary, mode switches and long chunks.
inline const std::vector<SampleText> &SampleTexts() {
    using namespace sample_detail;
    static const std::vector<SampleText> samples = {
        {"short_tags",
         "Rate " + E + "R5" + "pitch " + E + "I3" + "vol " + E + "V7" + "size " + E + "S2" + "her " + E +
             "SF3" + "him " + E + "sm4" + "wait " + E + "W2" + "para " + E + "P3" + "mark " + E + "N123" +
             "pause " + E + "H500" + ". Quote " + E + "\"" + "said " + E + "@N" + "noun " + E + "X" +
             "stray. Beep " + E + "B5" + "tone " + E + "T7" + E + "Ta" + E + "TC" + " art " + E + "AF" + E +
             "ap" + "done. Forced" + E + "E" + "end then. " + E + "C" + "Continued. Spell " + E + "/" +
             "abc. d" + E + "/" + " off. " + E + "/+" + "plus region\n" + E + "R9" + "kept" + E + "/+" +
             " and " + E + "/~" + "tilde region" + E + "/~" + ". " + E + "%text" + "ignored " + E +
             "%french" + "bonjour. " + E + "F" + "reset here. " + E + "M3" + "line one\nline two\n" + E +
             "M2" + "back. " + E + "M1" + "word mode here. " + E + "M0" + "hi. " + E + "M2" + "End" + E +
             "N9",
         {},
         false,
         {}},
        {"long_tags",
         Long("RATE=5") + "one " + E + "\\ pit = 3 \\" + "two " + Long("VOL=7") + Long("S=2") +
             Long("SPK=F3") + Long("spk=m4") + "three " + Long("WAIT=2") + Long("MRK=77") + Long("PAU=20") +
             "four. " + Long("RST") + "five " + Long("BEEP=3") + Long("TONE=4") + Long("TONE=b") +
             Long("TONE=C") + Long("ART=P") + "six " + Long("PP=German") + "sieben " + Long("PP=text") +
             Long("CHR=whisper") + "seven " + Long("POS=A") + Long("\"") + "eight " + Long("FOO=1") +
             E + "\\\\" + E + "\\\n\nX\\" + "nine " + Long("rate=7 fast") + "ten " + Long("PRON=ADDR") +
             "12 Main Street " + Long("PRON=STD") + Long("PRN=t@m8to") + "tomato. " + Long("CHR=normal") +
             "Unclosed " + E + "\\RATE=3 no end",
         {},
         false,
         {}},
        {"spelling",
         "Spell " + E + "/" + "A.B A. B\nC: d; e! f?\tg" + E + "/" + " back. Mr. Smith and U.S. law. " +
             "He said: Yes. one; 2 two. 'Hello.' Hello:) a\nb\n\nc " + E + "M3" + E + "/" + "line spelled\nnext" +
             E + "/" + "\n" + E + "M2" + "Done.",
         {},
         false,
         {}},
        {"spell_on",
         Long("SPELL=ON") + "ABC def, 123." + Long("PRON=ADDR") + " x " + E + "/" + "yz" + E + "/" + " w " +
             Long("SPELL=ON") + "again " + Long("SPELL=OFF") + "plain. " + Long("SPELL=ON") + "Mr. Smith. " +
             E + "F" + "after reset. " + Long("SPELL=ON") + "open at end",
         {},
         false,
         {}},
        {"dictionary",
         "My colour (Hello...) is spelt plus tilde, stop grow. " + Long("PRN=abc") + "Then Mr. colour. " +
             "COLOUR spelt gone here.",
         {},
         false,
         {{"colour", "color"},
          {"hello", "hi there"},
          {"spelt", "\x10" "aS-P-E-L-T" "zz"},
          {"plus", "\x11" "a+" "P L U S" "bbb"},
          {"tilde", "\x11" "ax" "tilde" "ccc"},
          {"stop", "", 0},
          {"grow", std::string(120, 'g') + " grown " + std::string(120, 'w')},
          {"gone", ""},
          {E + "\\PRN=abc\\", "\x10" "q" "abc" "zz"}}},
        {"long_chunk", LongChunk(), {}, false, {}},
        {"paused_reader", "Hello " + E + "R5" + "brave new world. " + Long("SPELL=ON") + "Ab. " +
                              Long("SPELL=OFF") + E + "/+" + "x\ny" + E + "/+" + " Bye" + E + "N4",
         {1, 2, 3, 5},
         true,
         {{"brave", "\x10" "zB R A V E" "zz"}}},
    };
    return samples;
}

// Short texts of the other module tests, for the fuzzer's seeds.
inline const std::vector<std::string> &OtherTestTexts() {
    using namespace sample_detail;
    static const std::vector<std::string> texts = {
        "First sentence. Second sentence.",
        "  Hello world",
        "One line. Still\nNext line",
        E + "M3One line. Still\nNext",
        E + "M1Hello there. More words.",
        "slow " + E + "R3fast words",
        "one voice " + E + "S3other voice",
        "Some text" + Long("RST"),
        "Word" + E + "N7",
        "ab\x1a\x1a\x1a",
        "a\x1a" "b",
        std::string(480, '7'),
    };
    return texts;
}
