// TextScanner: the scan call, the reset operations and input refills.
#include "scanner/text_scanner.h"

#include <cstdint>
#include <cstring>

namespace {

// Thrown by flex's error path; Scan catches it.
struct ScannerFailure {};

}  // namespace

TextScanner::TextScanner()
    : yyFlexLexer(nullptr, nullptr), rules(LexerLink(yy_start, matchResume, &KeepOnlyIn, this)) {}

TextScanner::~TextScanner() = default;

int TextScanner::Scan(ScanTarget &scanTarget) {
    rules.target = &scanTarget;
    int result;
    try {
        rules.BeginChunk();
        result = ScanBufferedPlainText();
        if (result == kKeepScanning) result = yylex();
    } catch (...) {
        DiscardRawInput();
        result = kScanFailed;
    }
    rules.target = nullptr;
    return result;
}

void TextScanner::InstallResources(const ResourceTable &table) {
    rules.chunk.resources = table;
    rules.dictionaryHook.lookup = Callback<TppUserDictionaryFn>(table, TPP_USER_DICTIONARY);
    rules.dictionaryHook.userData = table.userData[TPP_USER_DICTIONARY];
}

void TextScanner::SetInput(InputStream *stream) {
    inputStream = stream;
    DiscardRawInput();
    rules.waitingForInput = false;
    inputEnded = false;
}

void TextScanner::Reset(bool fullReset) {
    DiscardRawInput();
    rules.Reset(fullReset);
}

void TextScanner::ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode) {
    rules.ApplyReadSettings(spellMode, spellOn, pronOn, readMode);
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
    rules.waitingForInput = false;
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
            rules.waitingForInput = true;
    }
    return total;
}
