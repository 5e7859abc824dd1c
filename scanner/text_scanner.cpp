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

// Kinds that an empty chunk may carry without needing a character of text.
bool IsRestatedKind(int32_t kind) {
    return kind == MK_WORD || kind == MK_SPELLMODE || kind == MK_READMODE || kind == MK_SPELL || kind == MK_PRON;
}

Marker *FindFirst(const MarkerList &list, int32_t kind, Marker **previous) {
    *previous = nullptr;
    for (Marker *m = list.head; m; *previous = m, m = m->next)
        if (m->kind == kind) return m;
    return nullptr;
}

const Marker *FindLast(const MarkerList &list, int32_t kind) {
    const Marker *found = nullptr;
    for (const Marker *m = list.head; m; m = m->next)
        if (m->kind == kind) found = m;
    return found;
}

}  // namespace

TextScanner::TextScanner() : yyFlexLexer(nullptr, nullptr) {}

TextScanner::~TextScanner() {
    DestroyTextBuffer(resources, &chunkText);
    FreeMarkerList(chunkMarkers, resources);
    FreeMarkerList(pendingMarkers, resources);
    ReleaseAnswerBuffer(answer, resources);
}

int TextScanner::Scan(ScanTarget &scanTarget) {
    target = &scanTarget;
    int result;
    try {
        BeginChunk();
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
    resources = table;
    dictionaryHook.lookup = Callback<TppUserDictionaryFn>(table, TPP_USER_DICTIONARY);
    dictionaryHook.userData = table.userData[TPP_USER_DICTIONARY];
}

void TextScanner::SetInput(InputStream *stream) {
    inputStream = stream;
    DiscardRawInput();
    waitingForInput = false;
    inputEnded = false;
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
    srcPos = tagSrcStart = outPos = tagOutStart = 0;
    colonEnd = false;
    atWordStart = true;
    openWord = nullptr;
    FreeMarkerList(pendingMarkers, resources);
    currentMarkers = nullptr;
    DestroyTextBuffer(resources, &chunkText);
    FreeMarkerList(chunkMarkers, resources);
    chunkText = CreateTextBuffer(resources);
    chunkOpen = false;
    chunkMarker = nullptr;
    tagMarker = nullptr;
    pendingToggle = nullptr;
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
    return FetchInput(buffer, capacity);
}

void TextScanner::LexerError(const char *) { throw ScannerFailure{}; }

// One refill: one call of the host's reader for at most kReadPiece bytes, in every build. How
// much a refill asks for depends on the room behind the partial token, so a refill that read
// ahead would split a host's text into other pieces (and pieces decide which Ctrl-Z bytes are
// trimmed and whether a piece is empty). A long token costs no more for being read in pieces:
// the refill's move of a token already at the buffer's front is skipped, and the walk resumes
// where it stopped (MatchResume).
int32_t TextScanner::FetchInput(char *buffer, int32_t capacity) {
    waitingForInput = false;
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
    }
    return total;
}

// --- chunk assembly ---

void TextScanner::BeginChunk() {
    if (chunkOpen) return;  // an earlier call returned -1 with this chunk open
    chunkOpen = true;
    if (!chunkText) chunkText = CreateTextBuffer(resources);

    if (!pendingMarkers.head) {
        // The chunk starts here, with the modes in force restated.
        chunkMarker = Add(&chunkMarkers, MK_CHUNK, srcPos, 0, outPos, 0, kEndSentence);
        onlyWordMarkers = chunkMarker != nullptr;  // until a marker of another kind is made
        if (spellOn == 1) Add(&chunkMarkers, MK_SPELL, srcPos, 0, outPos, 0, 1);
        int state = StartCondition();
        if (readState & kSpellingBit)
            Add(&chunkMarkers, MK_SPELLMODE, srcPos, 0, outPos, 0, 1);
        else if (state == kPlusRegionState)
            Add(&chunkMarkers, MK_SPELLMODE, srcPos, 0, outPos, 0, 2);
        else if (state == kTildeRegionState)
            Add(&chunkMarkers, MK_SPELLMODE, srcPos, 0, outPos, 0, 3);
        if (pronOn != 0) Add(&chunkMarkers, MK_PRON, srcPos, 0, outPos, 0, static_cast<uint32_t>(pronOn));
    } else {
        // The chunk starts at the first marker left over from the last one; the modes restated are
        // those in force before the carried markers.
        int32_t src = pendingMarkers.head->srcStart;
        int32_t out = pendingMarkers.head->outStart;
        chunkMarker = Add(&chunkMarkers, MK_CHUNK, src, 0, out, 0, kEndSentence);

        Marker *previous;
        Marker *spell = FindFirst(pendingMarkers, MK_SPELL, &previous);
        if (!spell && spellOn != 0)
            Add(&chunkMarkers, MK_SPELL, src, 0, out, 0, static_cast<uint32_t>(spellOn));
        else if (spell && spell->value == 0)
            RemoveMarkerAfter(pendingMarkers, previous, resources);

        // Spelling is restated as it was before the carried markers. A spelling toggle that ended
        // the last chunk is the last of them and states the change itself; a region opening or the
        // spell-mode pair of a dictionary answer says nothing about spelling.
        bool lastIsToggle = pendingToggle && pendingMarkers.tail == pendingToggle;
        bool spelling = (readState & kSpellingBit) != 0;
        if (spelling != lastIsToggle) Add(&chunkMarkers, MK_SPELLMODE, src, 0, out, 0, 1);

        Marker *pron = FindFirst(pendingMarkers, MK_PRON, &previous);
        if (pron && pron->value == 0) RemoveMarkerAfter(pendingMarkers, previous, resources);
        if (pronOn != 0) {
            const Marker *lastPron = FindLast(pendingMarkers, MK_PRON);
            uint32_t carried = lastPron ? lastPron->value : 0;
            if (carried != static_cast<uint32_t>(pronOn))
                Add(&chunkMarkers, MK_PRON, src, 0, out, 0, static_cast<uint32_t>(pronOn));
        }
        // Even without its MK_CHUNK marker the chunk takes the carried markers, in text order.
        CommitPending();
    }
    pendingToggle = nullptr;
    openWord = nullptr;
    currentMarkers = &chunkMarkers;
    atWordStart = true;
}

void TextScanner::PadEmptyChunk() {
    if (ChunkHasText()) return;
    // The chunk's own marker stays; the rest is examined (all of it when that marker is missing).
    Marker *kept = chunkMarkers.head && chunkMarkers.head == chunkMarker ? chunkMarker : nullptr;
    Marker *examined = kept ? kept->next : chunkMarkers.head;
    bool carriesEvents = false;
    for (const Marker *m = examined; m; m = m->next)
        if (!IsRestatedKind(m->kind)) carriesEvents = true;
    if (!carriesEvents) return;

    Marker *previous = kept;
    for (Marker *m = examined; m;) {
        Marker *next = m->next;
        if (IsRestatedKind(m->kind)) {
            if (m == openWord) openWord = nullptr;
            if (m == tagMarker) tagMarker = nullptr;
            RemoveMarkerAfter(chunkMarkers, previous, resources);
        } else {
            previous = m;
        }
        m = next;
    }
    EmitText(" ", 1);
}

void TextScanner::CloseChunkMarker() {
    if (!chunkMarker) return;
    if (pendingMarkers.head) {
        chunkMarker->srcLen = pendingMarkers.head->srcStart - chunkMarker->srcStart;
        chunkMarker->outLen = pendingMarkers.head->outStart - chunkMarker->outStart;
    } else {
        chunkMarker->srcLen = srcPos - chunkMarker->srcStart;
        chunkMarker->outLen = outPos - chunkMarker->outStart;
    }
}

void TextScanner::HandOver(ScanTarget &to) {
    if (chunkText) {
        bool moved;
        if (to.text && IsEmpty(to.text)) {
            // The caller's buffer holds nothing unread: the chunk's storage changes hands whole,
            // which needs no memory and cannot fail.
            std::swap(*to.text, *chunkText);
            moved = true;
        } else {
            moved = to.text && MoveAll(to.text, chunkText, resources);
        }
        if (!moved) {
            // What could not be moved must not open the next chunk.
            DestroyTextBuffer(resources, &chunkText);
            chunkText = CreateTextBuffer(resources);
        }
    }
    handedOnlyWords = onlyWordMarkers && chunkMarker && chunkMarkers.head == chunkMarker;
    if (to.markers) {
        to.markers->head = chunkMarkers.head;
        to.markers->tail = chunkMarkers.tail;
        ClearMarkerList(chunkMarkers);
    } else {
        FreeMarkerList(chunkMarkers, resources);
    }
    chunkOpen = false;
    chunkMarker = nullptr;
    openWord = nullptr;
    tagMarker = nullptr;
}

void TextScanner::EndChunk(uint32_t reason) {
    CloseChunkMarker();
    if (chunkMarker) chunkMarker->value = reason;
    HandOver(*target);
}

bool TextScanner::ChunkHasText() const { return ChunkTextLength() > 0; }

// Ends a chunk that is full before the current token, as a forced end would; the token is read
// again in the next chunk, in the same state (a sentence-end decision is given up first).
int TextScanner::EndChunkEarly() {
    PutBack();
    if (IsDecisionState(StartCondition())) {
        CommitPending();
        SetStartCondition(readState);
    }
    EndChunk(kEndForced);
    return ReadingResult();
}

// --- helpers of the actions ---

// Appends text that may hold a NUL: it stops there, since the chunk text is a string. A token of
// one byte, as most that come here are, is tested without a call.
void TextScanner::Emit(const char *bytes, uint32_t length) {
    if (length == 1) {
        if (bytes[0] != '\0') EmitText(bytes, 1);
        return;
    }
    if (const void *nul = std::memchr(bytes, '\0', length))
        length = static_cast<uint32_t>(static_cast<const char *>(nul) - bytes);
    EmitText(bytes, length);
}

// "Emit the token", ending the chunk first when it is full. A token longer than any chunk can
// hold (a spelled run without blanks) goes in pieces: the rest is matched again.
int TextScanner::EmitToken() {
    if (MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    if (static_cast<uint32_t>(yyleng) > kChunkHardLimit) KeepOnly(static_cast<int>(kChunkSoftLimit));
    Emit(yytext, static_cast<uint32_t>(yyleng));
    Consume();
    return kKeepScanning;
}

Marker *TextScanner::AddTagMarker(int32_t kind, uint32_t value) {
    Marker *marker = Add(currentMarkers, kind, tagSrcStart, srcPos + yyleng - tagSrcStart, tagOutStart,
                         outPos - tagOutStart, value);
    if (marker) tagMarker = marker;
    return marker;
}

bool TextScanner::LookUp(const char *token, uint32_t length, uint32_t &answerLength) {
    // Most hosts have none: no call for every word (the lookup itself gives up without one).
    if (kFastPaths && !dictionaryHook.lookup) return false;
    onlyWordMarkers = false;  // an answer may make markers of any kind
    UserDictionaryContext context{dictionaryHook, &resources, currentMarkers, srcPos, outPos};
    return LookupUserDictionary(context, token, length, answer, answerLength);
}

// Word handling: open or stretch the word's marker, then emit the token or its replacement.
// A replacement that does not fit the chunk is taken back with its markers, and the chunk ends
// before the word, which is read (and looked up) again in the next one.
int TextScanner::HandleWord() {
    int32_t length = yyleng;
    if (kFastPaths && !dictionaryHook.lookup) {  // no lookup: nothing to take back
        MarkWord(length);
        EmitText(yytext, static_cast<uint32_t>(length));
        return kKeepScanning;
    }
    WordState before = SaveWordState();
    MarkWord(length);
    uint32_t answerLength = 0;
    if (!LookUp(yytext, static_cast<uint32_t>(length), answerLength)) {
        EmitText(yytext, static_cast<uint32_t>(length));
        return kKeepScanning;
    }
    if (!MustEndBefore(answerLength)) {
        // Only a chunk still without text takes an answer longer than a chunk holds: it gets
        // what fits, with room left for the markers that follow.
        uint32_t fitting = answerLength < kChunkHardLimit ? answerLength : kChunkHardLimit;
        Emit(answer.data, fitting);
        PullBackToText(before.lastMarker);
        return kKeepScanning;
    }
    RollBackWord(before);
    return EndChunkEarly();
}

TextScanner::WordState TextScanner::SaveWordState() const {
    return WordState{currentMarkers ? currentMarkers->tail : nullptr, openWord, atWordStart,
                     openWord ? openWord->srcLen : 0, openWord ? openWord->outLen : 0};
}

// Frees the markers the word and its answer made and gives the open word its lengths back.
void TextScanner::RollBackWord(const WordState &before) {
    if (currentMarkers) {
        Marker *last = before.lastMarker;
        Marker *added = last ? last->next : currentMarkers->head;
        if (last)
            last->next = nullptr;
        else
            currentMarkers->head = nullptr;
        currentMarkers->tail = last;
        FreeMarkerChain(added, resources);
    }
    atWordStart = before.atWordStart;
    openWord = before.openWord;
    if (openWord && !before.atWordStart) {
        openWord->srcLen = before.srcLen;
        openWord->outLen = before.outLen;
    }
}

// The lookup placed its spell-mode markers by the answer's length. Where less of the answer
// reached the chunk (an append failed, or the answer was cut to fit), the markers it made
// beyond the text are moved back to the text's end, so that every marker stays on the text
// and in position order.
void TextScanner::PullBackToText(Marker *lastBefore) {
    if (!currentMarkers) return;
    for (Marker *m = lastBefore ? lastBefore->next : currentMarkers->head; m; m = m->next)
        if (m->outStart > outPos) {
            m->outStart = outPos;
            m->outLen = 0;
        }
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
    if (MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    if (EndsSentence()) BecomeCandidate(kCandidateState);
    Consume();
    return kKeepScanning;
}

int TextScanner::OnPunctuation() {  // rule 5
    if (MustEndBefore(1)) return EndChunkEarly();
    int state = StartCondition() == kSpellingState ? kSpelledPunctuationState : kCandidateState;
    EmitText(yytext, 1);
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
    if (MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    int handled = HandleWord();
    if (handled != kKeepScanning) return handled;
    Consume();
    return kKeepScanning;
}

int TextScanner::OnParagraphEnd() {  // rule 102
    Consume();
    if (!ChunkHasText()) return kKeepScanning;
    EndChunk(kEndSentence);
    return kScanLineEnd;
}

int TextScanner::OnBlank() {  // rule 103: one space for a blank or a line end
    if (MustEndBefore(1)) return EndChunkEarly();
    EmitBlank(yyleng);
    return kKeepScanning;
}

int TextScanner::OnLineEnd() {  // rules 92 and 105: the terminator read mode
    Consume();
    if (!ChunkHasText()) return kKeepScanning;
    EndChunk(kEndLine);
    return kScanLineEnd;
}

int TextScanner::OnTerminatorBlank() {  // rule 104
    int result = EmitToken();
    if (result != kKeepScanning) return result;
    atWordStart = true;
    return kFastPaths ? TerminatorBlanks() : result;
}

// --- decision rules ---

int TextScanner::OnCandidateParagraphEnd() {  // rule 76: the chunk's source ends before the token
    CommitPending();
    EndChunk(kEndSentence);
    Consume();
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

void TextScanner::OnCandidateBlank() {  // rule 77
    atWordStart = true;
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
    if (MustEndBefore(static_cast<uint32_t>(yyleng))) return EndChunkEarly();
    CommitPending();
    currentMarkers = &pendingMarkers;
    EmitText(yytext, static_cast<uint32_t>(yyleng));
    Consume();
    return kKeepScanning;
}

void TextScanner::CancelCandidate() {  // rules 78 and 82: no sentence end, no space
    PutBack();
    CommitPending();
    SetStartCondition(kNormalState);
}

int TextScanner::OnBlankParagraphEnd() {  // rule 83: the chunk's source includes the token
    Consume();
    CommitPending();
    EndChunk(kEndSentence);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

// The pending markers open the next chunk; the deciding byte is read again there.
int TextScanner::SentenceEnd() {
    PutBack();
    EndChunk(kEndSentence);
    SetStartCondition(readState);
    return kScanSentenceEnd;
}

// The blank space skipped after the candidate becomes one space.
int TextScanner::NoSentenceEnd() {
    if (atWordStart) EmitText(" ", 1);
    PutBack();
    CommitPending();
    SetStartCondition(kNormalState);
    return kKeepScanning;
}

void TextScanner::OnSpelledBlank() {  // rule 64
    Consume();
    SetStartCondition(kSpelledBlankState);
}

void TextScanner::ResumeSpelling() {  // rule 69
    PutBack();
    CommitPending();
    SetStartCondition(kSpellingState);
}

int TextScanner::EndSpelledSentence() {  // rule 75
    PutBack();
    EndChunk(kEndSentence);
    SetStartCondition(kSpellingState);
    return kScanSentenceEnd;
}

// --- spell regions and the end of the input ---

void TextScanner::CloseRegion() {  // rules 97 and 99
    Add(currentMarkers, MK_SPELLMODE, srcPos, 3, outPos, 3, 0);
    Consume();
    SetStartCondition(readState);
}

int TextScanner::OnInputEnd() {
    if (waitingForInput) return kScanWaiting;
    SetStartCondition(kNormalState);
    PadEmptyChunk();
    CommitPending();
    EndChunk(kEndInput);
    return kScanInputEnd;
}

int TextScanner::OnInputEndInCandidate() {
    if (waitingForInput) return kScanWaiting;
    CommitPending();
    EndChunk(kEndSentence);
    SetStartCondition(kNormalState);
    return kScanSentenceEnd;
}

int TextScanner::OnInputEndInRegion() {  // the region is closed all the same
    if (waitingForInput) return kScanWaiting;
    Add(currentMarkers, MK_SPELLMODE, srcPos, 3, outPos, 3, 0);
    SetStartCondition(kNormalState);
    PadEmptyChunk();
    EndChunk(kEndInput);
    return kScanInputEnd;
}

// --- tag rules ---

void TextScanner::OpenShortTag(int returnState) {
    tagOutStart = outPos;
    tagSrcStart = srcPos;
    Consume();
    tagReturnState = returnState;
    tagMarker = nullptr;
    SetStartCondition(kShortTagState);
}

void TextScanner::OpenLongTag(int returnState) {
    tagOutStart = outPos;
    tagSrcStart = srcPos;
    Consume();
    tagReturnState = returnState;
    tagFlag = true;
    tagMarker = nullptr;
    SetStartCondition(kLongTagState);
}

// The whole tag goes to the user dictionary; only the spell-mode markers of its answer count.
// The answer gives no text, so they stand where the tag does, with no output length, and keep
// the markers in output order.
void TextScanner::OnPronunciationTag() {
    Marker *lastBefore = currentMarkers ? currentMarkers->tail : nullptr;
    uint32_t ignored = 0;
    if (LookUp(yytext, static_cast<uint32_t>(yyleng), ignored) && currentMarkers) {
        for (Marker *m = lastBefore ? lastBefore->next : currentMarkers->head; m; m = m->next) {
            m->outStart = outPos;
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
    if (!ChunkHasText()) {
        SetStartCondition(tagReturnState);
        return kKeepScanning;
    }
    if (IsDecisionState(tagReturnState)) CommitPending();
    EndChunk(kEndForced);
    SetStartCondition(readState);
    return ReadingResult();
}

void TextScanner::OnContinue() {  // rule 7: ESC C cancels a candidate sentence end
    if (tagReturnState == kCandidateState || tagReturnState == kCandidateBlankState) EmitText(" ", 1);
    Consume();
    CommitPending();
    SetStartCondition(readState);
}

int TextScanner::OnRegionTag() {  // rule 8: ESC /+ and ESC /~
    bool plus = LastByte() == '+';
    AddTagMarker(MK_SPELLMODE, plus ? 2 : 3);
    Consume();
    SetStartCondition(plus ? kPlusRegionState : kTildeRegionState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    EndChunk(kEndSentence);  // the chunk ends before the tag, whose marker opens the next one
    return kScanSentenceEnd;
}

int TextScanner::OnSpellingToggle() {  // rule 9: ESC /
    readState ^= kSpellingBit;
    Marker *toggle = AddTagMarker(MK_SPELLMODE, static_cast<uint32_t>(readState & kSpellingBit));
    Consume();
    SetStartCondition(readState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    pendingToggle = toggle;  // the last pending marker: the next chunk starts with it
    EndChunk(kEndSentence);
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
    EndChunk(kEndSentence);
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
    auto *copy = static_cast<char *>(Allocate(resources, static_cast<uint32_t>(yyleng)));
    Marker *marker = copy ? AddTagMarker(MK_MODE, 0) : nullptr;
    if (!marker) {
        if (copy) Release(resources, copy);
        IgnoreTag(longForm);
        return kKeepScanning;
    }
    std::strcpy(copy, name);
    marker->modeName = copy;
    Consume();
    PadEmptyChunk();
    EndChunk(kEndInput);
    // The start condition stays: the next call reads on in the tag, whose rest belongs to the next
    // chunk and so starts here.
    tagSrcStart = srcPos;
    tagOutStart = outPos;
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
    if (tagFlag && tagMarker) {
        tagMarker->srcLen = srcPos + 1 - tagSrcStart;
        tagMarker->outLen = outPos - tagOutStart;
    }
    Consume();
    SetStartCondition(tagReturnState);
}
