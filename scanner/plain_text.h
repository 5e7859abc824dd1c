// The plain-text matcher: words and blanks of plain prose found on the buffered bytes, where
// flex's automaton would find the same tokens, so that most of a text needs no automaton.
#pragma once

#include <cstdint>

// The byte classes of the matcher, as the definitions W, P and SP of scanner/scanner.l have
// them; line feed and carriage return apart, since the blank rules treat them apart.
enum PlainClass : uint8_t { kOtherByte, kWordByte, kSentencePunct, kSpaceByte, kLineFeed, kReturn };
uint8_t PlainClassOf(unsigned char byte);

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
