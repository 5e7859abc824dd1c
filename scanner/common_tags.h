// The common control tags found on the buffered bytes, where flex's automaton would match the
// same tokens, so that a tag amid plain prose needs no automaton.
#pragma once

#include <cstdint>

#include "scanner/scan_actions.h"

// The tags found (the rules of scanner/scanner.l after rule 1 or 2 opens the tag):
// - a short value tag, ESC and a letter with digits (rules 13 to 16, 18, 20 to 22, 26, 27);
// - a long value tag, ESC \ NAME=digits \ with no blank in it (rules 32 to 35, 37, 39, 40, 44,
//   45, then rule 62's closing backslash);
// - ESC E, ESC C, and ESC / that opens no region (rules 6, 7 and 9).
enum class CommonTagForm : uint8_t { kNone, kShortValue, kLongValue, kForcedEnd, kContinue, kSpellingToggle };
struct CommonTag {
    CommonTagForm form = CommonTagForm::kNone;
    int32_t kind = 0;                                    // the marker kind of a value tag
    ScanActions::Limit limit = ScanActions::kOneToNine;  // the range of its number
    int32_t opening = 0;  // the opening token: ESC (rule 1), or ESC and a backslash (rule 2)
    int32_t body = 0;     // the tag rule's token after it (a long tag's closing backslash apart)
    uint32_t number = 0;  // a value tag's digits, saturated at 32 bits, before its limit
};

// The tag at start, an ESC, in a state where rules 1 to 3 open tags (the normal, spelling,
// terminator and decision states), when the bytes before end decide it: flex's automaton reads
// one byte past each token to find that it can go no further, so a tag is found only where the
// byte after its last token is before end too (else the automaton would refill first). Nothing
// at or beyond end is read. kNone: left to the automaton.
CommonTag FindCommonTag(const char *start, const char *end);
