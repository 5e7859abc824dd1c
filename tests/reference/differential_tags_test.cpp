// Tag-dense texts through both builds: runs of every tag kind between short words, tags right after
// sentence punctuation, messages long enough for the segmenter's look-ahead to stop at its bound,
// and tags cut by a read's end, in every read mode and event mask. Most are read without a user
// dictionary callback: the plain-text matcher takes words itself only then.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/reference/differential.h"

namespace {

using differential::ESC;
using differential::ExpectSame;
using differential::Serving;
using differential::TextCase;
using differential::Word;

const char *const kModes[] = {"sentence", "word", "spell", "terminator"};

// The commands of a seed: its read mode, and now and then every event or none.
std::vector<std::vector<std::string>> CommandsOf(unsigned seed) {
    std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
    if (seed % 3 == 1) commands.push_back({"Ms", "65535"});
    if (seed % 7 == 5) commands.push_back({"Ms", "0"});
    return commands;
}

// Tags of every kind the matcher takes or leaves: prosody values short and long, bookmarks,
// pauses and waits, the tags that end a message (S, speaker, character, reset, read mode, mode
// switch), spelling toggles, SPELL=ON and OFF, quotes and parts of speech, forced ends and ESC C.
const std::vector<std::string> &DenseTags() {
    static const std::vector<std::string> kTags = {
        ESC + "R3",          ESC + "I7",         ESC + "V5",           ESC + "r9",           ESC + "N",
        ESC + "N12",         ESC + "H200",       ESC + "h0",           ESC + "W3",           ESC + "S4",
        ESC + "SM2",         ESC + "E",          ESC + "C",            ESC + "/",            ESC + "\"",
        ESC + "@N",          ESC + "B2",         ESC + "T5",           ESC + "M2",           ESC + "%french",
        ESC + "\\RATE=5\\",  ESC + "\\PIT=2\\",  ESC + "\\VOL=8\\",    ESC + "\\PAU=150\\",  ESC + "\\MRK=77\\",
        ESC + "\\WAIT=2\\",  ESC + "\\S=3\\",    ESC + "\\CHR=LOUD\\", ESC + "\\SPK=F3\\",   ESC + "\\RST\\",
        ESC + "\\SPELL=ON\\", ESC + "\\SPELL=OFF\\", ESC + "\\POS=N\\", ESC + "\\rate=12\\", ESC + "\\PAU=99999999\\",
    };
    return kTags;
}

// Runs of tags between short words, a tag every few bytes: each word followed by nothing, a
// space or sentence punctuation before the next tag, and now and then two tags in a row.
std::string DenseTagText(unsigned seed) {
    static const std::vector<std::string> kWords = {"go", "and", "then", "we", "say", "it", "NATO", "x7", "Smith"};
    static const std::vector<std::string> kAfter = {"", "", " ", " ", " ", ". ", "? ", ".", "  ", "\n", ", "};
    const std::vector<std::string> &tags = DenseTags();
    std::mt19937 random(seed);
    // Most seeds draw from a few kinds only, so that one kind's markers pile up in a message.
    size_t kinds = seed % 3 ? 1 + random() % 4 : tags.size();
    std::vector<std::string> drawn;
    for (size_t i = 0; i < kinds; ++i) drawn.push_back(tags[random() % tags.size()]);
    std::string text;
    for (size_t i = 0, count = 300 + random() % 900; i < count; ++i) {
        text += kWords[random() % kWords.size()];
        if (random() % 4 == 0) text += kAfter[random() % kAfter.size()];
        text += drawn[random() % drawn.size()];
        if (random() % 6 == 0) text += drawn[random() % drawn.size()];
        text += kAfter[random() % kAfter.size()];
    }
    return text;
}

const std::vector<Word> kDictionary = {
    {"NATO", "\x10/N A T O\x10/", TPP_DICT_FOUND},
    {"Smith", "Smyth. Jones", TPP_DICT_FOUND},
};

TEST(ReferenceTags, DenseRunsOfEveryKind) {
    for (unsigned seed = 0; seed < 48; ++seed) {
        TextCase textCase{"dense tags " + std::to_string(seed), DenseTagText(seed), CommandsOf(seed),
                          seed % 8 == 3 ? kDictionary : std::vector<Word>{}, seed % 8 == 3 || seed % 8 == 6};
        ExpectSame(textCase, seed % 4 == 0 ? differential::kEveryServing
                                           : std::vector<Serving>{{3, true}, {7, false}, {8192, false}, {8192, true}});
    }
}

// Sentence ends with tags right after them, as SSML-style text has them: after the punctuation,
// after its space, after a closing mark or a line end, several in a row, before a capital, a
// digit or a lower-case word (which decide whether the sentence ends).
TEST(ReferenceTags, AfterSentencePunctuation) {
    static const std::vector<std::string> kEnds = {". ", ".", "? ", "! ", ".\" ", ".) ", ".\n", ".\n\n", ": ", ".  "};
    static const std::vector<std::string> kNext = {"The", "the", "7", "\"So", "", " Then"};
    const std::vector<std::string> &tags = DenseTags();
    for (unsigned seed = 0; seed < 24; ++seed) {
        std::mt19937 random(seed);
        std::string text;
        for (int sentence = 0; sentence < 150; ++sentence) {
            text += sentence % 5 ? "It was said so" : "Mr. Smith came back";
            text += kEnds[random() % kEnds.size()];
            for (unsigned n = 1 + random() % 3; n > 0; --n) {
                text += seed % 2 ? ESC + "E" : tags[random() % tags.size()];
                text += ESC + "\\RATE=" + std::to_string(4 + random() % 3) + "\\";
                if (random() % 3 == 0) text += " ";
            }
            text += kNext[random() % kNext.size()] + " ";
        }
        ExpectSame({"tags after sentence ends " + std::to_string(seed), text, CommandsOf(seed), {}, seed % 5 == 4},
                   {{1, true}, {2, false}, {7, true}, {8192, false}});
    }
}

// Sentences of several hundred bytes, so that the candidate message reaches past the point from
// which the budget always cuts text outside spelled stretches: message-ending tags, spelling
// toggles, in-band markers and digits (which weigh more) on both sides of that point.
TEST(ReferenceTags, LongMessagesPastTheLookAheadBound) {
    static const std::vector<std::string> kLate = {
        ESC + "S4", ESC + "W2", ESC + "\\SPK=M2\\", ESC + "\\CHR=CALM\\", ESC + "M1", ESC + "\\RST\\", ESC + "/",
        ESC + "\"", ESC + "@V", ESC + "\\SPELL=ON\\", ESC + "R4", ESC + "N5", ESC + "H30", ESC + "B1",
        ESC + "/ab" + ESC + "/", ESC + "/xyz" + ESC + "/ ",
    };
    for (unsigned seed = 0; seed < 32; ++seed) {
        std::mt19937 random(seed);
        std::string text;
        for (int sentence = 0; sentence < 12; ++sentence) {
            // Each sentence: words up to a chosen length, a tag there, more words, a full stop.
            // Half the seeds keep the words before the tag plain, so that the budget's cut falls
            // just before the bound unless the tag (a spelled stretch) moves it.
            const bool plain = seed % 2 == 0;
            size_t at = (plain ? 420 : 380) + random() % (plain ? 80 : 220), length = at + 100 + random() % 900;
            std::string s;
            bool tagged = false;
            while (s.size() < length) {
                if (!tagged && s.size() >= at) {
                    s += kLate[random() % kLate.size()];
                    tagged = true;
                    if (random() % 2) s += " ";
                }
                const bool before = plain && !tagged;
                s += before || random() % 9 ? "word" : "1234";
                s += before || random() % 11 ? " " : ", ";
                if (!before && random() % 5 == 0) s += ESC + (random() % 2 ? "R5" : "\\PAU=20\\");
            }
            text += s + ". ";
        }
        ExpectSame({"long messages " + std::to_string(seed), text, CommandsOf(seed), {}, seed % 5 == 4},
                   {{8192, false}, {5, true}, {1, false}});
    }
}

// A spelled stretch or a message-ending tag at every position around the bound, after plain
// words: the segment before it ends where the budget would otherwise go on to cut.
TEST(ReferenceTags, TagAtEveryPositionNearTheLookAheadBound) {
    // Plain words, and the same with one long word from byte 430, which keeps the budget's
    // last search for white space going up to its hard limit.
    std::string words, longWord;
    while (words.size() < 1200) words += "word ";
    longWord = words.substr(0, 430) + std::string(80, 'x') + " " + words.substr(0, 700);
    for (const std::string *filler : {&words, &longWord})
        for (const std::string &tag : {ESC + "/+ab" + ESC + "/+", ESC + "/~x y" + ESC + "/~", ESC + "/ab" + ESC + "/",
                                       ESC + "S4", ESC + "\\SPELL=ON\\", ESC + "\"x"})
            for (size_t at = 400; at <= 500; ++at) {
                std::string text = filler->substr(0, at) + tag + filler->substr(at, 700) + ". " + words.substr(0, 300) + ".";
                ExpectSame({"tag at byte " + std::to_string(at), text, {}, {}, false}, {{8192, false}});
            }
}

// Dense tags served in pieces of every size from 3 to 13 bytes, with and without pauses, so that
// a read ends inside every tag, word and space; and a text without sentence ends, long enough
// for its chunk to reach the soft limit amid tags and short words.
TEST(ReferenceTags, AtReadsEndsAndTheChunkLimit) {
    std::string text = DenseTagText(7) + DenseTagText(11);
    std::vector<Serving> servings;
    for (size_t piece = 3; piece <= 13; ++piece) servings.push_back({piece, piece % 2 == 0});
    ExpectSame({"dense tags in small pieces", text, {}, {}, false}, servings);
    ExpectSame({"dense tags in small pieces, every event", text, {{"Ms", "65535"}}, {}, false}, servings);
    std::string endless;
    // Spaces on both sides of some tags: the one after such a tag follows a blank in the text.
    while (endless.size() < 140000)
        endless += "go" + ESC + "R3 and" + ESC + "V5 then " + ESC + "\\RATE=4\\we say " + ESC + "I2 it ";
    for (const char *mode : {"sentence", "terminator"})
        ExpectSame({std::string("no sentence end, ") + mode, endless, {{"set", "readmode", mode}}, {}, false},
                   {{8192, false}, {8192, true}, {4093, false}});
    // The soft limit reached on every byte of the repeated piece.
    for (size_t shift = 1; shift < 48; ++shift)
        ExpectSame({"no sentence end, shifted by " + std::to_string(shift), std::string(shift, 'x') + " " + endless, {},
                    {}, false},
                   {{8192, false}});
}

}  // namespace
