// The plain-text matcher: words and blanks of plain prose found on the buffered bytes, where
// flex's automaton would find the same tokens, so that most of a text needs no automaton.
#pragma once

#include <cstdint>

// The longest word token that gets word handling (a marker, a lookup); a longer one is dropped.
constexpr int kLongestWord = 256;

#include "scanner/scanner_tables.h"  // generated from scanner/scanner.l: its byte classes and rule numbers

// The byte classes of the matcher, the definitions W, P and SP of scanner/scanner.l; line feed
// and carriage return apart, since the blank rules treat them apart.
enum PlainClass : uint8_t { kOtherByte, kWordByte, kSentencePunct, kSpaceByte, kLineFeed, kReturn };
constexpr bool IsWordByte(unsigned c) { return (kByteClassBits[c] & kClassW) != 0; }
constexpr bool IsSentencePunct(unsigned c) { return (kByteClassBits[c] & kClassP) != 0; }
constexpr bool IsClosingMark(unsigned c) { return (kByteClassBits[c] & kClassQ) != 0; }
constexpr bool IsSpaceByte(unsigned c) { return (kByteClassBits[c] & kClassSP) != 0; }
struct PlainClasses {
    uint8_t of[256];
    constexpr PlainClasses() : of() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = IsWordByte(c)        ? kWordByte
                    : IsSentencePunct(c) ? kSentencePunct
                    : IsSpaceByte(c)     ? kSpaceByte
                    : c == '\n'          ? kLineFeed
                    : c == '\r'          ? kReturn
                                         : kOtherByte;
    }
};
inline constexpr PlainClasses kPlainClasses;
inline uint8_t PlainClassOf(unsigned char byte) { return kPlainClasses.of[byte]; }

// What the automaton would match at the start of the bytes in the normal state (rule 4: a word
// ending in sentence punctuation; rule 101: a word; rule 103: a blank or a line end), or kNone
// when the matcher cannot tell without the automaton (any other token, or a token whose
// deciding byte is not among the bytes).
enum class PlainToken : uint8_t { kNone, kWord, kSentenceWord, kBlank };
struct PlainMatch {
    PlainToken kind;
    int32_t length;
};
// What the automaton makes of the blanks of one run: spaces from `from`, and the line end they
// may stop at, up to `to`. It is the same for every blank of the run (see FindPlainToken), so it
// is found once a run: else each blank of a long run would look over the whole run again.
struct BlankRun {
    const char *from = nullptr;
    const char *to = nullptr;
    const char *end = nullptr;  // of the bytes it was decided on
    bool blanks = false;        // each is rule 103's token; false: left to the automaton
};

// bytes holds end - bytes bytes; nothing at or beyond end is read; textEnds: the text ends at
// end. run remembers the last run of blanks decided on the same bytes: it is decided again when
// end differs, and must be a fresh one when the bytes up to end have changed. wordEnd: null, or
// where the run of W bytes from bytes (a W byte) ends, before end, when the caller knows it.
PlainMatch FindPlainToken(const char *bytes, const char *end, bool textEnds, BlankRun &run,
                          const char *wordEnd = nullptr);

// Rules 4 and 101 at a word byte, decided on one run of word bytes and sentence punctuation (W
// and P) for every token in it. Rule 101's second form needs an X
// byte after the run's last punctuation, so flex's automaton reads to the end of the run before
// it accepts a word there, and does that again for each of the short tokens between the run's
// punctuation: the matcher decides once a run where rule 101's second form can end.
struct WordRun {
    const char *from = nullptr;  // the token start it was decided at; it holds for tokens after it
    const char *to = nullptr;    // the run's end: its first byte that is neither W nor P
    const char *end = nullptr;   // of the bytes it was decided on
    // Rule 101's second form from any token start before lastPunct ends at longestEnd; it has no
    // match from a later one. Null when it has none after `from`.
    const char *lastPunct = nullptr;
    const char *longestEnd = nullptr;

    bool Holds(const char *start, const char *bytesEnd) const {
        return to && end == bytesEnd && start >= from && start < to;
    }
};

// The numbers of rules in scanner/scanner.l, which are flex's action numbers: rules 4 and 101,
// and the one-byte tokens that OneByteRule finds.
constexpr int kSentenceWordRule = kRuleOnSentenceWord;
constexpr int kPunctuationRule = kRuleOnPunctuation;
constexpr int kClosingMarkRule = kRuleOnClosingMark;
constexpr int kCancelRule = kRuleCancelCandidate;
constexpr int kWordRule = kRuleOnWord;
constexpr int kTerminatorPunctuationRule = kRuleEmitPunctuation;
struct RunMatch {
    int rule;  // kSentenceWordRule, kWordRule, or 0: left to the automaton
    int32_t length;
};

// The token flex matches at start, a W byte, in the normal state (sentenceRule: rule 4 too) or
// in terminator mode (rule 101 only); bytes and textEnds as for FindPlainToken. A token is found
// only where the byte after the run is among the bytes or the text ends there: the automaton
// decides on it. run remembers the last run decided on the same bytes, as BlankRun does.
RunMatch FindRunToken(const char *start, const char *end, bool textEnds, bool sentenceRule, WordRun &run);

// What a match can be decided on without the automaton, by start condition (the normal state,
// spelling, terminator mode, terminator mode spelling, a sentence end; a ScanState) and first
// byte: a word byte of a run (FindRunToken), or a one-byte token that no rule can take further,
// by its rule number:
// - in the normal state a P starts rule 5 only (rules 4 and 101 start with a W byte, the rest
//   with a blank or an ESC); in terminator mode rule 106 only;
// - after a sentence end (rules 76 to 82) the blank rules start with a blank or a line end and
//   the tag rules with an ESC: a closing mark is rule 78's, any other byte rule 82's.
// A NUL byte is left to the automaton (it takes flex's end-of-buffer path), and so is every
// other state.
constexpr uint8_t kRunStart = 1;
constexpr int kCertainStates = 5;
struct CertainStarts {
    uint8_t of[kCertainStates][256];
    constexpr CertainStarts() : of() {
        constexpr int kNormal = 0, kTerminator = 2, kCandidate = 4;
        for (unsigned c = 0; c < 256; ++c) {
            bool punct = IsSentencePunct(c);
            bool closing = IsClosingMark(c);
            bool startsOther = c == 0 || c == 0x1B || IsSpaceByte(c) || c == '\n' || c == '\r';
            of[kNormal][c] = IsWordByte(c) ? kRunStart : punct ? kPunctuationRule : 0;
            of[kTerminator][c] = IsWordByte(c) ? kRunStart : punct ? kTerminatorPunctuationRule : 0;
            of[kCandidate][c] = closing ? kClosingMarkRule : startsOther ? 0 : kCancelRule;
        }
    }
};
inline constexpr CertainStarts kCertainStarts;
static_assert(kRunStart != kPunctuationRule && kRunStart != kTerminatorPunctuationRule &&
                  kRunStart != kClosingMarkRule && kRunStart != kCancelRule,
              "kRunStart must differ from the rule numbers the table holds");

// The rule of the one-byte token at start in state, where no rule can match more than the byte
// (kCertainStarts). The automaton reads the byte after the token to find that it can go no
// further, so a token is found only where that byte is buffered (before end): else the
// automaton would refill. 0: left to the automaton.
inline int OneByteRule(int state, const char *start, const char *end) {
    if (state < 0 || state >= kCertainStates || end - start < 2) return 0;
    uint8_t certain = kCertainStarts.of[state][static_cast<unsigned char>(*start)];
    return certain == kRunStart ? 0 : certain;
}

// The plain-text matcher is a fast path as a whole: the scanner's plain-text loop, which reads
// kFastPaths, is its only caller.
struct ChunkAssembly;
// The run of words that each have one blank after them and a word byte after that blank, from
// start, taken into the chunk while it has room below the soft limit (no user dictionary may be
// asked); returns where the run ends, a token start. The byte at end is flex's end-of-buffer NUL.
// wordEnd: set to where the run of W bytes from the returned start ends where the loop saw it,
// else to null.
char *ScanWordsAndBlanks(ChunkAssembly &chunk, char *start, char *end, const char **wordEnd);
// The spaces after a blank of a run decided as blanks, each one space of the chunk's text, many
// at a time while the text has room below the soft limit; returns where they end.
char *EmitSpacesOfRun(ChunkAssembly &chunk, const BlankRun &blankRun, char *start);
