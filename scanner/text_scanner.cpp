// TextScanner: chunk assembly, the reset operations, input refills and the rules' actions.
#include "scanner/text_scanner.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "dictionaries/packed_dictionary.h"

namespace {

// Thrown by flex's error path; Scan catches it.
struct ScannerFailure {};

constexpr int32_t kTerminatorBit = 2;
constexpr int32_t kSpellingBit = 1;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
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

TextScanner::TextScanner() : yyFlexLexer(nullptr, nullptr) {}

TextScanner::~TextScanner() {
    chunk.Release();
    ReleaseAnswerBuffer(answer, chunk.resources);
}

int TextScanner::Scan(ScanTarget &scanTarget) {
    target = &scanTarget;
    int result;
    try {
        int state = StartCondition();
        uint32_t region = state == kPlusRegionState ? 2 : state == kTildeRegionState ? 3 : 0;
        chunk.Begin(ChunkModes{spellOn, pronOn, (readState & kSpellingBit) != 0, region});
        result = ScanBufferedPlainText();
        if (result == kKeepScanning) result = yylex();
    } catch (...) {
        DiscardRawInput();
        result = kScanFailed;
    }
    target = nullptr;
    return result;
}

void TextScanner::InstallResources(const ResourceTable &table) {
    chunk.resources = table;
    dictionaryHook.lookup = Callback<TppUserDictionaryFn>(table, TPP_USER_DICTIONARY);
    dictionaryHook.userData = table.userData[TPP_USER_DICTIONARY];
}

void TextScanner::SetInput(InputStream *stream) {
    inputStream = stream;
    DiscardRawInput();
    waitingForInput = false;
    inputEnded = false;
    heldAnswer = HeldAnswer::kNone;
}

void TextScanner::Reset(bool fullReset) {
    DiscardRawInput();
    if (fullReset) {
        SetStartCondition(kNormalState);
        readState = 0;
        spellOn = 0;
        pronOn = 0;
    } else {
        // The modes survive; a tag or a sentence-end decision half read does not, since the
        // next text starts afresh.
        int state = StartCondition();
        if (state > kTerminatorSpellingState && state < kPlusRegionState) SetStartCondition(readState);
    }
    tagSrcStart = tagOutStart = 0;
    colonEnd = false;
    chunk.Reset();
}

void TextScanner::ApplyReadSettings(int32_t spellMode, int32_t carriedSpellOn, int32_t carriedPronOn,
                                    int32_t readMode) {
    bool terminator = static_cast<uint32_t>(readMode) > 2;
    switch (spellMode) {
        case 0:
        case 1:
            readState = spellMode | (terminator ? kTerminatorBit : 0);
            SetStartCondition(readState);
            break;
        case 2:
            readState = 0;
            SetStartCondition(kPlusRegionState);
            break;
        case 3:
            readState = 0;
            SetStartCondition(kTildeRegionState);
            break;
        default:
            break;
    }
    spellOn = carriedSpellOn;
    pronOn = carriedPronOn;
}

// --- input ---

int TextScanner::LexerInput(char *buffer, int capacity) {
    blankRun = BlankRun{};  // the refill moves the buffered bytes
    wordRun = WordRun{};
    return FetchInput(buffer, capacity, CarriedBytes(buffer));
}

void TextScanner::LexerError(const char *) { throw ScannerFailure{}; }

// One refill: one call of the host's reader for at most kReadPiece bytes. Every refill moves the
// partial token to the front of the buffer and matches it again from its start, so a token of
// many pieces read one piece a refill would cost time quadratic in its length. While a token
// longer than a piece is carried, the refill therefore goes on reading pieces until it has read
// as much as it carries (or the room runs out): the refills of one token then grow geometrically.
// A "no text now" or end answer to such a further piece is held and given at the next refill,
// where a refill of one piece would have met it, so that each of the host's answers has the same
// outcome either way. The reference build reads one piece a refill.
int32_t TextScanner::FetchInput(char *buffer, int32_t capacity, int32_t carried) {
    waitingForInput = false;
    if (heldAnswer != HeldAnswer::kNone) {
        if (heldAnswer == HeldAnswer::kEnd)
            inputEnded = true;
        else
            waitingForInput = true;
        heldAnswer = HeldAnswer::kNone;
        return 0;
    }
    if (!inputStream || inputStream->AtEnd() || inputStream->NoReader()) {
        inputEnded = true;
        return 0;
    }
    inputStream->Read(buffer, capacity < kReadPiece ? capacity : kReadPiece);
    int32_t total = inputStream->LastCount();
    if (total == 0) {
        if (inputStream->AtEnd())
            inputEnded = true;
        else
            waitingForInput = true;
        return 0;
    }
    if (!kFastPaths || carried <= kReadPiece || capacity <= kReadPiece) return total;
    int32_t goal = carried < capacity ? carried : capacity;
    while (total < goal) {
        int32_t piece = goal - total < kReadPiece ? goal - total : kReadPiece;
        inputStream->Read(buffer + total, piece);
        int32_t n = inputStream->LastCount();
        if (n == 0) {
            heldAnswer = inputStream->AtEnd() ? HeldAnswer::kEnd : HeldAnswer::kNoTextNow;
            break;
        }
        total += n;
    }
    return total;
}

// Ends a chunk that is full before the current token, as a forced end would; the token is read
// again in the next chunk, in the same state (a sentence-end decision is given up first).
int TextScanner::EndChunkEarly() {
    PutBack();
    if (IsDecisionState(StartCondition())) {
        chunk.CommitPending();
        SetStartCondition(readState);
    }
    chunk.End(kEndForced, *target);
    return ReadingResult();
}

// --- helpers of the actions ---

// "Emit the token", ending the chunk first when it is full. A token longer than any chunk can
// hold (a spelled run without blanks) goes in pieces: the rest is matched again.
int TextScanner::EmitToken() {
    if (chunk.MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    if (static_cast<uint32_t>(yyleng) > kChunkHardLimit) KeepOnly(static_cast<int>(kChunkSoftLimit));
    chunk.Emit(yytext, static_cast<uint32_t>(yyleng));
    Consume();
    return kKeepScanning;
}

Marker *TextScanner::AddTagMarker(int32_t kind, uint32_t value) {
    Marker *marker = chunk.Add(chunk.currentMarkers, kind, tagSrcStart, chunk.srcPos + yyleng - tagSrcStart, tagOutStart,
                         chunk.outPos - tagOutStart, value);
    if (marker) chunk.tagMarker = marker;
    return marker;
}

bool TextScanner::LookUp(const char *token, uint32_t length, uint32_t &answerLength) {
    // Most hosts have none: no call for every word (the lookup itself gives up without one).
    if (kFastPaths && !dictionaryHook.lookup) return false;
    chunk.onlyWordMarkers = false;  // an answer may make markers of any kind
    UserDictionaryContext context{dictionaryHook, &chunk.resources, chunk.currentMarkers, chunk.srcPos, chunk.outPos};
    return LookupUserDictionary(context, token, length, answer, answerLength);
}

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

// The first run of digits in the token, saturated at 32 bits, within the tag's limit.
uint32_t TextScanner::TagNumber(Limit limit) const {
    const char *p = yytext;
    while (*p && !IsDigit(*p)) ++p;
    uint32_t n = 0;
    for (; IsDigit(*p); ++p) {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        n = n > (UINT32_MAX - digit) / 10 ? UINT32_MAX : n * 10 + digit;
    }
    switch (limit) {
        case kOneToNine:
            return n == 0 ? 1 : n > 9 ? 9 : n;
        case kAtMostNine:
            return n > 9 ? 9 : n;
        case kAtMostThree:
            return n > 3 ? 3 : n;
        case kPauseRange:
            return n == 0 ? 1 : n > 10000000 ? 10000000 : n;
        case kUnlimited:
            break;
    }
    return n;
}

// Speaker number 1..9 with the gender of the letter before the digits.
uint32_t TextScanner::SpeakerValue() const {
    const char *p = yytext;
    while (*p && !IsDigit(*p)) ++p;
    char gender = p > yytext ? p[-1] : '\0';
    uint32_t value = TagNumber(kOneToNine);
    if (gender == 'F' || gender == 'f') value += kSpeakerFemale;
    if (gender == 'M' || gender == 'm') value += kSpeakerMale;
    return value;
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

// --- tag rules ---

void TextScanner::OpenShortTag(int returnState) {
    tagOutStart = chunk.outPos;
    tagSrcStart = chunk.srcPos;
    Consume();
    tagReturnState = returnState;
    chunk.tagMarker = nullptr;
    SetStartCondition(kShortTagState);
}

void TextScanner::OpenLongTag(int returnState) {
    tagOutStart = chunk.outPos;
    tagSrcStart = chunk.srcPos;
    Consume();
    tagReturnState = returnState;
    tagFlag = true;
    chunk.tagMarker = nullptr;
    SetStartCondition(kLongTagState);
}

// The whole tag goes to the user dictionary; only the spell-mode markers of its answer count.
// The answer gives no text, so they stand where the tag does, with no output length, and keep
// the markers in output order.
void TextScanner::OnPronunciationTag() {
    Marker *lastBefore = chunk.currentMarkers ? chunk.currentMarkers->tail : nullptr;
    uint32_t ignored = 0;
    if (LookUp(yytext, static_cast<uint32_t>(yyleng), ignored) && chunk.currentMarkers) {
        for (Marker *m = lastBefore ? lastBefore->next : chunk.currentMarkers->head; m; m = m->next) {
            m->outStart = chunk.outPos;
            m->outLen = 0;
        }
    }
    Consume();
}

void TextScanner::ShortTag(int32_t kind, uint32_t value) {
    AddTagMarker(kind, value);
    Consume();
    SetStartCondition(tagReturnState);
}

void TextScanner::LongTag(int32_t kind, uint32_t value) {
    AddTagMarker(kind, value);
    Consume();
    SetStartCondition(kTagRestState);
}

int TextScanner::OnForcedEnd() {  // rule 6: ESC E
    Consume();
    if (!chunk.HasText()) {
        SetStartCondition(tagReturnState);
        return kKeepScanning;
    }
    if (IsDecisionState(tagReturnState)) chunk.CommitPending();
    chunk.End(kEndForced, *target);
    SetStartCondition(readState);
    return ReadingResult();
}

void TextScanner::OnContinue() {  // rule 7: ESC C cancels a candidate sentence end
    if (tagReturnState == kCandidateState || tagReturnState == kCandidateBlankState) chunk.EmitText(" ", 1);
    Consume();
    chunk.CommitPending();
    SetStartCondition(readState);
}

int TextScanner::OnRegionTag() {  // rule 8: ESC /+ and ESC /~
    bool plus = LastByte() == '+';
    AddTagMarker(MK_SPELLMODE, plus ? 2 : 3);
    Consume();
    SetStartCondition(plus ? kPlusRegionState : kTildeRegionState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    chunk.End(kEndSentence, *target);  // the chunk ends before the tag, whose marker opens the next one
    return kScanSentenceEnd;
}

int TextScanner::OnSpellingToggle() {  // rule 9: ESC /
    readState ^= kSpellingBit;
    Marker *toggle = AddTagMarker(MK_SPELLMODE, static_cast<uint32_t>(readState & kSpellingBit));
    Consume();
    SetStartCondition(readState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    chunk.pendingToggle = toggle;  // the last pending marker: the next chunk starts with it
    chunk.End(kEndSentence, *target);
    return kScanSentenceEnd;
}

int TextScanner::OnReadMode() {  // rule 12: ESC Mn
    uint32_t mode = TagNumber(kAtMostThree);
    if (mode == 2) readState &= ~kTerminatorBit;
    if (mode == 3) readState |= kTerminatorBit;
    SetStartCondition(readState);
    AddTagMarker(MK_READMODE, mode);
    Consume();
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    chunk.End(kEndSentence, *target);
    return kScanSentenceEnd;
}

void TextScanner::OnResetTag(bool longForm) {  // rules 19 and 38
    if (spellOn != 0) {
        AddTagMarker(MK_SPELL, 0);
        spellOn = 0;
    }
    if (pronOn != 0) {
        AddTagMarker(MK_PRON, 0);
        pronOn = 0;
    }
    readState &= ~kTerminatorBit;
    if (tagReturnState <= kTerminatorSpellingState) tagReturnState = readState;
    AddTagMarker(MK_RST, 0);
    Consume();
    SetStartCondition(longForm ? kTagRestState : tagReturnState);
}

int TextScanner::OnModeSwitch(bool longForm) {  // rules 28 and 46
    char *name = yytext + 1;
    if (longForm) {
        name = std::strchr(yytext, '=') + 1;
        while (!IsAsciiLetter(*name)) ++name;
    }
    for (char *c = name; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    if (std::strcmp(name, "text") == 0) {
        IgnoreTag(longForm);
        return kKeepScanning;
    }
    // Without memory for the name the tag is dropped like an ignored one, and the chunk goes on.
    auto *copy = static_cast<char *>(Allocate(chunk.resources, static_cast<uint32_t>(yyleng)));
    Marker *marker = copy ? AddTagMarker(MK_MODE, 0) : nullptr;
    if (!marker) {
        if (copy) Release(chunk.resources, copy);
        IgnoreTag(longForm);
        return kKeepScanning;
    }
    std::strcpy(copy, name);
    marker->modeName = copy;
    Consume();
    chunk.PadEmpty();
    chunk.End(kEndInput, *target);
    // The start condition stays: the next call reads on in the tag, whose rest belongs to the next
    // chunk and so starts here.
    tagSrcStart = chunk.srcPos;
    tagOutStart = chunk.outPos;
    return kScanInputEnd;
}

void TextScanner::IgnoreTag(bool longForm) {
    if (longForm) tagFlag = false;
    Consume();
    SetStartCondition(longForm ? kTagRestState : tagReturnState);
}

void TextScanner::OnUnknownShortTag() {  // rule 29: only the ESC is dropped
    PutBack();
    SetStartCondition(tagReturnState);
}

// Rules 47 to 50: only a change of the state makes a marker; a repeat clears the tag flag.
void TextScanner::OnStateTag(int32_t kind, int32_t &state, int32_t value) {
    if (state != value) {
        AddTagMarker(kind, static_cast<uint32_t>(value));
        state = value;
    } else {
        tagFlag = false;
    }
    Consume();
    SetStartCondition(kTagRestState);
}

void TextScanner::OnSpellTag(int32_t value) { OnStateTag(MK_SPELL, spellOn, value); }  // rules 47, 48
void TextScanner::OnPronTag(int32_t value) { OnStateTag(MK_PRON, pronOn, value); }     // rules 49, 50

void TextScanner::CloseEmptyTag() {  // rule 60
    Consume();
    SetStartCondition(tagReturnState);
}

void TextScanner::OnUnknownTagName() {  // rule 61
    tagFlag = false;
    Consume();
    SetStartCondition(kTagRestState);
}

void TextScanner::CloseLongTag() {  // rule 62: the tag's marker spans it up to this backslash
    if (tagFlag && chunk.tagMarker) {
        chunk.tagMarker->srcLen = chunk.srcPos + 1 - tagSrcStart;
        chunk.tagMarker->outLen = chunk.outPos - tagOutStart;
    }
    Consume();
    SetStartCondition(tagReturnState);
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
    uint8_t next = PlainClassOf(static_cast<unsigned char>(yy_hold_char));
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
                     : match.kind == PlainToken::kWord        ? OnWord()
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
