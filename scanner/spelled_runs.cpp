// TextScanner's spelled text beside the automaton: runs of spelled characters, blanks and common
// tags (the spelling toggle among them) in the spelling states, while they are buffered.
#include <cstdint>

#include "core/byte_set.h"
#include "scanner/text_scanner.h"

namespace {

// The bytes of rule 93's runs: W1, the printable bytes but sentence punctuation and the bytes
// with no character (0x7F to 0x81, 0x8D to 0x90, 0x9D to 0x9F) and the no-break space.
constexpr bool IsSpelledRunByte(unsigned c) {
    if (c < 0x21) return false;
    switch (c) {
        case '!':
        case '.':
        case ':':
        case ';':
        case '?':
        case 0x7F:
        case 0x80:
        case 0x81:
        case 0x8D:
        case 0x8E:
        case 0x8F:
        case 0x90:
        case 0x9D:
        case 0x9E:
        case 0x9F:
        case 0xA0:
            return false;
        default:
            return true;
    }
}

constexpr ByteSet<IsSpelledRunByte> kSpelledRunBytes;

bool SpelledRunByte(char c) { return kSpelledRunBytes.Has(c); }

bool IsSpellingState(int state) { return state == kSpellingState || state == kTerminatorSpellingState; }

}  // namespace

// In the spelling states flex's rules at these bytes are: rule 93 for a run of W1 bytes, which
// the automaton ends at the first byte that is not one; rule 94 for a tab or a space, which no
// longer rule starts with; and rules 1 to 3 at an ESC, which FindCommonTag decides for the common
// tags. Each token is taken here only when the byte after it is buffered too, as the automaton
// reads one byte past a token before it refills, and goes to its rule's action (EmitToken, or the
// tag's actions; a run that fits goes straight to the chunk, as EmitToken puts it). Anything else (punctuation, line
// ends, other bytes, a run too long for one token of the chunk) is left to the automaton at start. result is the last
// action's result; when it is not kKeepScanning the action has set the scanner up and start is not to be used.
char *TextScanner::TakeSpelledTokens(char *start, const char *end, int &result) {
    result = kKeepScanning;
    while (IsSpellingState(StartCondition()) && start < end) {
        if (*start == '\x1B') {
            CommonTag tag = FindCommonTag(start, end);
            if (tag.form == CommonTagForm::kNone) break;
            result = ApplyCommonTag(start, tag);
            if (result != kKeepScanning) return start;
            start = ResumeBuffered();
            continue;
        }
        const char *after = start;
        if (*start == ' ' || *start == '\t') {
            ++after;
        } else {
            while (after < end && SpelledRunByte(*after)) ++after;
            if (after == start) break;
        }
        const auto length = static_cast<int32_t>(after - start);
        if (after >= end || static_cast<uint32_t>(length) > kChunkHardLimit) break;
        if (chunk.MustEndBefore(static_cast<uint32_t>(length))) {
            SetToken(start, length);
            result = EmitToken();  // ends the chunk before the token
            return start;
        }
        // EmitToken's outcome when the token fits, with the automaton's position left alone
        // until the next action or the end.
        chunk.Emit(start, static_cast<uint32_t>(length));
        chunk.srcPos += length;
        start += length;
    }
    // The automaton's position to start, as after a token that ended there, with the byte there
    // given back its value, as the caller had it on the way in.
    ResumeAutomatonAt(start);
    return ResumeBuffered();
}

// After rule 93's or 94's action: the spelled text that follows, and the plain prose after a
// toggle that ends the spelling. The reference build leaves every token to the automaton.
int TextScanner::ScanSpelledText() {
    if (!kFastPaths || !IsSpellingState(StartCondition())) return kKeepScanning;
    char *const end = BufferEnd();
    int result = kKeepScanning;
    char *start = TakeSpelledTokens(ResumeBuffered(), end, result);
    if (result != kKeepScanning) return result;
    ResumeAutomatonAt(start);
    return ScanPlainText();
}
