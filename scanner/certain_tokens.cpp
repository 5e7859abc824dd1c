// TextScanner's certain tokens: where the buffered bytes decide a token's rule, the token is
// found and, where its outcome is plain, applied without flex's automaton.
#include <cstdint>

#include "scanner/plain_text.h"
#include "scanner/text_scanner.h"

// The same once the first token is one of them: the loop over those applied on the way.
char *TextScanner::MatchCertainTokens(char *&start, int &rule) {
    if (PauseHoldsToken()) return nullptr;
    char *const end = BufferEnd();
    const bool textEnds = BufferEndsText();  // no refill comes before the loop returns
    for (;;) {
        int state = StartCondition();
        if (state >= kCertainStates) return nullptr;
        uint8_t certain = kCertainStarts.of[state][static_cast<unsigned char>(*start)];
        if (certain == 0) return nullptr;
        if (certain == kRunStart) {
            RunMatch match = FindRunToken(start, end, textEnds, state == kNormalState, wordRun);
            if (match.rule == 0) {
                runRefill = RefillBeforeRun(start);
                return nullptr;
            }
            if (!ApplyPlainWord(match.rule, start, match.length)) {
                rule = match.rule;
                return start + match.length;
            }
            start += match.length;
            continue;
        }
        if (end - start < 2) return nullptr;
        int taken = ApplyOneByteToken(certain, start);
        if (taken < 0) {
            rule = certain;
            return start + 1;
        }
        start += taken;
    }
}

// True when the run at start, a W byte, reaches the end of the buffered bytes and the text goes
// on: the automaton would walk the token to the end of the buffer, refill, and walk it on; the
// run matcher decides it after the refill instead. Only once for a token: where it already
// stands at the buffer's front, the run outgrows a refill, and the automaton walks it.
inline bool TextScanner::RefillBeforeRun(const char *start) const {
    return !wordRun.to && start != BufferStart() && BufferReadsOn() && !waitingForInput;
}

// The action of a word or sentence word of a run where its outcome is plain, as OnWord and
// OnSentenceWord have it with the token set up: marked, emitted and, for a sentence word, tested
// for a sentence end. False leaves the token to its action (a user dictionary to consult, a word
// too long to keep, a chunk full before it). The plain-text loop (scanner/buffered_runs.cpp)
// applies its sentence words here too.
bool TextScanner::ApplyPlainWord(int rule, char *start, int32_t length) {
    if (dictionaryHook.lookup || length > kLongestWord || chunk.MustEndBefore(static_cast<uint32_t>(length)))
        return false;
    chunk.MarkWord(length);
    chunk.EmitText(start, static_cast<uint32_t>(length));
    if (rule == kSentenceWordRule && EndsSentence(start, static_cast<int16_t>(length)))
        BecomeCandidate(kCandidateState);
    chunk.srcPos += length;
    return true;
}

// The action of a one-byte token (OneByteRule) at start where its outcome is plain, as the rule's
// action has it with the token set up: the bytes it takes (0 for one put back), or -1 to leave
// the token to its action (the chunk is full before it, or the action has more to do).
inline int TextScanner::ApplyOneByteToken(int rule, const char *start) {
    switch (rule) {
        case kClosingMarkRule:  // OnClosingMark after a colon: CancelCandidate
            if (!colonEnd) return -1;
            [[fallthrough]];
        case kCancelRule:  // CancelCandidate: the byte is put back
            chunk.CommitPending();
            SetStartCondition(kNormalState);
            return 0;
        case kPunctuationRule:  // OnPunctuation in the normal state
            if (chunk.MustEndBefore(1)) return -1;
            chunk.EmitText(start, 1);
            colonEnd = *start == ':' || *start == ';';
            chunk.srcPos += 1;
            BecomeCandidate(kCandidateState);
            return 1;
        case kTerminatorPunctuationRule:  // EmitToken of a byte that is no NUL
            if (chunk.MustEndBefore(1)) return -1;
            chunk.EmitText(start, 1);
            chunk.srcPos += 1;
            return 1;
        default:
            return -1;
    }
}
