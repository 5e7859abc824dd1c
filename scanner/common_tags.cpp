// The common control tags beside flex's automaton: finding a short or long value tag, ESC E,
// ESC C or ESC / on the buffered bytes, and applying it through the actions of its rules.
#include "scanner/common_tags.h"

#include <cstdint>

#include "core/marker.h"
#include "scanner/text_scanner.h"

namespace {

constexpr char kEscape = '\x1B';

struct ValueTag {
    int32_t kind = 0;  // 0: none
    ScanActions::Limit limit = ScanActions::kOneToNine;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The short value tags by their letter, either case: the rules [Xx]{D}+ of the SHORT_TAG state.
struct ShortValueTags {
    ValueTag of[128];
    constexpr ShortValueTags() : of() {
        struct Entry {
            char letter;
            ValueTag tag;
        };
        constexpr Entry kEntries[] = {
            {'r', {MK_RATE, ScanActions::kOneToNine}},  {'i', {MK_PIT, ScanActions::kOneToNine}},    // 13, 14
            {'v', {MK_VOL, ScanActions::kOneToNine}},   {'s', {MK_S, ScanActions::kOneToNine}},      // 15, 16
            {'w', {MK_WAIT, ScanActions::kAtMostNine}}, {'p', {MK_P, ScanActions::kOneToNine}},      // 18, 20
            {'b', {MK_BEEP, ScanActions::kAtMostNine}}, {'t', {MK_TONE, ScanActions::kAtMostNine}},  // 21, 22
            {'n', {MK_MRK, ScanActions::kUnlimited}},   {'h', {MK_PAU, ScanActions::kPauseRange}},   // 26, 27
        };
        for (const Entry &entry : kEntries) {
            of[static_cast<unsigned char>(entry.letter)] = entry.tag;
            of[static_cast<unsigned char>(entry.letter - 'a' + 'A')] = entry.tag;
        }
    }
};
constexpr ShortValueTags kShortValueTags;

// The long value tags by their name, matched in either case: the rules {WS}*(?i:NAME){EQ}{D}+ of
// the LONG_TAG state. No other rule of that state matches more of NAME=digits, and no name
// starts with "pr" (rule 3's PRN= would read on). A name of one to four letters is one word,
// its letters lower-cased and packed from the top byte down.
constexpr uint32_t NameKey(const char *name, int32_t length) {
    uint32_t key = 0;
    for (int32_t i = 0; i < 4; ++i) key = key << 8 | (i < length ? static_cast<uint8_t>(name[i] | 0x20) : 0u);
    return key;
}

// The value tag named by the length letters at name, or none.
ValueTag LongValueTag(const char *name, int32_t length) {
    switch (NameKey(name, length)) {
        case NameKey("rate", 4):  // rule 32
            return {MK_RATE, ScanActions::kOneToNine};
        case NameKey("pit", 3):  // rule 33
            return {MK_PIT, ScanActions::kOneToNine};
        case NameKey("vol", 3):  // rule 34
            return {MK_VOL, ScanActions::kOneToNine};
        case NameKey("s", 1):  // rule 35
            return {MK_S, ScanActions::kOneToNine};
        case NameKey("wait", 4):  // rule 37
            return {MK_WAIT, ScanActions::kAtMostNine};
        case NameKey("beep", 4):  // rule 39
            return {MK_BEEP, ScanActions::kAtMostNine};
        case NameKey("tone", 4):  // rule 40
            return {MK_TONE, ScanActions::kAtMostNine};
        case NameKey("mrk", 3):  // rule 44
            return {MK_MRK, ScanActions::kUnlimited};
        case NameKey("pau", 3):  // rule 45
            return {MK_PAU, ScanActions::kPauseRange};
        default:
            return {};
    }
}

// The end of the digits from p, at least one, when the byte after them is before end; else null.
// number: their value, as the tag's action reads it before its limit.
const char *DigitsEnd(const char *p, const char *end, uint32_t &number) {
    if (p >= end || !IsDigit(*p)) return nullptr;
    uint32_t n = 0;
    for (; p < end && IsDigit(*p); ++p) n = AddTagDigit(n, *p);
    number = n;
    return p < end ? p : nullptr;
}

// ESC \ NAME=digits \ with the byte after the closing backslash before end.
CommonTag FindLongTag(const char *start, const char *end) {
    const char *name = start + 2;
    const char *p = name;
    while (p < end && p - name < 4 && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;
    if (p >= end || *p != '=') return {};
    ValueTag tag = LongValueTag(name, static_cast<int32_t>(p - name));
    if (tag.kind == 0) return {};
    uint32_t number = 0;
    const char *digitsEnd = DigitsEnd(p + 1, end, number);
    if (!digitsEnd || *digitsEnd != '\\' || digitsEnd + 1 >= end) return {};
    return {CommonTagForm::kLongValue, tag.kind, tag.limit, 2, static_cast<int32_t>(digitsEnd - name), number};
}

}  // namespace

// Rule 1 takes the ESC alone where the byte after it is no backslash: rules 2 and 3 start with
// ESC and a backslash. In the SHORT_TAG state the letters of the value tags start no other rule
// with a digit after them, and E, C and / no other rule than rules 6, 7 and 9 (with 8 for "/+"
// and "/~"), each matching one byte.
CommonTag FindCommonTag(const char *start, const char *end) {
    if (end - start < 3 || *start != kEscape) return {};
    const char letter = start[1];
    if (letter == '\\') return FindLongTag(start, end);
    if (static_cast<unsigned char>(letter) >= 128) return {};
    const ValueTag &tag = kShortValueTags.of[static_cast<unsigned char>(letter)];
    if (tag.kind != 0) {
        uint32_t number = 0;
        const char *digitsEnd = DigitsEnd(start + 2, end, number);
        if (!digitsEnd) return {};
        return {
            CommonTagForm::kShortValue, tag.kind, tag.limit, 1, static_cast<int32_t>(digitsEnd - start - 1), number};
    }
    switch (letter) {
        case 'E':
        case 'e':
            return {CommonTagForm::kForcedEnd, 0, ScanActions::kOneToNine, 1, 1};
        case 'C':
        case 'c':
            return {CommonTagForm::kContinue, 0, ScanActions::kOneToNine, 1, 1};
        case '/':
            if (start[2] == '+' || start[2] == '~') return {};
            return {CommonTagForm::kSpellingToggle, 0, ScanActions::kOneToNine, 1, 1};
        default:
            return {};
    }
}

// The tag's tokens, each set up as flex sets up a token for its action, through the actions of
// their rules: the opening's (with the return state rules 1 and 2 give it in the normal,
// spelling and terminator states, and the decision states give their own), the tag rule's, and
// a long tag's closing backslash. Returns the last action's result; the buffer stands after the
// last token as after flex's.
int TextScanner::ApplyCommonTag(char *start, const CommonTag &tag) {
    const int state = StartCondition();
    const int returnState = state <= kTerminatorSpellingState ? readState : state;
    if (kFastPaths && (tag.form == CommonTagForm::kShortValue || tag.form == CommonTagForm::kLongValue))
        return ApplyValueTag(start, tag, returnState);
    SetToken(start, tag.opening);
    if (tag.form == CommonTagForm::kLongValue)
        OpenLongTag(returnState);
    else
        OpenShortTag(returnState);
    SetToken(ResumeBuffered(), tag.body);
    switch (tag.form) {
        case CommonTagForm::kShortValue:
            ShortTag(tag.kind, TagNumber(tag.limit));
            return kKeepScanning;
        case CommonTagForm::kLongValue:
            LongTag(tag.kind, TagNumber(tag.limit));
            SetToken(ResumeBuffered(), 1);
            CloseLongTag();
            return kKeepScanning;
        case CommonTagForm::kForcedEnd:
            return OnForcedEnd();
        case CommonTagForm::kContinue:
            OnContinue();
            return kKeepScanning;
        case CommonTagForm::kSpellingToggle:
            return OnSpellingToggle();
        case CommonTagForm::kNone:
            break;
    }
    return kKeepScanning;
}

// A value tag's actions taken together, leaving what they leave one by one: the opening's tag
// positions and return state (and a long tag's flag), one marker over the whole tag with no
// output length (a long tag's spans its closing backslash, as rule 62 stretches it), the source
// position behind the tag, the last token (the tag rule's, or the closing backslash) set up as
// flex sets it up, a walk being resumed forgotten (the state went through the tag's), and the
// return state.
int TextScanner::ApplyValueTag(char *start, const CommonTag &tag, int returnState) {
    const bool isLong = tag.form == CommonTagForm::kLongValue;
    const int32_t length = tag.opening + tag.body + (isLong ? 1 : 0);
    const uint32_t value = WithinLimit(tag.number, tag.limit);
    tagOutStart = chunk.outPos;
    tagSrcStart = chunk.srcPos;
    tagReturnState = returnState;
    if (isLong) tagFlag = true;
    chunk.tagMarker = chunk.Add(chunk.currentMarkers, tag.kind, tagSrcStart, length, tagOutStart, 0, value);
    chunk.srcPos += length;
    if (isLong)
        SetToken(start + length - 1, 1);
    else
        SetToken(start + tag.opening, tag.body);
    matchResume.Forget();
    SetStartCondition(returnState);
    return kKeepScanning;
}
