// TextScanner's text actions: word handling and sentence ends, the decision after a candidate
// sentence end, spell regions, the end of the input, and plain prose through the plain-text matcher.
#include <cstdint>
#include <cstring>

#include "dictionaries/packed_dictionary.h"
#include "scanner/plain_text.h"
#include "scanner/text_scanner.h"

namespace {

// Where the abbreviation test's word begins: leading quotes and brackets are skipped. A table,
// since a run of closing marks and punctuation is tested byte by byte.
constexpr bool BeginsAbbreviationByte(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}
struct AbbreviationStarts {
    bool of[256];
    constexpr AbbreviationStarts() : of() {
        for (unsigned c = 0; c < 256; ++c) of[c] = BeginsAbbreviationByte(c);
    }
};
constexpr AbbreviationStarts kAbbreviationStarts;
bool BeginsAbbreviation(char c) { return kAbbreviationStarts.of[static_cast<unsigned char>(c)]; }

}  // namespace

// Word handling: open or stretch the word's marker, then emit the token or its replacement.
// A replacement that does not fit the chunk is taken back with its markers, and the chunk ends
// before the word, which is read (and looked up) again in the next one.
int TextScanner::HandleWord() {
    int32_t length = yyleng;
    if (kFastPaths && !dictionaryHook.lookup) {  // no lookup: nothing to take back
        chunk.MarkWord(length);
        chunk.EmitText(yytext, static_cast<uint32_t>(length));
        return kKeepScanning;
    }
    ChunkAssembly::WordState before = chunk.SaveWordState();
    chunk.MarkWord(length);
    uint32_t answerLength = 0;
    if (!LookUp(yytext, static_cast<uint32_t>(length), answerLength)) {
        chunk.EmitText(yytext, static_cast<uint32_t>(length));
        return kKeepScanning;
    }
    if (!chunk.MustEndBefore(answerLength)) {
        // Only a chunk still without text takes an answer longer than a chunk holds: it gets
        // what fits, with room left for the markers that follow.
        uint32_t fitting = answerLength < kChunkHardLimit ? answerLength : kChunkHardLimit;
        chunk.Emit(answer.data, fitting);
        chunk.PullBackToText(before.lastMarker);
        return kKeepScanning;
    }
    chunk.RollBackWord(before);
    return EndChunkEarly();
}

// The sentence-end test of a word ending in sentence punctuation; sets the colon-end flag.
bool TextScanner::EndsSentence() { return EndsSentence(yytext, static_cast<int16_t>(yyleng)); }

// The same for the word of length bytes at token.
bool TextScanner::EndsSentence(char *token, int16_t length) {
    char last = token[length - 1];
    if (last == '!' || last == '?' || last == ';') {
        colonEnd = last == ';';
        return true;
    }
    int16_t first = 1;
    while (first <= length && !BeginsAbbreviation(token[first - 1])) ++first;
    int16_t end = length;
    LookupScratch scratch;  // this test's own, so that instances on other threads never share it
    scratch.text = token;
    // A word with no byte an abbreviation begins with (closing marks and punctuation only) is
    // none: the lookup of an empty word misses.
    if ((!kFastPaths || first <= end) && IsAbbreviation(scratch, first, end)) return false;
    if (length >= 3 && last == '.' && token[length - 2] >= 'A' && token[length - 2] <= 'Z' &&
        token[length - 3] == '.') {
        // U.S. or U.S.A.: the last letter and its full stop.
        scratch.text = token + length - 2;
        int16_t one = 1, two = 2;
        if (IsAbbreviation(scratch, one, two)) return false;
        colonEnd = false;
        return true;
    }
    colonEnd = last == ':';
    return true;
}

// --- text rules ---

int TextScanner::OnSentenceWord() {  // rule 4
    if (yyleng > kLongestWord) {
        // Dropped, and a sentence end without the abbreviation test.
        char last = yytext[yyleng - 1];
        colonEnd = last == ':' || last == ';';
        Consume();
        BecomeCandidate(kCandidateState);
        return kKeepScanning;
    }
    if (chunk.MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    if (EndsSentence()) BecomeCandidate(kCandidateState);
    Consume();
    return kKeepScanning;
}

int TextScanner::OnPunctuation() {  // rule 5
    if (chunk.MustEndBefore(1)) return EndChunkEarly();
    int state = StartCondition() == kSpellingState ? kSpelledPunctuationState : kCandidateState;
    chunk.EmitText(yytext, 1);
    colonEnd = yytext[0] == ':' || yytext[0] == ';';
    Consume();
    BecomeCandidate(state);
    return kKeepScanning;
}

int TextScanner::OnWord() {  // rule 101
    if (yyleng > kLongestWord) {
        Consume();
        return kKeepScanning;
    }
    if (chunk.MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    Consume();
    return kKeepScanning;
}

int TextScanner::OnParagraphEnd() {  // rule 102
    Consume();
    if (!chunk.HasText()) return kKeepScanning;
    chunk.End(kEndSentence, *target);
    return kScanLineEnd;
}

int TextScanner::OnBlank() {  // rule 103: one space for a blank or a line end
    if (chunk.MustEndBefore(1)) return EndChunkEarly();
    chunk.EmitBlank(yyleng);
    return kKeepScanning;
}

int TextScanner::OnLineEnd() {  // rules 92 and 105: the terminator read mode
    Consume();
    if (!chunk.HasText()) return kKeepScanning;
    chunk.End(kEndLine, *target);
    return kScanLineEnd;
}

int TextScanner::OnTerminatorBlank() {  // rule 104
    int result = EmitToken();
    if (result != kKeepScanning) return result;
    chunk.atWordStart = true;
    return kFastPaths ? TerminatorBlanks() : result;
}

// --- decision rules ---

int TextScanner::OnCandidateParagraphEnd() {  // rule 76: the chunk's source ends before the token
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    Consume();
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

void TextScanner::OnCandidateBlank() {  // rule 77
    chunk.atWordStart = true;
    Consume();
    SetStartCondition(kCandidateBlankState);
}

int TextScanner::OnClosingMark() {  // rule 78
    if (colonEnd) {
        CancelCandidate();
        return kKeepScanning;
    }
    // A closing mark after the punctuation belongs to the sentence, and so do the tags met before
    // it: they stand before text of this chunk. Tags after it wait for the decision again.
    if (chunk.MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    chunk.CommitPending();
    chunk.currentMarkers = &chunk.pendingMarkers;
    chunk.EmitText(yytext, static_cast<uint32_t>(yyleng));
    Consume();
    return kKeepScanning;
}

void TextScanner::CancelCandidate() {  // rules 78 and 82: no sentence end, no space
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kNormalState);
}

int TextScanner::OnBlankParagraphEnd() {  // rule 83: the chunk's source includes the token
    Consume();
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

// The pending markers open the next chunk; the deciding byte is read again there.
int TextScanner::SentenceEnd() {
    PutBack();
    chunk.End(kEndSentence, *target);
    SetStartCondition(readState);
    return kScanSentenceEnd;
}

// The blank space skipped after the candidate becomes one space.
int TextScanner::NoSentenceEnd() {
    if (chunk.atWordStart) chunk.EmitText(" ", 1);
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kNormalState);
    return kKeepScanning;
}

void TextScanner::OnSpelledBlank() {  // rule 64
    Consume();
    SetStartCondition(kSpelledBlankState);
}

void TextScanner::ResumeSpelling() {  // rule 69
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kSpellingState);
}

int TextScanner::EndSpelledSentence() {  // rule 75
    PutBack();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kSpellingState);
    return kScanSentenceEnd;
}

// --- spell regions and the end of the input ---

void TextScanner::CloseRegion() {  // rules 97 and 99
    chunk.Add(chunk.currentMarkers, MK_SPELLMODE, chunk.srcPos, 3, chunk.outPos, 3, 0);
    Consume();
    SetStartCondition(readState);
}

int TextScanner::OnInputEnd() {
    if (waitingForInput) return kScanWaiting;
    SetStartCondition(kNormalState);
    chunk.PadEmpty();
    chunk.CommitPending();
    chunk.End(kEndInput, *target);
    return kScanInputEnd;
}

int TextScanner::OnInputEndInCandidate() {
    if (waitingForInput) return kScanWaiting;
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

int TextScanner::OnInputEndInRegion() {  // the region is closed all the same
    if (waitingForInput) return kScanWaiting;
    chunk.Add(chunk.currentMarkers, MK_SPELLMODE, chunk.srcPos, 3, chunk.outPos, 3, 0);
    SetStartCondition(kNormalState);
    chunk.PadEmpty();
    chunk.End(kEndInput, *target);
    return kScanInputEnd;
}

// Rule 108: a line feed in a long tag's name is dropped. Every other rule that can start at a line
// feed there begins with a run of blanks, so when none of them matched at a line feed, none
// matches at the line feeds after it: the rest of the run goes too, as far as it is buffered (all
// of it, since the automaton read past the run to decide).
void TextScanner::DropLineFeeds() {
    Consume();
    if (!kFastPaths || NextByte() != '\n') return;
    char *const end = BufferEnd();
    char *run = ResumeBuffered();
    char *after = run;
    while (after < end && *after == '\n') ++after;
    chunk.srcPos += static_cast<int32_t>(after - run);
    ResumeAutomatonAt(after);
}

// Rule 107: a byte no other rule takes is dropped. A NUL byte starts no other rule, so the NULs
// after it are rule 107's tokens too, each decided on the byte after it: those followed by a
// buffered byte go with it (the automaton would step over each through its end-of-buffer path).
void TextScanner::DropAny() {
    Consume();
    if (!kFastPaths || yytext[0] != '\0' || NextByte() != '\0') return;
    char *const end = BufferEnd();
    char *const from = ResumeBuffered();  // a NUL, given back as itself
    char *after = from;
    while (after + 1 < end && *after == '\0') ++after;
    chunk.srcPos += static_cast<int32_t>(after - from);
    ResumeAutomatonAt(after);
}

// Rule 104 in terminator mode: a tab or a space is emitted as it is. No other rule starts with
// one, and each is decided on the byte after it: the blanks after it that are followed by a
// buffered byte go the same way here, each as the rule's action takes it.
int TextScanner::TerminatorBlanks() {
    char *const end = BufferEnd();
    char *at = ResumeBuffered();
    while (at + 1 < end && (*at == ' ' || *at == '\t') && !chunk.MustEndBefore(1)) {
        chunk.EmitText(at, 1);
        chunk.srcPos += 1;
        ++at;
    }
    ResumeAutomatonAt(at);
    return kKeepScanning;
}

// Plain prose in the normal state without the automaton: after a word or a blank (and at the start
// of a scan call), the words and blanks that follow are found here while their bytes and the
// byte after them are buffered, and each goes through its rule's action, or through the helpers
// of that action where its outcome is plain (no chunk end before it, no lookup). Anything else is
// left to the automaton. No refill happens here, so the pause test of YY_USER_ACTION has the
// outcome it had for the token before: no pause. The reference build leaves every token to the
// automaton.
int TextScanner::ScanPlainText() {
    if (!kFastPaths || StartCondition() != kNormalState) return kKeepScanning;
    // A byte that starts neither a word nor a blank (a tag's ESC, punctuation) is left at once;
    // flex keeps the next byte in yy_hold_char.
    uint8_t next = PlainClassOf(static_cast<unsigned char>(NextByte()));
    if (next == kOtherByte || next == kSentencePunct) return kKeepScanning;
    char *const end = BufferEnd();
    char *start = ResumeBuffered();
    bool textEnds = BufferEndsText();
    while (StartCondition() == kNormalState) {
        if (!dictionaryHook.lookup) start = ScanWordsAndBlanks(chunk, start, end);
        PlainMatch match = FindPlainToken(start, end, textEnds, blankRun);
        if (match.kind == PlainToken::kNone) break;
        int32_t length = match.length;
        if (match.kind == PlainToken::kBlank && !chunk.MustEndBefore(1)) {  // OnBlank
            chunk.EmitBlank(length);
            start = EmitSpacesOfRun(chunk, blankRun, start + length);
            continue;
        }
        if (match.kind == PlainToken::kWord && length <= kLongestWord && !dictionaryHook.lookup &&
            !chunk.MustEndBefore(static_cast<uint32_t>(length))) {  // OnWord, with no dictionary to ask
            chunk.MarkWord(length);
            chunk.EmitText(start, static_cast<uint32_t>(length));
            chunk.srcPos += length;
            start += length;
            continue;
        }
        SetToken(start, length);
        int result = match.kind == PlainToken::kSentenceWord ? OnSentenceWord()
                     : match.kind == PlainToken::kWord       ? OnWord()
                                                             : OnBlank();
        if (result != kKeepScanning) return result;
        start = ResumeBuffered();
    }
    ResumeAutomatonAt(start);
    return kKeepScanning;
}

// The same at the start of a scan call, on the bytes left buffered by the last one; not while
// the pause test of YY_USER_ACTION would put every token back.
int TextScanner::ScanBufferedPlainText() {
    if (!HoldsBufferedText()) return kKeepScanning;
    return ScanPlainText();
}
