// The plain-text matcher: words and blanks of plain prose found on the buffered bytes, where
// flex's automaton would find the same tokens, so that most of a text needs no automaton.
#pragma once

#include <cstdint>

// The byte classes of the matcher, as the definitions W, P and SP of scanner/scanner.l have
// them; line feed and carriage return apart, since the blank rules treat them apart.
enum PlainClass : uint8_t { kOtherByte, kWordByte, kSentencePunct, kSpaceByte, kLineFeed, kReturn };
uint8_t PlainClassOf(unsigned char byte);
constexpr bool IsWordByte(unsigned c) {
    return c >= 0x21 && c != '!' && c != '.' && c != ':' && c != ';' && c != '?' && c != 0x7F && c != 0x81 &&
           !(c >= 0x8D && c <= 0x90) && c != 0x9D && c != 0x9E && c != 0xA0;
}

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
// end differs, and must be a fresh one when the bytes up to end have changed.
PlainMatch FindPlainToken(const char *bytes, const char *end, bool textEnds, BlankRun &run);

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

// The numbers of rules 4 and 101 in scanner/scanner.l, which are flex's action numbers.
constexpr int kSentenceWordRule = 4;
constexpr int kWordRule = 101;
struct RunMatch {
    int rule;  // kSentenceWordRule, kWordRule, or 0: left to the automaton
    int32_t length;
};

// The token flex matches at start, a W byte, in the normal state (sentenceRule: rule 4 too) or
// in terminator mode (rule 101 only); bytes and textEnds as for FindPlainToken. A token is found
// only where the byte after the run is among the bytes or the text ends there: the automaton
// decides on it. run remembers the last run decided on the same bytes, as BlankRun does.
RunMatch FindRunToken(const char *start, const char *end, bool textEnds, bool sentenceRule, WordRun &run);
