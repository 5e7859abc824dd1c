// RuleActions: their state's resets, the opening of a chunk, and the helpers the actions share.
#include "scanner/rule_actions.h"

#include <cstdint>

RuleActions::~RuleActions() {
    chunk.Release();
    ReleaseAnswerBuffer(answer, chunk.resources);
}

void RuleActions::Reset(bool fullReset) {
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

void RuleActions::ApplyReadSettings(int32_t spellMode, int32_t carriedSpellOn, int32_t carriedPronOn,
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

void RuleActions::BeginChunk() {
    int state = StartCondition();
    uint32_t region = state == kPlusRegionState ? 2 : state == kTildeRegionState ? 3 : 0;
    chunk.Begin(ChunkModes{spellOn, pronOn, (readState & kSpellingBit) != 0, region});
}

// Ends a chunk that is full before the current token, as a forced end would; the token is read
// again in the next chunk, in the same state (a sentence-end decision is given up first).
int RuleActions::EndChunkEarly() {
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
int RuleActions::EmitToken() {
    if (chunk.MustEndBefore(static_cast<uint32_t>(Length()))) return EndChunkEarly();
    if (static_cast<uint32_t>(Length()) > kChunkHardLimit) KeepOnly(static_cast<int>(kChunkSoftLimit));
    chunk.Emit(Text(), static_cast<uint32_t>(Length()));
    Consume();
    return kKeepScanning;
}

bool RuleActions::LookUp(const char *token, uint32_t length, uint32_t &answerLength) {
    // Most hosts have none: no call for every word (the lookup itself gives up without one).
    if (kFastPaths && !dictionaryHook.lookup) return false;
    chunk.onlyWordMarkers = false;  // an answer may make markers of any kind
    UserDictionaryContext context{dictionaryHook, &chunk.resources, chunk.currentMarkers, chunk.srcPos, chunk.outPos};
    return LookupUserDictionary(context, token, length, answer, answerLength);
}
