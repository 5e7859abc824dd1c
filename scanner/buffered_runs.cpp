// TextScanner's runs of buffered bytes beside the automaton: plain prose through the plain-text
// matcher, and the runs of line feeds, NUL bytes and blanks that rules 108, 107 and 104 take.
#include <cstdint>

#include "core/text_buffer.h"
#include "scanner/plain_text.h"
#include "scanner/text_scanner.h"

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
// of that action where its outcome is plain (no chunk end before it, no lookup); so does a common
// tag among them (scanner/common_tags.h), through its rules' actions. Anything else is left to the
// automaton. No refill happens here, so the pause test of YY_USER_ACTION has the
// outcome it had for the token before: no pause. The reference build leaves every token to the
// automaton.
int TextScanner::ScanPlainText() {
    if (!kFastPaths || StartCondition() != kNormalState) return kKeepScanning;
    // A byte that starts neither a word nor a blank nor a tag (punctuation) is left at once;
    // flex keeps the next byte in yy_hold_char.
    uint8_t next = PlainClassOf(static_cast<unsigned char>(NextByte()));
    if ((next == kOtherByte && NextByte() != '\x1B') || next == kSentencePunct) return kKeepScanning;
    char *const end = BufferEnd();
    char *start = ResumeBuffered();
    bool textEnds = BufferEndsText();
    for (;;) {
        // After a sentence word, its decision where it is plain (scanner/sentence_ends.cpp); the
        // token after it goes to the token matcher, since it is often a sentence word again (an
        // abbreviation of a run), at which the word loop would stop at once.
        bool decided = false;
        if (StartCondition() != kNormalState) {
            if (StartCondition() != kCandidateState) break;
            int result = kKeepScanning;
            start = DecideSentenceEnd(start, end, result);
            if (result != kKeepScanning) return result;
            if (StartCondition() != kNormalState) break;
            decided = true;
        }
        const char *wordEnd = nullptr;  // of the word at start, where the word loop saw it
        if (!dictionaryHook.lookup) {
            if (!decided) start = ScanWordsAndBlanks(chunk, start, end, &wordEnd);
        } else if (!decided) {
            int result = kKeepScanning;
            start = LookUpWordsAndBlanks(start, end, result);
            if (!start) return result;
        }
        if (*start == '\x1B') {
            // A common tag goes through its rules' actions here, and the prose after it goes on.
            CommonTag tag = FindCommonTag(start, end);
            if (tag.form == CommonTagForm::kNone) break;
            int result = ApplyCommonTag(start, tag);
            if (result != kKeepScanning) return result;
            // After a spelling toggle, the spelled text up to the next one (spelled_runs.cpp).
            if (StartCondition() != kNormalState) {
                TakeSpelledTokens(ResumeBuffered(), end, result);
                if (result != kKeepScanning) return result;
            }
            // Where a space follows the tag, tags are often a word apart: the word between goes
            // here, rather than through the word loop, which would stop at its first word.
            char *const afterTag = ResumeBuffered();
            start = TakeSpaceBeforeWordOrTag(afterTag, end);
            if (start != afterTag) start = TakeWordBeforeTag(start, end);
            continue;
        }
        PlainMatch match = FindPlainToken(start, end, textEnds, blankRun, wordEnd);
        if (match.kind == PlainToken::kNone) break;
        int32_t length = match.length;
        if (match.kind == PlainToken::kBlank && !chunk.MustEndBefore(1)) {  // OnBlank
            chunk.EmitBlank(length);
            start = EmitSpacesOfRun(chunk, blankRun, start + length);
            continue;
        }
        if (match.kind == PlainToken::kWord && length <= kLongestWord && !dictionaryHook.lookup) {
            // OnWord, with no dictionary to ask, and the space after it as rule 103's token.
            if (char *taken = TakeShortWord(start, length, end)) {
                start = taken;
                continue;
            }
            if (!chunk.MustEndBefore(static_cast<uint32_t>(length))) {
                chunk.MarkWord(length);
                chunk.EmitText(start, static_cast<uint32_t>(length));
                chunk.srcPos += length;
                start = TakeSpaceBeforeWordOrTag(start + length, end);
                continue;
            }
        }
        const bool sentenceWord = match.kind == PlainToken::kSentenceWord;
        if ((match.kind == PlainToken::kWord || sentenceWord) && length <= kLongestWord && dictionaryHook.lookup &&
            !chunk.MustEndBefore(static_cast<uint32_t>(length))) {  // OnWord or OnSentenceWord, the dictionary asked
            if (!EmitLookedUpWord(start, length)) {
                SetToken(start, length);
                return EndChunkEarly();
            }
            if (sentenceWord && EndsSentence(start, static_cast<int16_t>(length))) BecomeCandidate(kCandidateState);
            chunk.srcPos += length;
            start = TakeSpaceBeforeWordOrTag(start + length, end);
            continue;
        }
        if (match.kind == PlainToken::kSentenceWord && ApplyPlainWord(kSentenceWordRule, start, length)) {
            start += length;  // OnSentenceWord, with no dictionary to ask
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

// One space at start before a word byte or a tag's ESC, both buffered, in the normal state: rule
// 103's token (rule 102 needs a line end), as the blank branch of ScanPlainText takes it, with no
// run of blanks to decide. Returns where the next token starts.
char *TextScanner::TakeSpaceBeforeWordOrTag(char *start, const char *end) {
    if (*start != ' ' || start + 1 >= end || StartCondition() != kNormalState) return start;
    if (PlainClassOf(static_cast<unsigned char>(start[1])) != kWordByte && start[1] != '\x1B') return start;
    // EmitBlank's space written in place where the text buffer holds it below the soft limit
    // without growing (so it need not wait for the next chunk).
    TextBuffer *text = chunk.chunkText;
    if (text && text->text && text->readPos == 0) {
        const uint32_t grown = text->length + 1u;
        if (grown < text->capacity && grown <= kChunkSoftLimit && grown < kTextBufferLimit) {
            text->text[grown - 1] = ' ';
            text->text[grown] = '\0';
            text->length = static_cast<uint16_t>(grown);
            chunk.outPos += 1;
            chunk.atWordStart = true;
            chunk.srcPos += 1;
            return start + 1;
        }
    }
    if (chunk.MustEndBefore(1)) return start;
    chunk.EmitBlank(1);
    return start + 1;
}

// After a tag, a short word at start with the next tag's ESC right after it or after one space,
// all buffered, in the normal state with no dictionary to ask: rule 101's token (no W or P byte
// follows it), as the word branch of ScanPlainText takes it, and the space as rule 103's. Found
// byte by byte, since such words are short and the word loop would not take them. Where the
// next tag is a value tag, it goes through its rules' actions here too (as ScanPlainText's tag
// branch would take it next, the word loop taking nothing at its ESC), and so does the word a
// space after it: a tag every few bytes goes on here. Returns where the next token starts.
char *TextScanner::TakeWordBeforeTag(char *start, const char *end) {
    for (;;) {
        if (dictionaryHook.lookup || StartCondition() != kNormalState) return start;
        const char *after = start;
        while (after < end && after - start <= kLongestWord &&
               PlainClassOf(static_cast<unsigned char>(*after)) == kWordByte)
            ++after;
        if (after == start || after + 1 >= end) return start;
        if (*after != '\x1B' && (*after != ' ' || after[1] != '\x1B')) return start;
        const auto length = static_cast<int32_t>(after - start);
        if (length > kLongestWord) return start;
        if (char *next = TakeShortWord(start, length, end)) {
            start = next;
        } else {
            if (chunk.MustEndBefore(static_cast<uint32_t>(length))) return start;
            chunk.MarkWord(length);
            chunk.EmitText(start, static_cast<uint32_t>(length));
            chunk.srcPos += length;
            start = TakeSpaceBeforeWordOrTag(start + length, end);
        }
        if (*start != '\x1B' || StartCondition() != kNormalState) return start;
        CommonTag tag = FindCommonTag(start, end);
        if (tag.form != CommonTagForm::kShortValue && tag.form != CommonTagForm::kLongValue) return start;
        ApplyCommonTag(start, tag);  // a value tag's actions always go on scanning
        char *const afterTag = ResumeBuffered();
        start = TakeSpaceBeforeWordOrTag(afterTag, end);
        if (start == afterTag) return start;
    }
}

// A word of length bytes at start (a token of rule 101 with no dictionary to ask, of at most
// kLongestWord bytes), and the one space after it where a word byte or a tag's ESC follows,
// all buffered: the word as OnWord's helpers take it and the space as TakeSpaceBeforeWordOrTag
// does, in one step, where the chunk's text buffer holds both below the soft limit without
// growing (so neither must wait for the next chunk) and a word marker, if one is opened, comes
// from the pool's free list; in the normal state. Returns where the next token starts; null,
// with nothing changed, where the step cannot be made.
char *TextScanner::TakeShortWord(char *start, int32_t length, const char *end) {
    char *after = start + length;
    const bool space = after + 1 < end && *after == ' ' &&
                       (PlainClassOf(static_cast<unsigned char>(after[1])) == kWordByte || after[1] == '\x1B');
    TextBuffer *text = chunk.chunkText;
    if (!text || !text->text || text->readPos != 0) return nullptr;
    const uint32_t have = text->length, grown = have + static_cast<uint32_t>(length) + 1;
    if (grown >= text->capacity || grown > kChunkSoftLimit || grown >= kTextBufferLimit) return nullptr;
    if (chunk.atWordStart) {
        MarkerList *list = chunk.currentMarkers;
        Marker *word = nullptr;
        if (list) {
            MarkerPool *pool = chunk.resources.markerPool;
            word = pool ? AppendFreeMarker(*list, *pool, MK_WORD, chunk.srcPos, length, chunk.outPos, length) : nullptr;
            if (!word) return nullptr;
        }
        chunk.openWord = word;
        chunk.atWordStart = false;
    } else if (Marker *open = chunk.openWord) {
        open->srcLen = chunk.srcPos + length - open->srcStart;
        open->outLen = chunk.outPos + length - open->outStart;
    }
    char *to = text->text + have;
    for (int32_t i = 0; i < length; ++i) to[i] = start[i];
    const int32_t taken = length + space;
    to[length] = ' ';  // the NUL's place when no space is taken
    to[taken] = '\0';
    text->length = static_cast<uint16_t>(have + static_cast<uint32_t>(taken));
    if (space) chunk.atWordStart = true;
    chunk.srcPos += taken;
    chunk.outPos += taken;
    return start + taken;
}

// The same at the start of a scan call, on the bytes left buffered by the last one; not while
// the pause test of YY_USER_ACTION would put every token back.
int TextScanner::ScanBufferedPlainText() {
    if (!HoldsBufferedText()) return kKeepScanning;
    return ScanPlainText();
}
