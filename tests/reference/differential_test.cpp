// The normal library and its reference build (fast paths off) given the same texts, the same way:
// they must give the same statuses, message bytes, buffer 1 and events, call by call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_driver.h"
#include "tests/host/module.h"
#include "tests/host/random_text.h"
#include "tests/reference/differential.h"

namespace fs = std::filesystem;

namespace {

using namespace differential;

// The dictionary of the generated texts: plain answers, both spell-mode prefixes, an empty and a
// long answer, one with a NUL, and the results that are no answer.
const std::vector<Word> kDictionary = {
    {"NATO", "\x10/N A T O\x10/", TPP_DICT_FOUND},
    {"TTS", "\x11/+text to speech\x11/+", TPP_DICT_FOUND},
    {"tilde", "\x11/~til\x11/~", TPP_DICT_FOUND},
    {"Gloucester", "Gloster", TPP_DICT_FOUND},
    {"Smith", "Smyth. Jones", TPP_DICT_FOUND},
    {"empty", "", TPP_DICT_FOUND},
    {"long", std::string(3000, 'l') + " ong", TPP_DICT_FOUND},
    {"nul", std::string("be\0fore", 7), TPP_DICT_FOUND},
    {"stop", "never", TPP_DICT_STOP},
    {"twice", "once", TPP_DICT_NOT_FOUND},
    {"\x1b\\PRN=NATO\\", "\x10/N\x10/", TPP_DICT_FOUND},
};

// A random text of words, punctuation, blanks and line ends, special bytes and every kind of tag,
// with long tokens, blank runs and NULs, so that the matcher, every rule and every pass are met.
std::string Generated(unsigned seed) {
    static const std::vector<std::string> kPieces = {
        "word", "and", "the", "Hello", "world", "NATO", "TTS", "Gloucester", "twice", "Smith", "tilde", "long",
        "empty", "nul", "stop", "Mr.", "e.g.", "U.S.A.", "etc.", "Dr.", "3.5", "12:30", "(bracket)", "[x]", "a+b",
        "$5", "50%", ". ", ". ", ", ", ": ", "; ", "! ", "? ", "...", "?!", " ", " ", " ", "  ", "\t", "\n", "\r\n",
        "\n\n", "\r\n\r\n", "   \n  \n", "\r", "\"", "'", "\x93quoted\x94.", "\x80" "5", "Stra\xDF" "e", "caf\xE9",
        "\xC7", "\xB0", "\xA0", "\x7f", "\x81", std::string(1, '\0'), "A", "7", std::string(40, ' '),
        std::string(257, 'y'), std::string(700, 'z'), std::string(90, '\n'), std::string(200, '7'), "a,b", "x:y",
        ESC + "R5", ESC + "I3", ESC + "V7", ESC + "S3", ESC + "SF3", ESC + "SM5", ESC + "W4", ESC + "F", ESC + "P3",
        ESC + "B7", ESC + "T5", ESC + "Ta", ESC + "TC", ESC + "AF", ESC + "Ap", ESC + "N12", ESC + "H50",
        ESC + "%french", ESC + "%text", ESC + "\"", ESC + "@N", ESC + "M0", ESC + "M1", ESC + "M2", ESC + "M3",
        ESC + "/", ESC + "/+", ESC + "/~", ESC + "E", ESC + "C", ESC + "Q", ESC + "\\RATE=5\\",
        ESC + "\\SPELL=ON\\", ESC + "\\SPELL=ON\\", ESC + "\\SPELL=OFF\\", ESC + "\\PRON=ADDR\\",
        ESC + "\\PRON=STD\\", ESC + "\\CHR=LOUD\\", ESC + "\\RST\\", ESC + "\\PP=german\\", ESC + "\\POS=N\\",
        ESC + "\\MRK=5\\", ESC + "\\PAU=100\\", ESC + "\\TONE=c\\", ESC + "\\ART=P\\", ESC + "\\WAIT=3\\",
        ESC + "\\PRN=NATO\\", ESC + "\\ SPK = F2\\", ESC + "\\XYZ=1 and more\\", ESC + "\\\\",
    };
    // 60 to 459 pieces; one seed in three favours one piece, so that long runs of one kind occur.
    return RandomText(kPieces, seed, RandomTextShape{60, 400, 3});
}

std::vector<std::vector<std::string>> GeneratedCommands(unsigned seed) {
    static const char *const kModes[] = {"sentence", "word", "spell", "terminator"};
    std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
    if (seed % 3 == 0) commands.push_back({"Ms", "65535"});  // word events too
    if (seed % 5 == 1) commands.push_back({"Ms", "0"});
    return commands;
}

TEST(ReferencePaths, GeneratedTexts) {
    for (unsigned seed = 0; seed < 48; ++seed) {
        TextCase textCase{"generated text " + std::to_string(seed), Generated(seed), GeneratedCommands(seed),
                          seed % 2 ? kDictionary : std::vector<Word>{}, seed % 4 != 0};
        ExpectSame(textCase, kEveryServing);
    }
}

// Long tokens and runs at the limits, read in pieces the reference build matches in reasonable
// time (it matches a token again from its start at every refill).
TEST(ReferencePaths, LongInputs) {
    std::string noBreak, spelled, tags;
    while (noBreak.size() < 70000) noBreak += "word and another word ";
    while (spelled.size() < 20000) spelled += "Spell this, and ths \x80 1.5: ok. ";
    for (int i = 0; i < 3000; ++i) tags += ESC + "R" + std::to_string(i % 9 + 1) + ESC + "\"" + ESC + "P2";
    // In-band sequences between short words, so many that a message's encoding outgrows the
    // buffer before its budget is spent: the cut must then be measured.
    std::string dense;
    for (int i = 0; i < 600; ++i) dense += std::string("a") + ESC + (i % 3 ? "@N" : "\"") + " " + (i % 7 ? "" : "\x80 ");
    // Euro signs (each three bytes once encoded) and in-band sequences in a sentence that stays
    // below the budget's first limit: its encoding still outgrows the buffer.
    std::string euros;
    for (int i = 0; i < 80; ++i) euros += "\x80\x80\x80\x80" + ESC + "\" ";
    // Punctuation after blanks past the soft limit, and between closing marks past the hard limit:
    // the chunk ends before such a token.
    std::string spaced, colons = "a", quotes = "a";
    while (spaced.size() < 70000) spaced += "x . ; ";
    for (int i = 0; i < 17000; ++i) colons += "))::";
    for (int i = 0; i < 17000; ++i) quotes += "''..";
    const std::vector<TextCase> cases = {
        {"a sentence without a break", noBreak, {}, {}},
        {"a SPELL=ON region", ESC + "\\SPELL=ON\\" + spelled + ESC + "\\SPELL=OFF\\ after.", {}, {}},
        {"a /+ region", ESC + "/+" + spelled + ESC + "/+ after.", {}, {}},
        {"tags in a row", tags + "text.", {}, {}},
        {"in-band sequences between short words", dense + "end.", {}, {}},
        {"in-band sequences between short words, spelling", ESC + "/" + dense + "end.", {}, {}},
        {"line ends", std::string(20000, '\n') + "end", {}, {}},
        {"line ends, terminator mode", std::string(20000, '\n') + "end", {{"set", "readmode", "terminator"}}, {}},
        {"blanks", "a." + std::string(20000, ' ') + "B", {}, {}},
        {"a word longer than a chunk", std::string(70000, 'w') + " end.", {}, {}},
        {"a long tag", ESC + "\\XYZ=" + std::string(30000, 'q') + "\\ after.", {}, {}},
        {"digits", std::string(5000, '9'), {}, {}},
        {"euro signs", std::string(3000, '\x80'), {}, {}},
        {"euro signs between in-band sequences", euros + "end.", {}, {}},
        // Each byte of the six-byte unit comes at the soft limit after one of the openings.
        {"punctuation after blanks", spaced, {}, {}},
        {"punctuation after blanks, opened", "y " + spaced, {}, {}},
        {"punctuation after blanks, opened twice", "y y " + spaced, {}, {}},
        {"punctuation after blanks, terminator mode", ESC + "M3" + spaced, {}, {}},
        {"punctuation after blanks, terminator mode, opened", ESC + "M3y " + spaced, {}, {}},
        {"punctuation after blanks, terminator mode, opened twice", ESC + "M3y y " + spaced, {}, {}},
        {"closing marks after colons past a chunk", colons + " end.", {}, {}},
        {"quotes and full stops past a chunk, terminator mode", quotes, {{"set", "readmode", "terminator"}}, {}},
        {"NULs", std::string(3000, '\0') + "a" + std::string(300, '\0') + "b.", {}, {}},
    };
    for (const TextCase &textCase : cases) ExpectSame(textCase, {{8192, false}, {8192, true}, {997, false}});
}

// Runs that a pattern could extend over, next to a rule for one byte of them, and long tokens
// read in small pieces with pauses: the shapes whose fast paths make their cost linear.
TEST(ReferencePaths, LongRunsAndTokensInPieces) {
    std::string alternating, lines, tagRuns;
    for (int i = 0; i < 3000; ++i) alternating += i % 2 ? '\xA0' : ' ';
    for (int i = 0; i < 20; ++i) lines += std::string(300 + i, ' ') + (i % 3 ? "right\r\n" : "\r\n");
    for (int i = 0; i < 5; ++i) tagRuns += "w" + ESC + "\\" + std::string(700 + i, '\n') + (i % 2 ? "RATE=5\\ " : "X\\ ");
    const std::vector<TextCase> cases = {
        {"a long run of spaces", "a" + std::string(5000, ' ') + "b", {}, {}},
        {"spaces before CR LF", "a" + alternating + "\r\nb" + alternating + "\rc", {}, {}},
        {"lines of spaces", lines + "end.", {}, {}},
        {"blank lines of spaces", "a" + std::string(2000, ' ') + "\n" + std::string(2000, ' ') + "\r\n" +
                                      std::string(2000, ' ') + "b", {}, {}},
        {"spaces at the end", "a" + std::string(3000, ' ') + "\n" + std::string(1000, ' '), {}, {}},
        {"spaces after SPELL=ON", ESC + "\\SPELL=ON\\" + lines, {}, {}},
        {"line feeds in long tags", tagRuns + ESC + "\\" + std::string(2000, '\n'), {}, {}},
        {"a long word", "a " + std::string(5000, 'x') + " b", {}, {}},
        {"a long pronunciation tag with NULs", "a " + ESC + "\\PRN=" + std::string(2000, 'p') + '\0' +
                                                   std::string(2000, 'p') + "\\ b", {}, {}},
        {"a long unclosed tag", "a " + ESC + "\\X" + std::string(5000, 'q'), {}, {}},
        {"runs of NUL bytes", "a" + std::string(3000, '\0') + " b" + ESC + "M3" + std::string(2000, '\0') + "c", {}, {}},
        {"blanks in terminator mode", ESC + "M3a" + std::string(3000, ' ') + "\t\t b\r\n" + std::string(2000, '\t'), {}, {}},
    };
    for (const TextCase &textCase : cases) ExpectSame(textCase, {{8192, false}, {16, true}, {1, true}});
}

// Runs of word bytes, closing marks and sentence punctuation, where the tokens of rules 4 and
// 101 are found on the run: random mixtures with tags, blanks and line ends between the runs, and
// runs that end at the text's end, in both read modes, in pieces with and without pauses.
std::string GeneratedRun(std::mt19937 &random, size_t length) {
    static const std::vector<std::string> kBytes = {"a", "Z", "7", ",", "\xE9", "\x80", ")", "'", "\"", "\x94",
                                                    "\xBB", ".", ":", ";", "!", "?", "..", "))"};
    std::string run = random() % 4 ? "a" : "'";
    while (run.size() < length) run += kBytes[random() % kBytes.size()];
    return run;
}

TEST(ReferencePaths, RunsOfWordsAndPunctuation) {
    static const std::vector<std::string> kBetween = {" ", "  ", "\n", "\r\n", "\n\n", "\t", " A", ". B",
                                                      ESC + "C", ESC + "R5", ESC + "\\RATE=5\\", ESC + "M3",
                                                      ESC + "M2", ESC + "/", std::string(1, '\0'), "\x7f",
                                                      "\r", "\xA0", "\x81", ESC + "\\PRN=NATO\\", ESC + "E"};
    std::vector<TextCase> cases;
    for (unsigned seed = 0; seed < 24; ++seed) {
        std::mt19937 random(seed);
        std::string text = seed % 3 == 1 ? ESC + "M3" : "";
        size_t runs = 4 + random() % 12;
        for (size_t i = 0; i < runs; ++i) {
            // Mostly short runs, some long enough to cross a refill in small pieces.
            size_t length = random() % 5 == 0 ? 200 + random() % 600 : 1 + random() % 40;
            text += GeneratedRun(random, length);
            if (i + 1 < runs || seed % 2 == 0) text += kBetween[random() % kBetween.size()];
        }
        std::vector<std::vector<std::string>> commands;
        if (seed % 4 == 2) commands.push_back({"set", "readmode", "terminator"});
        if (seed % 5 == 0) commands.push_back({"Ms", "65535"});
        cases.push_back({"run text " + std::to_string(seed), text, commands, seed % 3 == 0 ? kDictionary : std::vector<Word>{}});
    }
    // The benchmark's shapes, shortened.
    std::string colons = "a", quotes = ESC + "M3a";
    for (int i = 0; i < 300; ++i) colons += "))::";
    for (int i = 0; i < 300; ++i) quotes += "''..";
    cases.push_back({"closing marks after colons", colons + " " + colons + " end.", {}, {}});
    cases.push_back({"quotes and full stops in terminator mode", quotes + " " + quotes, {}, {}});
    // After a sentence end every kind of byte, buffered or not: the rules that decide it.
    std::string decided = "a";
    const std::string kAfter[] = {")", "\"", "\x94", ":", ".", "a", "A", "7", "\x7f", "\x81", "\r", "\r\n", "\n",
                                  " ", "\xA0", std::string(1, '\0'), ESC + "C", ESC + "\\X\\", ESC + "\\PRN=N\\", "\t"};
    for (int i = 0; i < 400; ++i) decided += kAfter[i % 20] + (i % 3 ? "x." : "x:") + kAfter[(i * 7) % 20] + "!";
    cases.push_back({"bytes after sentence ends", decided, {}, {}});
    cases.push_back({"bytes after sentence ends in terminator mode", ESC + "M3" + decided, {}, {}});
    for (const TextCase &textCase : cases)
        ExpectSame(textCase, {{8192, false}, {7, false}, {3, true}, {16, true}, {1, true}});
}

// Runs of words and punctuation longer than a read, so that a run goes on past the buffered bytes
// at nearly every refill: the run matcher has the refill made before the automaton walks it.
TEST(ReferencePaths, RunsLongerThanARead) {
    std::string colons = "a", ending = "a";
    for (int i = 0; i < 2500; ++i) colons += "))::";
    for (int i = 0; i < 3000; ++i) ending += i % 7 ? "b.c:" : "))";
    std::mt19937 random(11);
    const std::vector<TextCase> cases = {
        {"colons longer than a read", colons + " " + colons + " end.", {}, {}},
        {"a run whose last bytes make it one word", ending + "xy " + ending + "!", {}, {}},
        {"a run at the text's end", ending + ending, {}, {}},
        {"random runs longer than a read", GeneratedRun(random, 9000) + " " + GeneratedRun(random, 12000), {}, {}},
        {"long runs in terminator mode", ESC + "M3" + ending + "\n" + colons, {}, {}},
    };
    for (const TextCase &textCase : cases)
        ExpectSame(textCase, {{8192, false}, {8192, true}, {4097, false}, {1000, true}});
}

// A token longer than the raw-input buffer's first half (an unclosed long tag, a long word) over
// runs of bytes that the rules drop, Ctrl-Z among them. A reader that fills every request splits
// the text where the module's requests end, and a piece that ends in Ctrl-Z bytes is trimmed (a
// piece of nothing else is "no text now"): both builds must ask for the same pieces.
TEST(ReferencePaths, DroppedBytesUnderALongToken) {
    const std::vector<std::string> leads = {ESC + "\\PRN=t@[m8tot@", ESC + "\\PRN=t\\ ", std::string(20000, 'w')};
    const std::vector<std::string> runs = {std::string("\x1a\x1a\x1a\xff"), std::string("\x1a"),
                                           std::string("\0\x1a", 2), std::string("\x7f\x1a\x1a"),
                                           std::string("\x01\x1e\x1a"), "\x1a\x1a" + ESC + "R5\x1a"};
    const std::vector<std::string> tails = {std::string("\0\x86\r7777term7\0'7777."), ESC + "\\PRN=x\\ end."};
    for (size_t l = 0; l < leads.size(); ++l)
        for (size_t r = 0; r < runs.size(); ++r)
            for (size_t t = 0; t < tails.size(); ++t) {
                std::string text = leads[l];
                while (text.size() < 40000) text += runs[r];
                std::string name = "lead " + std::to_string(l) + ", run " + std::to_string(r) + ", tail " + std::to_string(t);
                TextCase textCase{name, text + tails[t], {}, kDictionary};
                ExpectSame(textCase, {{8192, false}, {4097, true}});
                textCase.lookUp = false;
                ExpectSame(textCase, {{8192, false}});
            }
}

// A token longer than a read that ends in the next piece, then a sentence end and a sentence that
// runs on past that piece: the first message goes out before the rest is read, and a host that has
// no text for a call after it gets "no text now" at the same call in both builds.
TEST(ReferencePaths, PauseAfterALongToken) {
    std::string onward;
    while (onward.size() < 9000) onward += " and on";
    for (size_t length : {17000, 20000, 30000})
        for (const std::string &token : {std::string(length, 'w'), ESC + "\\PRN=" + std::string(length, 'v') + "\\"})
            for (uint8_t first : {0, 1}) {
                FuzzCase fuzzCase;
                for (int i = 0; i < 40; ++i) fuzzCase.script.push_back(static_cast<uint8_t>((i + first) % 2));
                fuzzCase.text = token + " Next." + onward + ". Done. Then more.";
                ASSERT_TRUE(ReferenceWithinReach(fuzzCase));
                std::string difference = CompareBothWays(fuzzCase);
                EXPECT_TRUE(difference.empty())
                    << "a pause after a token of " << token.size() << " bytes: " << difference;
            }
}

// Prose of short words and single spaces, where the matcher takes whole blocks of words at once,
// broken at random offsets by words with bytes of the upper half (word bytes or not), other blanks,
// punctuation and long words, so that a block ends at every kind of byte and every lane.
std::string GeneratedProse(std::mt19937 &random, size_t length) {
    static const std::vector<std::string> kOdd = {"caf\xE9", "\xE9t\xE9s", "\x93quoted\x94", "\x81", "a\x81" "b",
                                                  "\x7f", ".", ",", "?", "Mr.", "e.g.", std::string(40, 'q'),
                                                  std::string(15, 'r'), std::string(16, 's')};
    static const std::vector<std::string> kBlanks = {"", "  ", "\n", "\r\n", "\r", "\t", "\xA0", "\n\n"};
    std::string text;
    while (text.size() < length) {
        if (random() % 8 == 0) {
            text += kOdd[random() % kOdd.size()];
        } else {
            size_t letters = 1 + random() % (random() % 4 ? 7 : 20);
            for (size_t i = 0; i < letters; ++i) text += static_cast<char>((i == 0 && random() % 5 == 0 ? 'A' : 'a') + random() % 26);
        }
        text += random() % 12 ? " " : kBlanks[random() % kBlanks.size()];
    }
    return text;
}

TEST(ReferencePaths, PlainProse) {
    for (unsigned seed = 0; seed < 12; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::vector<std::string>> commands;
        if (seed % 3 == 1) commands.push_back({"Ms", "65535"});
        if (seed % 4 == 3) commands.push_back({"set", "readmode", "word"});
        TextCase textCase{"prose " + std::to_string(seed), GeneratedProse(random, 3000 + random() % 3000), commands,
                          {}, seed % 6 == 5};
        ExpectSame(textCase, {{8192, false}, {7, true}, {64, false}, {1, true}});
    }
    // Near the chunk's soft limit, blocks stop where a word would no longer fit.
    std::mt19937 random(99);
    ExpectSame({"long prose", GeneratedProse(random, 70000), {}, {}, false}, {{8192, false}, {997, true}});
}

// Long stretches of blanks between tags of every kind that changes a mode, in every read mode: one
// chunk holds them all, and each message's modes come from the markers on the rest of its leading
// white space. A word now and then ends a stretch.
std::string TagsBetweenBlanks(unsigned seed) {
    static const std::vector<std::string> kTags = {
        ESC + "M0", ESC + "M1", ESC + "M2", ESC + "M3", ESC + "/", ESC + "/", ESC + "/+", ESC + "/~",
        ESC + "\\SPELL=ON\\", ESC + "\\SPELL=OFF\\", ESC + "\\PRON=ADDR\\", ESC + "\\PRON=STD\\", ESC + "\\RST\\",
        ESC + "\\SPK=M4m8\\", ESC + "\\S=4\\", ESC + "\\WAIT=3\\", ESC + "\\CHR=LOUD\\", ESC + "\\RATE=5\\",
        ESC + "R5", ESC + "\"", ESC + "%french", ESC + "%text", ESC + "\\TONE=c\\", ESC + "\\ART=P\\",
    };
    static const std::vector<std::string> kBlanks = {"", " ", " ", "  ", "\t", "\n", "\r\n", std::string(30, ' ')};
    std::mt19937 random(seed);
    // Most seeds draw from a few kinds only, so that one kind's markers pile up on the white space.
    size_t kinds = seed % 3 ? 2 + random() % 4 : kTags.size();
    std::vector<std::string> tags;
    for (size_t i = 0; i < kinds; ++i) tags.push_back(kTags[random() % kTags.size()]);
    std::string text;
    size_t tokens = 200 + random() % 1500;
    for (size_t i = 0; i < tokens; ++i) {
        text += tags[random() % tags.size()] + kBlanks[random() % kBlanks.size()];
        if (random() % 200 == 0) text += "word ";
    }
    return text;
}

TEST(ReferencePaths, TagsBetweenBlanks) {
    static const char *const kModes[] = {"sentence", "word", "spell", "terminator"};
    for (unsigned seed = 0; seed < 40; ++seed) {
        TextCase textCase{"tags between blanks " + std::to_string(seed), TagsBetweenBlanks(seed),
                          {{"set", "readmode", kModes[seed % 4]}}, {}};
        ExpectSame(textCase, {{8192, false}, {7, true}});
    }
}

// The common tags that the plain-text matcher takes itself, and their near misses: every value
// tag in either case with numbers in range and out of it (0, 12, 99, past 32 bits), a short tag
// followed by more digits, long tags without their closing backslash, with blanks or other bytes
// in them, unknown tags and names, the tags that open regions or change the read mode; between
// words, after blanks and line ends, after sentence punctuation, in spelled stretches.
const std::vector<std::string> &CommonTagShapes() {
    static const std::vector<std::string> kTags = {
        ESC + "R5", ESC + "r5", ESC + "I3", ESC + "i0", ESC + "V12", ESC + "v99", ESC + "S3", ESC + "s0",
        ESC + "W4", ESC + "w12", ESC + "P3", ESC + "p99", ESC + "B7", ESC + "b0", ESC + "T5", ESC + "t12",
        ESC + "N12", ESC + "n0", ESC + "N4294967296", ESC + "H50", ESC + "h0", ESC + "H99999999", ESC + "R55",
        ESC + "R", ESC + "Rx", ESC + "Q", ESC + "q7", ESC + "E", ESC + "e", ESC + "C", ESC + "c", ESC + "/",
        ESC + "/+", ESC + "/~", ESC + "%text", ESC + "M3", ESC + "M2", ESC + "Ta", ESC + "SF3", ESC + "@N",
        ESC + "\\RATE=5\\", ESC + "\\rate=0\\", ESC + "\\Rate=12\\", ESC + "\\PIT=99\\", ESC + "\\pit=3\\",
        ESC + "\\VOL=7\\", ESC + "\\S=4\\", ESC + "\\s=0\\", ESC + "\\WAIT=12\\", ESC + "\\BEEP=3\\",
        ESC + "\\TONE=5\\", ESC + "\\tone=c\\", ESC + "\\MRK=123\\", ESC + "\\PAU=200\\", ESC + "\\pau=0\\",
        ESC + "\\RATE=5", ESC + "\\RATE=5x\\", ESC + "\\RATE= 5\\", ESC + "\\ RATE=5\\", ESC + "\\RATE=\\",
        ESC + "\\RATES=5\\", ESC + "\\XYZ=5\\", ESC + "\\PRN=x\\", ESC + "\\PRON=ADDR\\", ESC + "\\SPELL=ON\\",
        ESC + "\\SPELL=OFF\\", ESC + "\\RST\\", ESC + "\\\\", ESC + "\\RATE=5\\\\", ESC + "\\PAU=1\n\\", ESC,
    };
    return kTags;
}

std::string CommonTagText(unsigned seed) {
    static const std::vector<std::string> kWords = {"go", "and", "then", "We", "say", "it", "7", "caf\xE9", "Mr.",
                                                    "NATO", "Smith", "stop", std::string(300, 'w')};
    static const std::vector<std::string> kAfter = {"", "", " ", " ", "  ", "\n", "\r\n", ". ", "? ", ".", ": ",
                                                    "\n\n", "\t", ESC + "/", ")"};
    const std::vector<std::string> &tags = CommonTagShapes();
    std::mt19937 random(seed);
    // Some seeds draw from a few tags only, so that one shape meets every neighbour.
    size_t kinds = seed % 3 ? 1 + random() % 4 : tags.size();
    std::vector<std::string> drawn;
    for (size_t i = 0; i < kinds; ++i) drawn.push_back(tags[random() % tags.size()]);
    std::string text;
    for (size_t i = 0, count = 100 + random() % 300; i < count; ++i) {
        if (random() % 3) text += kWords[random() % kWords.size()];
        text += kAfter[random() % kAfter.size()];
        text += drawn[random() % drawn.size()];
        text += kAfter[random() % kAfter.size()];
    }
    return text;
}

TEST(ReferencePaths, CommonTags) {
    static const char *const kModes[] = {"sentence", "word", "spell", "terminator"};
    const std::vector<Serving> servings = {{1, false}, {2, false}, {7, false}, {8192, false},
                                           {1, true},  {2, true},  {7, true},  {8192, true}};
    for (unsigned seed = 0; seed < 40; ++seed) {
        std::vector<std::vector<std::string>> commands = {{"set", "readmode", kModes[seed % 4]}};
        if (seed % 5 == 2) commands.push_back({"Ms", "65535"});
        TextCase textCase{"common tags " + std::to_string(seed), CommonTagText(seed), commands,
                          seed % 6 == 1 ? kDictionary : std::vector<Word>{}, seed % 6 != 3};
        ExpectSame(textCase, servings);
    }
}

// Each tag shape so placed that its last byte falls on every offset from just before a read's
// end (8192 bytes, the host's first piece) to just after it, and the same at the end of the second
// read, after a blank and after a word: the byte that decides a tag is buffered or not yet.
TEST(ReferencePaths, CommonTagsAtTheReadsEnd) {
    std::string filler;
    while (filler.size() < 17000) filler += "word and ";
    const std::vector<std::string> &tags = CommonTagShapes();
    for (size_t t = 0; t < tags.size(); ++t) {
        const std::string &tag = tags[t];
        for (size_t edge : {size_t{8192}, size_t{16384}})
            for (size_t last = edge - 3; last <= edge + 1; ++last) {
                std::string text = filler.substr(0, last + 1 - tag.size());
                if (t % 2) text.back() = 'x';  // the tag after a word rather than a blank
                text += tag + "word " + tag + "7 end. More " + tag + " words.";
                ExpectSame({"tag " + std::to_string(t) + " ending at byte " + std::to_string(last), text, {}, {}},
                           {{8192, false}, {8192, true}, {4096, true}});
            }
        // Tags a short word apart, with one space after each tag, so that the read's end falls
        // on every byte of the first tag, its space, the word and the second tag.
        const std::string apart = tag + " go " + tag + " go" + tag + " end.";
        for (size_t first = 8192 - 2 * tag.size() - 8; first <= 8192; ++first)
            ExpectSame({"tag " + std::to_string(t) + " a word apart from byte " + std::to_string(first),
                        filler.substr(0, first) + apart, {}, {}},
                       {{8192, false}, {8192, true}});
    }
}

TEST(ReferencePaths, Examples) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(fs::path(TPP_SOURCE_DIR) / "examples"))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    ASSERT_FALSE(files.empty());
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        ExpectSame({"examples/" + file.filename().string(), ReadFile(file), {}, {}}, kEveryServing);
        ExpectSame({"examples/" + file.filename().string() + " with the dictionary", ReadFile(file),
                    {{"Ms", "65535"}}, kDictionary},
                   {{1, true}, {8192, false}});
    }
}

// Every kept fuzz input, decoded as the fuzzer decodes it: the case chooses the pieces, pauses,
// commands, event mask, reallocation and event failures and dictionary answers.
TEST(ReferencePaths, FuzzInputs) {
    size_t compared = 0, skipped = 0;
    for (const char *folder : {"fuzz/corpus", "fuzz/regressions"}) {
        std::vector<fs::path> files;
        for (const auto &entry : fs::directory_iterator(fs::path(TPP_SOURCE_DIR) / folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path &file : files) {
            std::string bytes = ReadFile(file);
            FuzzCase fuzzCase = DecodeFuzzCase(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
            if (!ReferenceWithinReach(fuzzCase)) {
                ++skipped;
                continue;
            }
            std::string difference = CompareBothWays(fuzzCase);
            EXPECT_TRUE(difference.empty()) << folder << "/" << file.filename().string() << ": " << difference;
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
    std::printf("fuzz inputs: %zu compared, %zu beyond the reference build's reach\n", compared, skipped);
}

// The corpus's first megabyte, made into the build tree when it is not there yet.
TEST(ReferencePaths, CorpusFirstMegabyte) {
    const fs::path corpus = fs::path(TPP_CORPUS_DIR) / "english.txt";
    if (!fs::exists(corpus)) {
        fs::path script = fs::path(TPP_SOURCE_DIR) / ".." / "shared" / "corpus" / "make-corpus.sh";
        std::string command = "bash '" + script.string() + "' '" + std::string(TPP_CORPUS_DIR) + "' >/dev/null 2>&1";
        if (!fs::exists(script) || std::system(command.c_str()) != 0 || !fs::exists(corpus))
            GTEST_SKIP() << "no corpus: " << script << " could not make " << corpus;
    }
    std::string text = ReadFile(corpus).substr(0, 1 << 20);
    ExpectSame({"the corpus's first megabyte", text, {}, {}}, {{8192, false}, {8192, true}});
    ExpectSame({"the corpus's first megabyte without a user dictionary", text, {}, {}, false}, {{8192, false}, {7, true}});
    ExpectSame({"the corpus's first megabyte, terminator mode, word events", text,
                {{"set", "readmode", "terminator"}, {"Ms", "65535"}}, {}},
               {{8192, false}});
}

}  // namespace
