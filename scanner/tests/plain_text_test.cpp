// The plain-text matcher: its byte classes against the flex definitions they copy, read out of
// scanner/scanner.l, and the tokens it finds on byte strings.
#include <gtest/gtest.h>

#include <bitset>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "scanner/plain_text.h"
#include "tests/host/test_host.h"

namespace {

using ByteSet = std::bitset<256>;

std::string RulesFile() {
    std::ifstream in(TPP_SOURCE_DIR "/scanner/scanner.l", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The definitions section: NAME, blanks, pattern, one a line.
std::map<std::string, std::string> Definitions(const std::string &rules) {
    std::map<std::string, std::string> definitions;
    std::istringstream lines(rules.substr(0, rules.find("\n%%\n")));
    for (std::string line; std::getline(lines, line);) {
        size_t nameEnd = line.find_first_of(" \t");
        if (line.empty() || !std::isupper(static_cast<unsigned char>(line[0])) || nameEnd == std::string::npos)
            continue;
        size_t pattern = line.find_first_not_of(" \t", nameEnd);
        if (pattern != std::string::npos) definitions[line.substr(0, nameEnd)] = line.substr(pattern);
    }
    return definitions;
}

// One byte of a bracket expression at p: a plain byte or an escape (\xHH, \n, \r, \t, \\ ...).
unsigned ClassByte(const std::string &s, size_t &p) {
    if (s[p] != '\\') return static_cast<unsigned char>(s[p++]);
    char escaped = s[p + 1];
    p += 2;
    if (escaped == 'x') {
        unsigned value = static_cast<unsigned>(std::stoul(s.substr(p, 2), nullptr, 16));
        p += 2;
        return value;
    }
    return escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : static_cast<unsigned char>(escaped);
}

// A bracket expression [...] at p, with ranges and a leading ^.
ByteSet Bracket(const std::string &s, size_t &p) {
    if (s[p] != '[') throw std::runtime_error("a class expected at " + s.substr(p));
    ++p;
    bool negated = p < s.size() && s[p] == '^';
    if (negated) ++p;
    ByteSet set;
    while (p < s.size() && s[p] != ']') {
        unsigned first = ClassByte(s, p), last = first;
        if (s[p] == '-' && s[p + 1] != ']') {
            ++p;
            last = ClassByte(s, p);
        }
        for (unsigned c = first; c <= last; ++c) set.set(c);
    }
    ++p;
    return negated ? ~set : set;
}

// A definition that is a class, or classes joined by flex's {-} and {+}.
ByteSet ClassDefinition(const std::string &pattern) {
    size_t p = 0;
    ByteSet set = Bracket(pattern, p);
    while (p < pattern.size()) {
        std::string op = pattern.substr(p, 3);
        p += 3;
        if (op == "{-}")
            set &= ~Bracket(pattern, p);
        else if (op == "{+}")
            set |= Bracket(pattern, p);
        else
            throw std::runtime_error("not a class: " + pattern);
    }
    return set;
}

// The pattern of the rule whose comment opens with number.
std::string RulePattern(const std::string &rules, int number) {
    std::istringstream lines(rules.substr(rules.find("\n%%\n")));
    std::string tag = "/* " + std::to_string(number) + " ";
    for (std::string line; std::getline(lines, line);) {
        if (line.find(tag) == std::string::npos) continue;
        size_t start = line.find('>') + 1, end = line.find_first_of(" \t", start);
        return line.substr(start, end - start);
    }
    return "";
}

TEST(PlainText, ByteClassesAreTheFlexDefinitions) {
    const std::string rules = RulesFile();
    ASSERT_FALSE(rules.empty()) << "cannot read scanner/scanner.l";
    std::map<std::string, std::string> definitions = Definitions(rules);
    const ByteSet word = ClassDefinition(definitions.at("W"));
    const ByteSet punctuation = ClassDefinition(definitions.at("P"));
    const ByteSet space = ClassDefinition(definitions.at("SP"));
    for (unsigned c = 0; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
        uint8_t kind = PlainClassOf(static_cast<unsigned char>(c));
        EXPECT_EQ(kind == kWordByte, word[c]);
        EXPECT_EQ(kind == kSentencePunct, punctuation[c]);
        EXPECT_EQ(kind == kSpaceByte, space[c]);
        EXPECT_EQ(kind == kLineFeed, c == '\n');
        EXPECT_EQ(kind == kReturn, c == '\r');
    }
    // The tokens the matcher stands in for, as it reads them.
    EXPECT_EQ(RulePattern(rules, 4), "({W}+{P})+");
    EXPECT_EQ(RulePattern(rules, 101), "{W}+|({W}+{P}+)+{X}+");
    EXPECT_EQ(RulePattern(rules, 102), "{BLANKLINES}");
    EXPECT_EQ(RulePattern(rules, 103), "{SP}|\\r?\\n");
    EXPECT_EQ(definitions.at("BLANKLINES"), "({SP}*\\r?\\n){2,}");
}

TEST(PlainText, FindsTheTokensFlexWouldMatch) {
    struct Case {
        std::string bytes;
        PlainToken kind;
        int32_t length;
    };
    const Case kCases[] = {
        {"word ", PlainToken::kWord, 4},
        {"word\x1b", PlainToken::kWord, 4},
        {"word\n", PlainToken::kWord, 4},
        {"word", PlainToken::kNone, 0},  // the byte after it is not there yet
        {"word. ", PlainToken::kSentenceWord, 5},
        {"word.\x1b", PlainToken::kSentenceWord, 5},
        {"word.\"", PlainToken::kNone, 0},  // a quote is a W byte: rule 4 may go on
        {"word.", PlainToken::kNone, 0},
        {"word.x", PlainToken::kNone, 0},  // rule 4 or 101 goes on
        {"word.!", PlainToken::kNone, 0},
        {".", PlainToken::kNone, 0},
        {" a", PlainToken::kBlank, 1},
        {"\xA0"
         "a",
         PlainToken::kBlank, 1},
        {"   a", PlainToken::kBlank, 1},
        {"\na", PlainToken::kBlank, 1},
        {"\r\na", PlainToken::kBlank, 2},
        {"\n  a", PlainToken::kBlank, 1},
        {"  \na", PlainToken::kBlank, 1},  // one line end only
        {" \xA0\r\n  a", PlainToken::kBlank, 1},
        {"\r\n  \ra", PlainToken::kBlank, 2},  // a CR alone is no line end
        {"  \r  \n a", PlainToken::kBlank, 1},
        {"  \n  \r\n", PlainToken::kNone, 0},  // blank lines
        {"  \n  \r", PlainToken::kNone, 0},    // perhaps blank lines
        {" \n", PlainToken::kNone, 0},         // perhaps blank lines
        {"\n \n", PlainToken::kNone, 0},
        {"\n\r", PlainToken::kNone, 0},
        {"\ra", PlainToken::kNone, 0},
        {"   ", PlainToken::kNone, 0},
        {"\ta", PlainToken::kNone, 0},
        {std::string(1, '\0') + "a", PlainToken::kNone, 0},
        {"", PlainToken::kNone, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Visible(c.bytes));
        BlankRun run;
        PlainMatch match = FindPlainToken(c.bytes.data(), c.bytes.data() + c.bytes.size(), false, run);
        EXPECT_EQ(static_cast<int>(match.kind), static_cast<int>(c.kind));
        if (c.kind != PlainToken::kNone) {
            EXPECT_EQ(match.length, c.length);
        }
    }
}

// At the end of the text nothing follows the blanks: no second line end can come. A run decided
// on fewer bytes is decided again on more.
TEST(PlainText, BlankRunsAtTheEndOfTheTextAndAfterMoreBytes) {
    struct Case {
        std::string bytes;
        PlainToken kind;
        int32_t length;
    } const kCases[] = {
        {"   ", PlainToken::kBlank, 1},   {" \n", PlainToken::kBlank, 1}, {"\r\n ", PlainToken::kBlank, 2},
        {" \n \n", PlainToken::kNone, 0}, {"\r", PlainToken::kNone, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Visible(c.bytes));
        BlankRun run;
        PlainMatch match = FindPlainToken(c.bytes.data(), c.bytes.data() + c.bytes.size(), true, run);
        EXPECT_EQ(static_cast<int>(match.kind), static_cast<int>(c.kind));
        if (c.kind != PlainToken::kNone) {
            EXPECT_EQ(match.length, c.length);
        }
    }
    std::string bytes = std::string(100, ' ') + "\n" + std::string(100, ' ') + "\n";
    BlankRun run;
    const char *start = bytes.data();
    EXPECT_EQ(FindPlainToken(start, start + 150, false, run).kind, PlainToken::kNone);  // not buffered yet
    EXPECT_EQ(FindPlainToken(start + 50, start + 150, false, run).kind, PlainToken::kNone);
    EXPECT_EQ(FindPlainToken(start + 50, start + 120, true, run).kind, PlainToken::kBlank);           // decided again
    EXPECT_EQ(FindPlainToken(start + 60, start + bytes.size(), false, run).kind, PlainToken::kNone);  // blank lines
}

// The word run is found eight bytes at a time: every byte value ends it, or not, by its class,
// wherever it stands in and across those eight bytes.
TEST(PlainText, WordsEndWhereTheClassesSay) {
    for (unsigned b = 0; b < 256; ++b) {
        for (size_t k = 1; k <= 17; ++k) {
            SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b << " after " << std::dec << k);
            std::string bytes = std::string(k, 'a') + static_cast<char>(b) + std::string(20, 'a') + " ";
            BlankRun run;
            PlainMatch match = FindPlainToken(bytes.data(), bytes.data() + bytes.size(), false, run);
            uint8_t kind = PlainClassOf(static_cast<unsigned char>(b));
            if (kind == kWordByte) {
                EXPECT_EQ(static_cast<int>(match.kind), static_cast<int>(PlainToken::kWord));
                EXPECT_EQ(match.length, static_cast<int32_t>(bytes.size() - 1));
            } else if (kind == kSentencePunct) {
                EXPECT_EQ(static_cast<int>(match.kind), static_cast<int>(PlainToken::kNone));
            } else {
                EXPECT_EQ(static_cast<int>(match.kind), static_cast<int>(PlainToken::kWord));
                EXPECT_EQ(match.length, static_cast<int32_t>(k));
            }
        }
    }
}

// Rules 4 and 101 as flex reads them, on every prefix: the longest that one of them matches,
// rule 4 first on a tie. Bytes are 'a' (an X byte), ')' (a closing mark), '.' and ':' (P).
RunMatch LongestMatch(const std::string &bytes, size_t start, bool sentenceRule) {
    static const std::regex kRule4("(([a)]+)[.:])+");
    static const std::regex kRule101("[a)]+|([a)]+[.:]+)+a+");
    RunMatch best{0, 0};
    for (size_t length = 1; start + length <= bytes.size(); ++length) {
        std::string prefix = bytes.substr(start, length);
        if (sentenceRule && std::regex_match(prefix, kRule4))
            best = {kSentenceWordRule, static_cast<int32_t>(length)};
        else if (std::regex_match(prefix, kRule101))
            best = {kWordRule, static_cast<int32_t>(length)};
    }
    return best;
}

// X and Q as the matcher has them: after a word and a full stop an X byte continues rule 101's
// second form, a closing mark does not.
TEST(RunMatcher, ClosingMarksAreTheFlexDefinitions) {
    const std::string rules = RulesFile();
    ASSERT_FALSE(rules.empty()) << "cannot read scanner/scanner.l";
    std::map<std::string, std::string> definitions = Definitions(rules);
    const ByteSet word = ClassDefinition(definitions.at("W"));
    const ByteSet closing = ClassDefinition(definitions.at("Q"));
    const ByteSet mark = ClassDefinition(definitions.at("X"));
    EXPECT_EQ(mark, word & ~closing);
    for (unsigned c = 0; c < 256; ++c) {
        if (!word[c]) continue;
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
        std::string bytes = std::string("a.") + static_cast<char>(c) + " ";
        WordRun run;
        RunMatch match = FindRunToken(bytes.data(), bytes.data() + bytes.size(), false, false, run);
        EXPECT_EQ(match.rule, kWordRule);
        EXPECT_EQ(match.length, mark[c] ? 3 : 1);
    }
    EXPECT_EQ(RulePattern(rules, 4), "({W}+{P})+");
    EXPECT_EQ(RulePattern(rules, 101), "{W}+|({W}+{P}+)+{X}+");
}

TEST(RunMatcher, FindsTheTokensFlexWouldMatch) {
    struct Case {
        std::string bytes;
        bool sentenceRule;
        int rule;
        int32_t length;
    };
    const Case kCases[] = {
        {"a)):: ", true, kSentenceWordRule, 4},  // up to the first of two P
        {"a)):: ", false, kWordRule, 3},
        {"a.b.c ", true, kWordRule, 5},          // rule 101 goes on to the X bytes after the last P
        {"a.b.c) ", true, kWordRule, 5},         // ... which end at a closing mark
        {"a.b.) ", true, kSentenceWordRule, 4},  // none after the last P
        {"a..b ", true, kWordRule, 4},
        {"a..)b ", true, kSentenceWordRule, 2},
        {"a.)b ", true, kSentenceWordRule, 2},  // ")b" after the last P holds a closing mark
        {"a:b.)x.. ", true, kSentenceWordRule, 7},
        {"a:b.)x.. ", false, kWordRule, 3},  // the last P with X bytes after it is the first
        {"ab\x1b", true, kWordRule, 2},
        {"ab.\x1b", true, kSentenceWordRule, 3},
        {"ab.", true, 0, 0},  // the run may go on
        {"ab", false, 0, 0},
        {".a ", true, 0, 0},  // not a word byte
        {"", true, 0, 0},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(Visible(c.bytes));
        WordRun run;
        RunMatch match = FindRunToken(c.bytes.data(), c.bytes.data() + c.bytes.size(), false, c.sentenceRule, run);
        EXPECT_EQ(match.rule, c.rule);
        if (c.rule != 0) {
            EXPECT_EQ(match.length, c.length);
        }
    }
    // At the end of the text the run ends there.
    std::string bytes = "a.b:)";
    WordRun run;
    RunMatch match = FindRunToken(bytes.data(), bytes.data() + bytes.size(), true, true, run);
    EXPECT_EQ(match.rule, kSentenceWordRule);
    EXPECT_EQ(match.length, 4);
}

// Random runs: each token start from the run's first byte on, as the scanner goes through a run
// with one memo, and the memo decided again on fewer and then more bytes, all against every
// prefix read as flex reads it.
TEST(RunMatcher, TokensOfRandomRunsAreTheLongestMatches) {
    std::mt19937 random(7);
    const char kBytes[] = {'a', ')', '.', ':'};
    for (int round = 0; round < 400; ++round) {
        std::string bytes = "a";
        size_t length = 1 + random() % 24;
        for (size_t i = 0; i < length; ++i) bytes += kBytes[random() % 4];
        bytes += ' ';
        SCOPED_TRACE(Visible(bytes));
        for (bool sentenceRule : {true, false}) {
            WordRun run;
            const char *begin = bytes.data(), *end = begin + bytes.size();
            // Decided first on bytes that end inside the run: left, and decided again below.
            EXPECT_EQ(FindRunToken(begin, end - 2, false, sentenceRule, run).rule, 0);
            for (size_t start = 0; start + 1 < bytes.size(); ++start) {
                if (bytes[start] == '.' || bytes[start] == ':') continue;
                SCOPED_TRACE(testing::Message()
                             << "from " << start << (sentenceRule ? ", normal state" : ", terminator mode"));
                RunMatch expected = LongestMatch(bytes.substr(0, bytes.size() - 1), start, sentenceRule);
                RunMatch match = FindRunToken(begin + start, end, false, sentenceRule, run);
                EXPECT_EQ(match.rule, expected.rule);
                EXPECT_EQ(match.length, expected.length);
            }
        }
    }
}

}  // namespace

// The start condition list of the rule whose comment opens with number.
std::string RuleStates(const std::string &rules, int number) {
    std::istringstream lines(rules.substr(rules.find("\n%%\n")));
    std::string tag = "/* " + std::to_string(number) + " ";
    for (std::string line; std::getline(lines, line);)
        if (line.find(tag) != std::string::npos) return line.substr(0, line.find('>') + 1);
    return "";
}

// The one-byte tokens found without the automaton, byte by byte against the definitions, with the
// rules they stand for (and those of their states that could start at the same bytes) as read.
TEST(OneByteRule, IsTheRuleFlexWouldMatch) {
    const std::string rules = RulesFile();
    ASSERT_FALSE(rules.empty()) << "cannot read scanner/scanner.l";
    std::map<std::string, std::string> definitions = Definitions(rules);
    const ByteSet punctuation = ClassDefinition(definitions.at("P"));
    const ByteSet closing = ClassDefinition(definitions.at("Q"));
    const ByteSet space = ClassDefinition(definitions.at("SP"));
    constexpr int kStates = 13;
    for (unsigned c = 0; c < 256; ++c) {
        SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << c);
        const char bytes[2] = {static_cast<char>(c), 'x'};
        bool startsOther = space[c] || c == '\n' || c == '\r' || c == 0x1B || c == 0;
        for (int state = 0; state < kStates; ++state) {
            int expected = 0;
            if (state == 0 && punctuation[c]) expected = kPunctuationRule;
            if (state == 2 && punctuation[c]) expected = kTerminatorPunctuationRule;
            if (state == 4) expected = closing[c] ? kClosingMarkRule : startsOther ? 0 : kCancelRule;
            EXPECT_EQ(OneByteRule(state, bytes, bytes + 2), expected) << "state " << state;
            EXPECT_EQ(OneByteRule(state, bytes, bytes + 1), 0) << "state " << state << ", the next byte not there";
        }
    }
    EXPECT_EQ(RuleStates(rules, 5), "<INITIAL,SPELLING>");
    EXPECT_EQ(RulePattern(rules, 5), "{P}");
    EXPECT_EQ(RuleStates(rules, 106), "<TERMINATOR>");
    EXPECT_EQ(RulePattern(rules, 106), "{P}");
    EXPECT_EQ(RuleStates(rules, 78), "<CANDIDATE>");
    EXPECT_EQ(RulePattern(rules, 78), "{Q}");
    EXPECT_EQ(RuleStates(rules, 82), "<CANDIDATE>");
    EXPECT_EQ(RulePattern(rules, 82), "{ANY}");
    // The other rules after a sentence end start with a blank, a line end or an ESC.
    EXPECT_EQ(RulePattern(rules, 76), "{BLANKLINES}");
    EXPECT_EQ(RulePattern(rules, 77), "{SP}+|\\r?\\n");
    EXPECT_EQ(RulePattern(rules, 79), "{ESC}");
    EXPECT_EQ(RulePattern(rules, 80), "{ESC}{BS}");
    EXPECT_EQ(RulePattern(rules, 81), "{PRN}");
    EXPECT_EQ(definitions.at("PRN").substr(0, 5), "{ESC}");
}
