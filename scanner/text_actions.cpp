// The text actions: word handling and sentence ends, the decision after a candidate sentence end,
// spell regions, the end of the input.
#include <cstdint>
#include <cstring>

#include "core/byte_set.h"
#include "core/fast_paths.h"
#include "dictionaries/abbreviation_table.h"
#include "dictionaries/packed_dictionary.h"
#include "scanner/text_scanner.h"

namespace {

// Where the abbreviation test's word begins: leading quotes and brackets are skipped. A table,
// since a run of closing marks and punctuation is tested byte by byte.
constexpr bool BeginsAbbreviationByte(unsigned c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+';
}
constexpr ByteSet<BeginsAbbreviationByte> kAbbreviationStarts;
bool BeginsAbbreviation(char c) { return kAbbreviationStarts.Has(c); }

// The abbreviation test of the word from word up to end in text: the generator's hash table, or
// the packed lookup itself (of text[first..last], counted from 1). A word with no byte an
// abbreviation begins with (closing marks and punctuation only: word == end) is none either way.
bool IsAbbreviationAt(char *text, const char *word, const char *end) {
    if (kFastPaths) return IsListedAbbreviation(word, static_cast<int>(end - word));
    LookupScratch scratch;  // this test's own, so that instances on other threads never share it
    scratch.text = text;
    int16_t first = static_cast<int16_t>(word - text + 1), last = static_cast<int16_t>(end - text);
    return IsAbbreviation(scratch, first, last);
}

}  // namespace

// Word handling: open or stretch the word's marker, then emit the token or its replacement.
// A replacement that does not fit the chunk is taken back with its markers, and the chunk ends
// before the word, which is read (and looked up) again in the next one.
int ScanActions::HandleWord() {
    int32_t length = TokenLength();
    if (kFastPaths && !dictionaryHook.lookup) {  // no lookup: nothing to take back
        chunk.MarkWord(length);
        chunk.EmitText(Token(), static_cast<uint32_t>(length));
        return kKeepScanning;
    }
    if (EmitLookedUpWord(Token(), length)) return kKeepScanning;
    return EndChunkEarly();
}

// The lookup of LookUp; marked: the answer made markers. An answer may make markers of any kind
// (a spell-mode pair): the fast path keeps the chunk's summary of word markers only where it
// made none, as most answers do.
inline bool ScanActions::AskDictionary(const char *token, uint32_t length, uint32_t &answerLength, bool &marked) {
    UserDictionaryContext context{dictionaryHook, &chunk.resources, chunk.currentMarkers, chunk.srcPos, chunk.outPos};
    const Marker *tail = chunk.currentMarkers ? chunk.currentMarkers->tail : nullptr;
    bool found = LookupUserDictionary(context, token, length, answer, answerLength);
    marked = chunk.currentMarkers && chunk.currentMarkers->tail != tail;
    if (!kFastPaths || marked) chunk.onlyWordMarkers = false;
    return found;
}

// The word of length bytes at token (no NUL needed after it), marked, looked up, and emitted as
// its replacement or itself; false, with the word and its answer's markers taken back, when the
// replacement must wait for the next chunk.
bool ScanActions::EmitLookedUpWord(const char *token, int32_t length) {
    ChunkAssembly::WordState before = chunk.SaveWordState();
    chunk.MarkWord(length);
    uint32_t answerLength = 0;
    bool marked = false;
    if (!AskDictionary(token, static_cast<uint32_t>(length), answerLength, marked)) {
        chunk.EmitText(token, static_cast<uint32_t>(length));
        return true;
    }
    if (chunk.MustEndBefore(answerLength)) {
        chunk.RollBackWord(before);
        return false;
    }
    // Only a chunk still without text takes an answer longer than a chunk holds: it gets what
    // fits, with room left for the markers that follow. The replacement of a word holds no NUL
    // (neither the token nor the answer as the lookup cuts it), so the fast path does not look.
    uint32_t fitting = answerLength < kChunkHardLimit ? answerLength : kChunkHardLimit;
    if (kFastPaths)
        chunk.EmitText(answer.data, fitting);
    else
        chunk.Emit(answer.data, fitting);
    // Only the answer's markers can lie beyond the text (the word's starts before it).
    if (!kFastPaths || marked) chunk.PullBackToText(before.lastMarker);
    return true;
}

// The sentence-end test of a word ending in sentence punctuation; sets the colon-end flag.
bool ScanActions::EndsSentence() { return EndsSentence(Token(), static_cast<int16_t>(TokenLength())); }

// The same for the word of length bytes at token.
bool ScanActions::EndsSentence(char *token, int16_t length) {
    char last = token[length - 1];
    if (last == '!' || last == '?' || last == ';') {
        colonEnd = last == ';';
        return true;
    }
    const char *word = token, *end = token + length;
    while (word != end && !BeginsAbbreviation(*word)) ++word;
    if (IsAbbreviationAt(token, word, end)) return false;
    if (length >= 3 && last == '.' && token[length - 2] >= 'A' && token[length - 2] <= 'Z' &&
        token[length - 3] == '.') {
        // U.S. or U.S.A.: the last letter and its full stop.
        if (IsAbbreviationAt(token + length - 2, end - 2, end)) return false;
        colonEnd = false;
        return true;
    }
    colonEnd = last == ':';
    return true;
}

// --- helpers of the actions ---

// Ends a chunk that is full before the current token, as a forced end would; the token is read
// again in the next chunk, in the same state (a sentence-end decision is given up first).
int ScanActions::EndChunkEarly() {
    PutBack();
    if (IsDecisionState(StartCondition())) {
        chunk.CommitPending();
        SetStartCondition(readState);
    }
    chunk.End(kEndForced, *target);
    return ReadingResult();
}

// "Emit the token", ending the chunk first when it is full. A token longer than any chunk can
// hold (a spelled run without blanks) goes in pieces: the rest is matched again.
int ScanActions::EmitToken() {
    if (chunk.MustEndBefore(static_cast<uint32_t>(TokenLength()))) return EndChunkEarly();
    if (static_cast<uint32_t>(TokenLength()) > kChunkHardLimit) KeepOnly(static_cast<int>(kChunkSoftLimit));
    chunk.Emit(Token(), static_cast<uint32_t>(TokenLength()));
    Consume();
    return kKeepScanning;
}

bool ScanActions::LookUp(const char *token, uint32_t length, uint32_t &answerLength) {
    // Most hosts have none: no call for every word (the lookup itself gives up without one).
    if (kFastPaths && !dictionaryHook.lookup) return false;
    bool marked = false;
    return AskDictionary(token, length, answerLength, marked);
}

// --- text rules ---

int ScanActions::OnSentenceWord() {  // rule 4
    if (TokenLength() > kLongestWord) {
        // Dropped, and a sentence end without the abbreviation test.
        char last = Token()[TokenLength() - 1];
        colonEnd = last == ':' || last == ';';
        Consume();
        BecomeCandidate(kCandidateState);
        return kKeepScanning;
    }
    if (chunk.MustEndBefore(static_cast<uint32_t>(TokenLength()))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    if (EndsSentence()) BecomeCandidate(kCandidateState);
    Consume();
    return kKeepScanning;
}

int ScanActions::OnPunctuation() {  // rule 5
    if (chunk.MustEndBefore(1)) return EndChunkEarly();
    int state = StartCondition() == kSpellingState ? kSpelledPunctuationState : kCandidateState;
    chunk.EmitText(Token(), 1);
    colonEnd = Token()[0] == ':' || Token()[0] == ';';
    Consume();
    BecomeCandidate(state);
    return kKeepScanning;
}

int ScanActions::OnWord() {  // rule 101
    if (TokenLength() > kLongestWord) {
        Consume();
        return kKeepScanning;
    }
    if (chunk.MustEndBefore(static_cast<uint32_t>(TokenLength()))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    Consume();
    return kKeepScanning;
}

int ScanActions::OnParagraphEnd() {  // rule 102
    Consume();
    if (!chunk.HasText()) return kKeepScanning;
    chunk.End(kEndSentence, *target);
    return kScanLineEnd;
}

int ScanActions::OnBlank() {  // rule 103: one space for a blank or a line end
    if (chunk.MustEndBefore(1)) return EndChunkEarly();
    chunk.EmitBlank(TokenLength());
    return kKeepScanning;
}

int ScanActions::OnLineEnd() {  // rules 92 and 105: the terminator read mode
    Consume();
    if (!chunk.HasText()) return kKeepScanning;
    chunk.End(kEndLine, *target);
    return kScanLineEnd;
}

int ScanActions::OnTerminatorBlank() {  // rule 104
    int result = EmitToken();
    if (result != kKeepScanning) return result;
    chunk.atWordStart = true;
    return kFastPaths ? Lexer().TerminatorBlanks() : result;
}

// --- decision rules ---

int ScanActions::OnCandidateParagraphEnd() {  // rule 76: the chunk's source ends before the token
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    Consume();
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

void ScanActions::OnCandidateBlank() {  // rule 77
    chunk.atWordStart = true;
    Consume();
    SetStartCondition(kCandidateBlankState);
}

int ScanActions::OnClosingMark() {  // rule 78
    if (colonEnd) {
        CancelCandidate();
        return kKeepScanning;
    }
    // A closing mark after the punctuation belongs to the sentence, and so do the tags met before
    // it: they stand before text of this chunk. Tags after it wait for the decision again.
    if (chunk.MustEndBefore(static_cast<uint32_t>(TokenLength()))) return EndChunkEarly();
    chunk.CommitPending();
    chunk.currentMarkers = &chunk.pendingMarkers;
    chunk.EmitText(Token(), static_cast<uint32_t>(TokenLength()));
    Consume();
    return kKeepScanning;
}

void ScanActions::CancelCandidate() {  // rules 78 and 82: no sentence end, no space
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kNormalState);
}

int ScanActions::OnBlankParagraphEnd() {  // rule 83: the chunk's source includes the token
    Consume();
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

// The pending markers open the next chunk; the deciding byte is read again there.
int ScanActions::SentenceEnd() {
    PutBack();
    chunk.End(kEndSentence, *target);
    SetStartCondition(readState);
    return kScanSentenceEnd;
}

// The blank space skipped after the candidate becomes one space.
int ScanActions::NoSentenceEnd() {
    if (chunk.atWordStart) chunk.EmitText(" ", 1);
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kNormalState);
    return kKeepScanning;
}

void ScanActions::OnSpelledBlank() {  // rule 64
    Consume();
    SetStartCondition(kSpelledBlankState);
}

void ScanActions::ResumeSpelling() {  // rule 69
    PutBack();
    chunk.CommitPending();
    SetStartCondition(kSpellingState);
}

int ScanActions::EndSpelledSentence() {  // rule 75
    PutBack();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kSpellingState);
    return kScanSentenceEnd;
}

// --- spell regions and the end of the input ---

void ScanActions::CloseRegion() {  // rules 97 and 99
    chunk.Add(chunk.currentMarkers, MK_SPELLMODE, chunk.srcPos, 3, chunk.outPos, 3, 0);
    Consume();
    SetStartCondition(readState);
}

int ScanActions::OnInputEnd() {
    if (WaitingForInput()) return kScanWaiting;
    SetStartCondition(kNormalState);
    chunk.PadEmpty();
    chunk.CommitPending();
    chunk.End(kEndInput, *target);
    return kScanInputEnd;
}

int ScanActions::OnInputEndInCandidate() {
    if (WaitingForInput()) return kScanWaiting;
    chunk.CommitPending();
    chunk.End(kEndSentence, *target);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

int ScanActions::OnInputEndInRegion() {  // the region is closed all the same
    if (WaitingForInput()) return kScanWaiting;
    chunk.Add(chunk.currentMarkers, MK_SPELLMODE, chunk.srcPos, 3, chunk.outPos, 3, 0);
    SetStartCondition(kNormalState);
    chunk.PadEmpty();
    chunk.End(kEndInput, *target);
    return kScanInputEnd;
}
