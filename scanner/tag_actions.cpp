// The tag actions: opening a tag, the short and long tags' markers and values, the
// tags that change the scanner's state or end the chunk.
#include <cstdint>
#include <cstring>

#include "scanner/text_scanner.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Marker *ScanActions::AddTagMarker(int32_t kind, uint32_t value) {
    Marker *marker = chunk.Add(chunk.currentMarkers, kind, tagSrcStart, chunk.srcPos + TokenLength() - tagSrcStart,
                               tagOutStart, chunk.outPos - tagOutStart, value);
    if (marker) chunk.tagMarker = marker;
    return marker;
}

// The first run of digits in the token, saturated at 32 bits, within the tag's limit.
uint32_t ScanActions::TagNumber(Limit limit) const { return NumberFrom(Token(), limit); }

uint32_t ScanActions::NumberFrom(const char *p, Limit limit) {
    while (*p && !IsDigit(*p)) ++p;
    uint32_t n = 0;
    for (; IsDigit(*p); ++p) n = AddTagDigit(n, *p);
    return WithinLimit(n, limit);
}

uint32_t ScanActions::WithinLimit(uint32_t n, Limit limit) {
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
uint32_t ScanActions::SpeakerValue() const {
    const char *p = Token();
    while (*p && !IsDigit(*p)) ++p;
    char gender = p > Token() ? p[-1] : '\0';
    uint32_t value = TagNumber(kOneToNine);
    if (gender == 'F' || gender == 'f') value += kSpeakerFemale;
    if (gender == 'M' || gender == 'm') value += kSpeakerMale;
    return value;
}

// --- tag rules ---

void ScanActions::OpenShortTag(int returnState) {
    tagOutStart = chunk.outPos;
    tagSrcStart = chunk.srcPos;
    Consume();
    tagReturnState = returnState;
    chunk.tagMarker = nullptr;
    SetStartCondition(kShortTagState);
}

void ScanActions::OpenLongTag(int returnState) {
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
void ScanActions::OnPronunciationTag() {
    Marker *lastBefore = chunk.currentMarkers ? chunk.currentMarkers->tail : nullptr;
    uint32_t ignored = 0;
    if (LookUp(Token(), static_cast<uint32_t>(TokenLength()), ignored) && chunk.currentMarkers) {
        for (Marker *m = lastBefore ? lastBefore->next : chunk.currentMarkers->head; m; m = m->next) {
            m->outStart = chunk.outPos;
            m->outLen = 0;
        }
    }
    Consume();
}

void ScanActions::ShortTag(int32_t kind, uint32_t value) {
    AddTagMarker(kind, value);
    Consume();
    SetStartCondition(tagReturnState);
}

void ScanActions::LongTag(int32_t kind, uint32_t value) {
    AddTagMarker(kind, value);
    Consume();
    SetStartCondition(kTagRestState);
}

int ScanActions::OnForcedEnd() {  // rule 6: ESC E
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

void ScanActions::OnContinue() {  // rule 7: ESC C cancels a candidate sentence end
    if (tagReturnState == kCandidateState || tagReturnState == kCandidateBlankState) chunk.EmitText(" ", 1);
    Consume();
    chunk.CommitPending();
    SetStartCondition(readState);
}

int ScanActions::OnRegionTag() {  // rule 8: ESC /+ and ESC /~
    bool plus = LastByte() == '+';
    AddTagMarker(MK_SPELLMODE, plus ? 2 : 3);
    Consume();
    SetStartCondition(plus ? kPlusRegionState : kTildeRegionState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    chunk.End(kEndSentence, *target);  // the chunk ends before the tag, whose marker opens the next one
    return kScanSentenceEnd;
}

int ScanActions::OnSpellingToggle() {  // rule 9: ESC /
    readState ^= kSpellingBit;
    Marker *toggle = AddTagMarker(MK_SPELLMODE, static_cast<uint32_t>(readState & kSpellingBit));
    Consume();
    SetStartCondition(readState);
    if (!IsDecisionState(tagReturnState)) return kKeepScanning;
    chunk.pendingToggle = toggle;  // the last pending marker: the next chunk starts with it
    chunk.End(kEndSentence, *target);
    return kScanSentenceEnd;
}

int ScanActions::OnReadMode() {  // rule 12: ESC Mn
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

void ScanActions::OnResetTag(bool longForm) {  // rules 19 and 38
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

int ScanActions::OnModeSwitch(bool longForm) {  // rules 28 and 46
    char *name = Token() + 1;
    if (longForm) {
        name = std::strchr(Token(), '=') + 1;
        while (!IsAsciiLetter(*name)) ++name;
    }
    for (char *c = name; *c; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    if (std::strcmp(name, "text") == 0) {
        IgnoreTag(longForm);
        return kKeepScanning;
    }
    // Without memory for the name the tag is dropped like an ignored one, and the chunk goes on.
    auto *copy = static_cast<char *>(Allocate(chunk.resources, static_cast<uint32_t>(TokenLength())));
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

void ScanActions::IgnoreTag(bool longForm) {
    if (longForm) tagFlag = false;
    Consume();
    SetStartCondition(longForm ? kTagRestState : tagReturnState);
}

void ScanActions::OnUnknownShortTag() {  // rule 29: only the ESC is dropped
    PutBack();
    SetStartCondition(tagReturnState);
}

// Rules 47 to 50: only a change of the state makes a marker; a repeat clears the tag flag.
void ScanActions::OnStateTag(int32_t kind, int32_t &state, int32_t value) {
    if (state != value) {
        AddTagMarker(kind, static_cast<uint32_t>(value));
        state = value;
    } else {
        tagFlag = false;
    }
    Consume();
    SetStartCondition(kTagRestState);
}

void ScanActions::OnSpellTag(int32_t value) { OnStateTag(MK_SPELL, spellOn, value); }  // rules 47, 48
void ScanActions::OnPronTag(int32_t value) { OnStateTag(MK_PRON, pronOn, value); }     // rules 49, 50

void ScanActions::CloseEmptyTag() {  // rule 60
    Consume();
    SetStartCondition(tagReturnState);
}

void ScanActions::OnUnknownTagName() {  // rule 61
    tagFlag = false;
    Consume();
    SetStartCondition(kTagRestState);
}

void ScanActions::CloseLongTag() {  // rule 62: the tag's marker spans it up to this backslash
    if (tagFlag && chunk.tagMarker) {
        chunk.tagMarker->srcLen = chunk.srcPos + 1 - tagSrcStart;
        chunk.tagMarker->outLen = chunk.outPos - tagOutStart;
    }
    Consume();
    SetStartCondition(tagReturnState);
}
