// The user dictionary's fast paths against the reference build: words looked up straight from the
// plain-text loop, the working copy kept behind the answer buffer, the forms lower-cased a word at
// a time. Both builds must ask the host the same words in the same order and give the same output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/random_text.h"
#include "tests/reference/differential.h"

namespace {

using namespace differential;

// Answers of every shape: plain, empty, longer than a chunk, with a NUL, with tag bytes, both
// spell-mode prefixes and a prefix too short for its affixes; and the results that are no
// answer: not found (both values), stop, and an unknown value that stops too.
const std::vector<Word> kAnswers = {
    {"the", "THE", TPP_DICT_FOUND},
    {"and", "AND and", TPP_DICT_FOUND},
    {"hello", "Hi", TPP_DICT_FOUND},
    {"Hello", "Hullo", TPP_DICT_FOUND},
    {"mr", "mister", TPP_DICT_FOUND},
    {"U.S.A", "u s a", TPP_DICT_FOUND},
    {"NATO", "\x10/N A T O\x10/", TPP_DICT_FOUND},
    {"tts", "\x11/+text to speech\x11/+", TPP_DICT_FOUND},
    {"tilde", "\x11/~til\x11/~", TPP_DICT_FOUND},
    {"short", "\x10x", TPP_DICT_FOUND},
    {"shorter", "\x11/+ab", TPP_DICT_FOUND},
    {"empty", "", TPP_DICT_FOUND},
    {"huge", std::string(3000, 'h') + " uge", TPP_DICT_FOUND},
    {"giant", std::string(20000, 'g'), TPP_DICT_FOUND},
    {"nul", std::string("be\0fore", 7), TPP_DICT_FOUND},
    {"lead", std::string("\0after", 6), TPP_DICT_FOUND},
    {"tagged", "a" + ESC + "R5 tag" + ESC + "\\RATE=3\\b", TPP_DICT_FOUND},
    {"dotted", "one. Two", TPP_DICT_FOUND},
    {"stop", "never", TPP_DICT_STOP},
    {"Stop", "never", TPP_DICT_STOP},
    {"odd", "never", 5},
    {"twice", "once", TPP_DICT_NOT_FOUND},
    {"again", "once", -2},
    {"abcdefgh", "eight", TPP_DICT_FOUND},
    {"abcdefghi", "nine", TPP_DICT_FOUND},
    {"abcdefghijklmnop", "sixteen", TPP_DICT_FOUND},
    {"abcdefghijklmnopq", "seventeen", TPP_DICT_FOUND},
    {"\xC9" "cole", "ecole", TPP_DICT_FOUND},
    {std::string(256, 'x'), "longest", TPP_DICT_FOUND},
    {ESC + "\\PRN=NATO\\", "\x10/N\x10/", TPP_DICT_FOUND},
};

// Words in every case and length, with the punctuation the forms cut off, sentence words, and
// everything else a text has between them.
std::string DictionaryText(unsigned seed) {
    static const std::vector<std::string> kPieces = {
        "the", "The", "THE", "and", "AND", "hello", "Hello", "HELLO", "(Hello...)", "Hello.", "hello,", "\"hello\"",
        "Mr.", "MR.", "mr", "U.S.A.", "u.s.a.", "NATO", "NATO.", "TTS", "tts,", "tilde", "Tilde!", "short", "shorter",
        "empty", "empty.", "huge", "giant", "nul", "lead", "tagged", "dotted", "dotted.", "stop", "Stop", "STOP",
        "stop.", "odd", "Odd", "twice", "Twice.", "again", "AGAIN", "abcdefgh", "ABCDEFGH", "abcdefghi", "AbCdEfGhI",
        "abcdefghijklmnop", "ABCDEFGHIJKLMNOP", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ.", "\xC9" "cole",
        "\xC9" "COLE", "\xE9" "cole", "Stra\xDF" "e", "a", "A", "I.", "7", "3.5", "a+b", "+", "...", "(x)", "[THE]",
        "word", "Word", "WORD", "unknown", "UNKNOWN.", std::string(256, 'x'), std::string(256, 'X'),
        std::string(257, 'x'), std::string(255, 'X') + ".", ". ", ", ", ": ", "; ", "! ", "? ", " ", " ", " ", "  ",
        "\t", "\n", "\r\n", "\n\n", "\"", "'", ")", std::string(1, '\0'), ESC + "R5", ESC + "/", ESC + "/+",
        ESC + "\\SPELL=ON\\", ESC + "\\SPELL=OFF\\", ESC + "\\PRN=NATO\\", ESC + "\\PAU=100\\", ESC + "E",
        ESC + "M3", ESC + "M0",
    };
    return RandomText(kPieces, seed, RandomTextShape{40, 300, 3});
}

std::vector<std::vector<std::string>> Commands(unsigned seed) {
    static const char *const kModes[] = {"sentence", "word", "spell", "terminator"};
    std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
    if (seed % 3 == 0) commands.push_back({"Ms", "65535"});  // word events too
    return commands;
}

// Random texts in every read mode, every serving: pieces of 1 to 8192 bytes, with and without
// pauses, so that words fall at every read end.
TEST(ReferenceDictionary, RandomTexts) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        TextCase textCase{"dictionary text " + std::to_string(seed), DictionaryText(seed), Commands(seed), kAnswers};
        ExpectSame(textCase, kEveryServing);
    }
}

// Words known to the dictionary near a chunk's end: answers that fit and answers that must wait
// for the next chunk (the word is then asked again there), after long runs of prose.
TEST(ReferenceDictionary, AnswersAtChunkEnds) {
    std::vector<TextCase> cases;
    for (size_t offset : {0u, 1u, 2u, 5u, 11u}) {
        std::string text(offset, 'q');
        while (text.size() < 40000) text += " the hello Hello, huge word and giant THE.";
        for (const char *mode : {"sentence", "terminator", "word"})
            cases.push_back({"chunk ends, offset " + std::to_string(offset) + ", " + mode, text,
                             {{"set", "readmode", mode}}, kAnswers});
    }
    for (const TextCase &textCase : cases) ExpectSame(textCase, {{8192, false}, {8192, true}, {997, false}});
}

// Texts that are one word, or end in one, with nothing after it: the word is decided at the end
// of the input.
TEST(ReferenceDictionary, WordsAtTheEnd) {
    for (const std::string &text : {std::string("the"), std::string("Hello."), std::string("(Hello...)"),
                                    std::string("the the"), std::string("x stop"), std::string("HELLO"),
                                    std::string("abcdefghijklmnopq"), std::string(256, 'x'), std::string("nul nul")})
        ExpectSame({"ends in " + text.substr(0, 20), text, {}, kAnswers}, kEveryServing);
}

}  // namespace
