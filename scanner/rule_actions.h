// RuleActions: the actions of the scanner's text and tag rules, and the state they share beside
// the chunk; nothing of flex: the generated lexer is reached through a LexerLink.
#pragma once

#include <cstdint>

#include "core/fast_paths.h"
#include "core/marker.h"
#include "core/resources.h"
#include "dictionaries/user_dictionary.h"
#include "scanner/chunk_assembly.h"
#include "scanner/match_resume.h"
#include "scanner/scanner.h"

// The scanner's start conditions; the rules file declares its states in this order.
enum ScanState : int {
    kNormalState = 0,              // sentences end at sentence punctuation
    kSpellingState = 1,            // spelling on
    kTerminatorState = 2,          // terminator read mode: sentences end at line ends
    kTerminatorSpellingState = 3,  // terminator read mode with spelling on
    kCandidateState = 4,           // a sentence-final token was read
    kCandidateBlankState = 5,      // ... and blank space after it
    kSpelledPunctuationState = 6,  // punctuation read while spelling
    kSpelledBlankState = 7,        // ... and blank space after it
    kShortTagState = 8,            // after ESC
    kLongTagState = 9,             // the name of a long tag, after ESC and a backslash
    kTagRestState = 10,            // the rest of a long tag, up to its closing backslash
    kPlusRegionState = 11,         // a /+ region, copied unchanged
    kTildeRegionState = 12         // a /~ region, copied unchanged
};

// The bits of the read state: spelling is on; the read mode is terminator.
constexpr int32_t kSpellingBit = 1;
constexpr int32_t kTerminatorBit = 2;

// The limits of a tag's number (TagNumber).
enum TagLimit { kOneToNine, kAtMostNine, kAtMostThree, kPauseRange, kUnlimited };

// What the actions need of the generated lexer beside the token (which it gives them before
// each action, RuleActions::SetToken): putting the token back, and its start condition, which it
// keeps as flex's yy_start (1 + 2 * state). The lexer binds its own fields; the actions read and
// write the start condition inline, and only a put-back calls the lexer.
class LexerLink {
public:
    using KeepOnlyFn = void (*)(void *lexer, int length);
    LexerLink(int &start, MatchResume &resume, KeepOnlyFn keepOnly, void *lexer)
        : start_(start), resume_(resume), keepOnly_(keepOnly), lexer_(lexer) {}

    int StartCondition() const { return (start_ - 1) / 2; }
    // flex's BEGIN(state); a walk in another state is not resumed.
    void SetStartCondition(int state) {
        if (state != StartCondition()) resume_.Forget();
        start_ = 1 + 2 * state;
    }
    void KeepOnly(int length) { keepOnly_(lexer_, length); }  // the rest goes back to the input
    void PutBack() { KeepOnly(0); }                          // the whole token goes back

private:
    int &start_;
    MatchResume &resume_;
    KeepOnlyFn keepOnly_;
    void *lexer_;
};

class RuleActions {
public:
    explicit RuleActions(const LexerLink &lexer) : link(lexer) {}
    ~RuleActions();
    RuleActions(const RuleActions &) = delete;
    RuleActions &operator=(const RuleActions &) = delete;

    // The state of a text's start (fullReset) or of an abandoned one, modes kept.
    void Reset(bool fullReset);
    void ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode);
    // The first step of a scan call: opens a chunk with the modes in force, unless one is open.
    void BeginChunk();

    // The token the next action reads: length bytes at text, NUL-terminated.
    void SetToken(char *text, int length) {
        tokenText = text;
        tokenLength = length;
    }
    int StartCondition() const { return link.StartCondition(); }
    void SetStartCondition(int state) { link.SetStartCondition(state); }
    void Consume() { chunk.srcPos += Length(); }
    bool EndsSentence(char *token, int16_t length);
    // Opens a candidate sentence end: markers of the tags met until it is decided wait aside.
    void BecomeCandidate(int state) {
        chunk.HoldMarkersAside();
        SetStartCondition(state);
    }

    // --- text rules ---
    int OnSentenceWord();
    int OnPunctuation();
    int OnWord();
    int OnParagraphEnd();
    int OnBlank();
    int OnLineEnd();
    int OnTerminatorBlank();
    int EmitToken();
    int EmitPunctuation() { return EmitToken(); }  // rule 106, named apart for the certain tokens
    void Drop() { Consume(); }

    // --- decision rules ---
    int OnCandidateParagraphEnd();
    void OnCandidateBlank();
    int OnClosingMark();
    void CancelCandidate();
    int OnBlankParagraphEnd();
    int SentenceEnd();
    int NoSentenceEnd();
    void OnSpelledBlank();
    void ResumeSpelling();
    int EndSpelledSentence();

    // --- spell regions and the end of the input ---
    void CloseRegion();
    int OnInputEnd();
    int OnInputEndInCandidate();
    int OnInputEndInRegion();

    // --- tag rules ---
    void OpenShortTag(int returnState);
    void OpenLongTag(int returnState);
    void OnPronunciationTag();
    void ShortTag(int32_t kind, uint32_t value);
    void LongTag(int32_t kind, uint32_t value);
    int OnForcedEnd();
    void OnContinue();
    int OnRegionTag();
    int OnSpellingToggle();
    int OnReadMode();
    void OnResetTag(bool longForm);
    int OnModeSwitch(bool longForm);
    void OnUnknownShortTag();
    void OnSpellTag(int32_t value);
    void OnPronTag(int32_t value);
    void CloseEmptyTag();
    void OnUnknownTagName();
    void CloseLongTag();
    uint32_t TagNumber(TagLimit limit) const;
    uint32_t SpeakerValue() const;
    uint32_t LastByte() const { return static_cast<unsigned char>(Text()[Length() - 1]); }

    // --- the chunk and the state the actions share ---
    ChunkAssembly chunk;
    UserDictionaryHook dictionaryHook{};
    bool colonEnd = false;
    bool tagFlag = false;
    int32_t tagSrcStart = 0;
    int32_t tagOutStart = 0;
    int32_t readState = 0;
    int32_t tagReturnState = 0;
    int32_t spellOn = 0;
    int32_t pronOn = 0;
    AnswerBuffer answer{};         // replacements from the user dictionary
    ScanTarget *target = nullptr;  // of the running scan call
    bool waitingForInput = false;  // the last refill got "no text now" from the host

private:
    char *Text() const { return tokenText; }
    int Length() const { return tokenLength; }
    void PutBack() { link.PutBack(); }
    void KeepOnly(int length) { link.KeepOnly(length); }

    int EndChunkEarly();
    int ReadingResult() const { return readState < 2 ? kScanSentenceEnd : kScanLineEnd; }
    Marker *AddTagMarker(int32_t kind, uint32_t value);
    bool LookUp(const char *token, uint32_t length, uint32_t &answerLength);
    int HandleWord();  // kKeepScanning, or the chunk was ended before the word
    bool EndsSentence();
    static bool IsDecisionState(int state) { return state >= kCandidateState && state <= kSpelledBlankState; }
    void IgnoreTag(bool longForm);
    void OnStateTag(int32_t kind, int32_t &state, int32_t value);

    LexerLink link;
    char *tokenText = nullptr;
    int tokenLength = 0;
};
