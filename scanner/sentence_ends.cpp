// The decision after a candidate sentence end beside flex's automaton: the blank after a sentence
// word and the byte after that, taken through the actions of their rules (76 to 90).
#include <cstdint>

#include "core/fast_paths.h"
#include "scanner/plain_text.h"
#include "scanner/text_scanner.h"

namespace {

// The class U of scanner/scanner.l: a capital or an opening mark, a sentence end's next byte.
constexpr bool IsCapitalOrOpening(unsigned c) {
    return c == 0x22 || c == 0x27 || c == 0x60 || (c >= 'A' && c <= 'Z') || c == 0x82 || c == 0x84 ||
           (c >= 0x8A && c <= 0x8C) || c == 0x91 || c == 0x93 || c == 0x9F || c == 0xA1 || c == 0xAB ||
           (c >= 0xBF && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE);
}

// What the byte after the blank of a candidate decides (CANDIDATE_BLANK, rules 88 to 90), for
// the bytes no longer rule of that state starts with; kLeft: a blank, a line end, an ESC or a NUL,
// left to the automaton.
enum BlankDecision : uint8_t { kLeft, kCapital, kDigit, kOther };
struct BlankDecisions {
    uint8_t of[256];
    constexpr BlankDecisions() : of() {
        for (unsigned c = 0; c < 256; ++c)
            of[c] = c == 0 || c == 0x1B || c == '\r' || c == '\n' || IsSpaceByte(c) ? kLeft
                    : IsCapitalOrOpening(c)                                         ? kCapital
                    : c >= '0' && c <= '9'                                          ? kDigit
                                                                                    : kOther;
    }
};
constexpr BlankDecisions kBlankDecisions;

bool IsBlankOrLineByte(char c) { return IsSpaceByte(static_cast<unsigned char>(c)) || c == '\r' || c == '\n'; }

// The end of rule 76's blank lines from start, ({SP}*\r?\n){2,} as far as it goes; null where
// fewer than two line ends begin it, or where the automaton would read up to end or past it to
// find where the run stops.
const char *BlankLinesEnd(const char *start, const char *end) {
    const char *at = start, *last = nullptr;
    int lines = 0;
    for (;;) {
        while (at < end && IsSpaceByte(static_cast<unsigned char>(*at))) ++at;
        if (at < end && *at == '\n') {
            at += 1;
        } else if (at + 1 < end && at[0] == '\r' && at[1] == '\n') {
            at += 2;
        } else {
            if (at >= end || (*at == '\r' && at + 1 >= end)) return nullptr;
            return lines >= 2 ? last : nullptr;
        }
        ++lines;
        last = at;
    }
}

}  // namespace

// After a sentence word in the plain-text loop, in the candidate state at start: the blank after
// it (rule 76: blank lines; rule 77: a run of spaces, or one line end, with no blank or line end
// after it), a closing mark (rule 78) or any other byte (rule 82), then in
// CANDIDATE_BLANK the byte that decides (rules 88 to 90), each set up as flex sets up its token
// and given to its rule's action, while the byte after each token is buffered (the automaton
// reads it to decide). Other runs of blanks with line ends, tags, NUL bytes and tokens that reach the
// end of the buffered bytes are left to the automaton. Returns where the next token starts, the
// buffer standing before it as after flex's token; result is the last action's (when it is not
// kKeepScanning, the action has set up the buffer and the caller returns it at once).
char *TextScanner::DecideSentenceEnd(char *start, const char *end, int &result) {
    result = kKeepScanning;
    if (!kFastPaths) return start;
    while (StartCondition() == kCandidateState) {
        const char c = *start;
        if (IsBlankOrLineByte(c)) {
            char *after = start;
            while (after < end && IsSpaceByte(static_cast<unsigned char>(*after))) ++after;
            if (after == start) {
                if (c == '\r' && (start + 1 >= end || start[1] != '\n')) return start;
                after = start + (c == '\r' ? 2 : 1);
            }
            if (after >= end) return start;
            if (IsBlankOrLineByte(*after)) {
                const char *blankLines = BlankLinesEnd(start, end);
                if (!blankLines) return start;
                SetToken(start, static_cast<int>(blankLines - start));
                result = OnCandidateParagraphEnd();  // rule 76
                return start;
            }
            SetToken(start, static_cast<int>(after - start));
            OnCandidateBlank();  // rule 77
            start = ResumeBuffered();
            break;
        }
        if (c == '\0' || c == '\x1B' || start + 1 >= end) return start;
        SetToken(start, 1);
        if (IsClosingMark(static_cast<unsigned char>(c))) {
            result = OnClosingMark();  // rule 78
            if (result != kKeepScanning) return start;
        } else {
            CancelCandidate();  // rule 82
        }
        start = ResumeBuffered();
    }
    if (StartCondition() != kCandidateBlankState || start + 1 >= end) return start;
    const uint8_t decision = kBlankDecisions.of[static_cast<unsigned char>(*start)];
    if (decision == kLeft) return start;
    SetToken(start, 1);
    if (decision == kOther) {
        NoSentenceEnd();  // rule 90
    } else {
        const bool ends = (decision == kCapital) != colonEnd;  // rules 88 and 89
        result = ends ? SentenceEnd() : NoSentenceEnd();
        if (result != kKeepScanning) return start;
    }
    return ResumeBuffered();
}
