// TextScanner: the scan call, the reset operations, input refills and the helpers the actions share.
#include "scanner/text_scanner.h"

#include <cstdint>
#include <cstring>

namespace {

// Thrown by flex's error path; Scan catches it.
struct ScannerFailure {};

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
