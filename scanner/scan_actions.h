// ScanActions: the rules' text and tag actions with the chunk and the state they share, apart from flex.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/text_buffer.h"
#include "dictionaries/user_dictionary.h"
#include "scanner/chunk_assembly.h"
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

class TextScanner;

// A tag number with one more digit, saturated at 32 bits.
inline uint32_t AddTagDigit(uint32_t n, char digit) {
    uint32_t d = static_cast<uint32_t>(digit - '0');
    return n > (UINT32_MAX - d) / 10 ? UINT32_MAX : n * 10 + d;
}

// The actions know nothing of flex's buffers: they read the current token and the start
// condition, and set the start condition or put the token back, through the one lexer they are
// a base of (TextScanner, scanner/text_scanner.h). Those calls are inline and reach the lexer's
// own members at a fixed offset, so that no token is copied and nothing is added per token.
class ScanActions {
public:
    // The range a tag's number is held to (TagNumber).
    enum Limit : uint8_t { kOneToNine, kAtMostNine, kAtMostThree, kPauseRange, kUnlimited };

protected:
    // --- the lexer's side (inline, in scanner/text_scanner.h) ---
    TextScanner &Lexer();
    const TextScanner &Lexer() const;
    char *Token() const;
    int TokenLength() const;
    int StartCondition() const;
    void SetStartCondition(int state);
    void PutBack();             // the whole token goes back to the input
    void KeepOnly(int length);  // the token's first length bytes stay, the rest goes back
    bool WaitingForInput() const;

    int EndChunkEarly();
    int ReadingResult() const { return readState < 2 ? kScanSentenceEnd : kScanLineEnd; }

    // --- helpers of the actions ---
    void Consume() { chunk.srcPos += TokenLength(); }
    int EmitToken();
    int EmitPunctuation() { return EmitToken(); }  // rule 106, named apart for the certain tokens
    Marker *AddTagMarker(int32_t kind, uint32_t value);
    bool LookUp(const char *token, uint32_t length, uint32_t &answerLength);
    bool AskDictionary(const char *token, uint32_t length, uint32_t &answerLength, bool &marked);
    int HandleWord();  // kKeepScanning, or the chunk was ended before the word
    // The word at token asked of the user dictionary and emitted; false: it must wait.
    bool EmitLookedUpWord(const char *token, int32_t length);
    bool EndsSentence();
    bool EndsSentence(char *token, int16_t length);
    // Opens a candidate sentence end: markers of the tags met until it is decided wait aside.
    void BecomeCandidate(int state) {
        chunk.HoldMarkersAside();
        SetStartCondition(state);
    }
    uint32_t TagNumber(Limit limit) const;
    // The same from p: the first run of digits at or after it, ended by a NUL or another byte.
    static uint32_t NumberFrom(const char *p, Limit limit);
    // A tag number held to its limit.
    static uint32_t WithinLimit(uint32_t n, Limit limit);
    uint32_t SpeakerValue() const;
    uint32_t LastByte() const { return static_cast<unsigned char>(Token()[TokenLength() - 1]); }
    static bool IsDecisionState(int state) { return state >= kCandidateState && state <= kSpelledBlankState; }

    // --- text rules ---
    int OnSentenceWord();
    int OnPunctuation();
    int OnWord();
    int OnParagraphEnd();
    int OnBlank();
    int OnLineEnd();
    int OnTerminatorBlank();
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

    // --- spell regions ---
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
    void IgnoreTag(bool longForm);
    void OnUnknownShortTag();
    void OnStateTag(int32_t kind, int32_t &state, int32_t value);
    void OnSpellTag(int32_t value);
    void OnPronTag(int32_t value);
    void CloseEmptyTag();
    void OnUnknownTagName();
    void CloseLongTag();

    // --- the chunk and the actions' own state ---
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
};
