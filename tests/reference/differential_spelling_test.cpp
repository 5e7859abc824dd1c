// Spelled passages through the normal library and its reference build: ESC / toggles, SPELL=ON
// regions and dictionary answers with spell-mode prefixes, around every kind of byte, in every
// read mode and in pieces with and without pauses, must give the same calls and messages.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using namespace differential;

const std::vector<std::string> kReadModes = {"sentence", "word", "spell", "terminator"};

// Answers that switch spelling on and off themselves, in each of the three spell modes.
const std::vector<Word> kSpellingAnswers = {
    {"NATO", "\x10/N A T O\x10/", TPP_DICT_FOUND},
    {"TTS", "\x11/+text to speech\x11/+", TPP_DICT_FOUND},
    {"tilde", "\x11/~til\x11/~", TPP_DICT_FOUND},
    {"half", "\x10/open", TPP_DICT_FOUND},
    {"Smith", "Smyth", TPP_DICT_FOUND},
};

// What stands between the toggles: every character class, high bytes (the euro sign and sharp s
// grow when encoded outside a stretch), control bytes, digits and punctuation.
const std::vector<std::string> kSpelledWords = {
    "AB", "xyz", "Q7", "abc", "NB", "a", "Z", "42", "3.5", "12:30", ",", ".", "!?", "a.b", "(x)", "'", "\"",
    "\x80", "\xDF", "Stra\xDF" "e", "caf\xE9", "\xC7\xA0", "\xFF", "\x81\x8D", "\x7f", "\x01", "\t", "a b",
    "NATO", "TTS", "tilde", "half", "Smith", "e.g.", "Mr.", std::string(1, '\0'), std::string(40, 'k'),
};

// What comes between the spelled passages: plain words, sentence ends, blanks and line ends, and
// the other tags that become in-band sequences or events.
const std::vector<std::string> kBetween = {
    " and ", " now. ", " ", "  ", "\n", "\r\n", "\n\n", ". ", "? ", ", ", "", "\x80 ", " \xDF ",
    ESC + "\"", ESC + "@N", ESC + "P3", ESC + "R5", ESC + "/+", ESC + "/~", ESC + "\\SPELL=ON\\",
    ESC + "\\SPELL=OFF\\", ESC + "\\PRON=ADDR\\", ESC + "\\PRON=STD\\", ESC + "\\PRN=NATO\\",
    ESC + "\\PAU=100\\", ESC + "\\MRK=7\\", ESC + "M3", ESC + "M0",
};

// Short words spelled between toggles, as the benchmark has them, with the pieces above mixed
// in; a seed in three ends with spelling still on, a seed in four starts with a toggle.
std::string Toggles(unsigned seed) {
    std::mt19937 random(seed);
    std::string text = seed % 4 == 0 ? ESC + "/" : "see ";
    for (int i = 40 + static_cast<int>(random() % 200); i > 0; --i) {
        text += ESC + "/" + kSpelledWords[random() % kSpelledWords.size()] + ESC + "/";
        text += random() % 3 ? kBetween[random() % kBetween.size()] : std::string(" and ");
    }
    if (seed % 3 == 0) text += ESC + "/" + kSpelledWords[seed % kSpelledWords.size()];
    return text;
}

TEST(ReferenceSpelling, TogglesInEveryReadMode) {
    for (unsigned seed = 0; seed < 24; ++seed) {
        TextCase textCase{"spelling toggles " + std::to_string(seed), Toggles(seed),
                          {{"set", "readmode", kReadModes[seed % 4]}},
                          seed % 2 ? kSpellingAnswers : std::vector<Word>{}};
        if (seed % 5 == 2) textCase.commands.push_back({"Ms", "65535"});  // word events too
        ExpectSame(textCase, kEveryServing);
    }
}

// Toggles at the ends of what the reader gives: the text begins or ends with one, a toggle is the
// whole text, two toggles stand together, and a stretch is left open at the end.
TEST(ReferenceSpelling, TogglesAtTheEnds) {
    const std::vector<std::string> texts = {
        ESC + "/",
        ESC + "/" + ESC + "/",
        ESC + "/AB",
        "AB" + ESC + "/",
        ESC + "/AB" + ESC + "/",
        "see " + ESC + "/AB" + ESC + "/",
        "see " + ESC + "/AB" + ESC + "/.",
        "see " + ESC + "/" + ESC + "/ and",
        ESC + "/+AB" + ESC + "/+ and " + ESC + "/~x" + ESC + "/~",
        ESC + "/AB " + ESC,
        "a." + ESC + "/\n",
        ESC + "\\SPELL=ON\\AB" + ESC + "/x" + ESC + "/",
    };
    for (size_t i = 0; i < texts.size(); ++i)
        for (const std::string &mode : kReadModes)
            ExpectSame({"toggles at the ends " + std::to_string(i) + ", " + mode, texts[i], {{"set", "readmode", mode}},
                        kSpellingAnswers},
                       kEveryServing);
}

// So many toggles and other in-band tags that a message's sequences reach the buffer: sequences
// are refused there, and the text that carries them is cut; with euro signs and sharp s to
// expand outside the stretches, and every other byte value inside them.
TEST(ReferenceSpelling, SequencesUpToTheBuffer) {
    std::string dense, mixed, everyByte, addressed;
    for (int i = 0; i < 700; ++i) dense += ESC + "/a" + ESC + "/";
    for (int i = 0; i < 500; ++i)
        mixed += ESC + (i % 3 ? "/" : "/+") + (i % 4 ? "b" : "\x80\xDF") + ESC + (i % 3 ? "/" : "/+") +
                 (i % 5 ? "\x80" : ESC + "\"") + (i % 7 ? "" : " ");
    for (int c = 1; c < 256; ++c) everyByte += ESC + "/" + std::string(1, static_cast<char>(c)) + ESC + "/x";
    for (int i = 0; i < 300; ++i)
        addressed += ESC + "\\PRON=ADDR\\" + ESC + "/q" + ESC + "\\SPELL=ON\\r" + ESC + "\\PRON=STD\\" + ESC +
                     "/s" + ESC + "\\SPELL=OFF\\ ";
    const std::vector<TextCase> cases = {
        {"toggles around single letters", dense + " end.", {}, {}},
        {"toggles around single letters, no blanks, word mode", dense, {{"set", "readmode", "word"}}, {}},
        {"toggles, spell-mode values and euro signs", mixed + " end.", {}, {}},
        {"toggles, spell-mode values and euro signs, terminator mode", mixed, {{"set", "readmode", "terminator"}}, {}},
        {"every byte value spelled", everyByte + ".", {}, {}},
        {"every byte value spelled, spell mode", everyByte, {{"set", "readmode", "spell"}}, {}},
        {"toggles inside address and SPELL=ON stretches", addressed, {}, {}},
        {"toggles inside address and SPELL=ON stretches, word events", addressed, {{"Ms", "65535"}}, {}},
    };
    for (const TextCase &textCase : cases)
        ExpectSame(textCase, {{8192, false}, {8192, true}, {7, true}, {1, false}});
}

// Spelled text longer than a chunk holds: the chunk ends before a spelled run or blank that no
// longer fits, in both spelling states, with runs, blanks and toggles crossing every refill.
TEST(ReferenceSpelling, SpelledTextPastAChunk) {
    std::string runs, toggles, blanks;
    while (runs.size() < 70000) runs += "ab cd\tefg  h7 ";
    while (toggles.size() < 70000) toggles += "see " + ESC + "/AB" + ESC + "/ and " + ESC + "/x y" + ESC + "/ ";
    for (int i = 0; blanks.size() < 70000; ++i) blanks += std::string(1 + i % 5, ' ') + std::string(1 + i % 7, 'q');
    const std::vector<TextCase> cases = {
        {"a long spelled passage", ESC + "/" + runs + ESC + "/ end.", {}, {}},
        {"a long spelled passage, terminator mode", ESC + "/" + runs, {{"set", "readmode", "terminator"}}, {}},
        {"toggles past a chunk", toggles + "end.", {}, {}},
        {"toggles past a chunk, word mode", toggles, {{"set", "readmode", "word"}}, {}},
        {"spelled blanks and runs past a chunk", ESC + "/" + blanks, {}, {}},
        {"one spelled run past a chunk", ESC + "/" + std::string(70000, 'r') + ESC + "/ end.", {}, {}},
    };
    for (const TextCase &textCase : cases) ExpectSame(textCase, {{8192, false}, {8192, true}, {997, false}, {7, true}});
}

}  // namespace
