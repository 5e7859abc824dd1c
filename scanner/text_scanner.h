// TextScanner: the flex-generated tokenizer, an adapter that hands its tokens to the rules' actions.
#pragma once

// The generated scanner has included FlexLexer.h already, in its own way.
#ifndef FLEX_SCANNER
#include <FlexLexer.h>
#endif

#include <cstdint>
#include <cstring>

#include "core/fast_paths.h"
#include "core/marker.h"
#include "core/resources.h"
#include "core/text_buffer.h"
#include "dictionaries/user_dictionary.h"
#include "scanner/common_tags.h"
#include "scanner/input_stream.h"
#include "scanner/match_resume.h"
#include "scanner/plain_text.h"
#include "scanner/scan_actions.h"
#include "scanner/scanner.h"

class TextScanner : public yyFlexLexer, public ScanActions {
    friend class yyFlexLexer;  // the skeleton's walks (scanner/flex.skl) keep matchResume
    friend class ScanActions;  // the token, the start condition and the put-back, for the actions

public:
    TextScanner();
    ~TextScanner() override;
    TextScanner(const TextScanner &) = delete;
    TextScanner &operator=(const TextScanner &) = delete;

    // The scan call: hands over at most one chunk; kScanWaiting when the input has nothing now.
    // Internal failures (the raw-input buffer cannot be had) come back as kScanFailed.
    int Scan(ScanTarget &target);

    // Copies the table; the user-dictionary hook is callback 6 with its user data.
    void InstallResources(const ResourceTable &table);
    // Makes input the scanner's input: buffered raw input is discarded, the next scan refills.
    void SetInput(InputStream *input);
    void Reset(bool fullReset);
    void ApplyReadSettings(int32_t spellMode, int32_t spellOn, int32_t pronOn, int32_t readMode);
    // True once the input stream has reported the end of the text.
    bool InputEnded() const { return inputEnded; }
    // The current start condition (a ScanState), as flex's YY_START reads it from yy_start. Inline,
    // as SetStartCondition: the actions change the state for nearly every token.
    int StartCondition() const { return (yy_start - 1) / 2; }

protected:
    // The host's reader through the input stream, instead of a std::istream.
    int LexerInput(char *buffer, int capacity) override;
    // flex's fatal errors end the scan call, never the process.
    void LexerError(const char *message) override;

private:
    static constexpr int32_t kReadPiece = 8192;  // the most bytes one call of the host's reader asks

    int yylex() override;
    int32_t FetchInput(char *buffer, int32_t capacity);

    // --- flex internals (the rules file) ---
    // flex's BEGIN(state); a walk in another state is not resumed.
    void SetStartCondition(int state) {
        if (state != StartCondition()) matchResume.Forget();
        yy_start = 1 + 2 * state;
    }
    void PutBack();             // the whole token goes back to the input
    void KeepOnly(int length);  // the token's first length bytes stay, the rest goes back
    void DiscardRawInput();
    // The raw-input buffer as the matchers beside the automaton see it. Between two tokens flex
    // keeps the byte after the last one in yy_hold_char and a NUL in its place.
    bool HoldsBufferedText() const;  // bytes not matched yet, and no token put back for a pause
    bool PauseHoldsToken() const;    // the next token is put back: the host has nothing now
    char *BufferStart() const;
    char *BufferEnd() const;                        // the end of the bytes read (flex's end-of-buffer NUL)
    bool BufferEndsText() const;                    // no byte follows the buffered ones: the text ends there
    bool BufferReadsOn() const;                     // a refill will ask the host for more
    char NextByte() const { return yy_hold_char; }  // the first byte not matched yet
    // The first byte not matched yet, given back its value.
    char *ResumeBuffered() {
        *yy_c_buf_p = yy_hold_char;
        return yy_c_buf_p;
    }
    // Makes length bytes from start the current token, as flex sets up a match for its action.
    void SetToken(char *start, int length) {
        yytext = start;
        yyleng = length;
        yy_hold_char = start[length];
        start[length] = '\0';
        yy_c_buf_p = start + length;
    }
    // The automaton goes on at position, as after a token that ended there.
    void ResumeAutomatonAt(char *position) {
        yy_c_buf_p = position;
        yy_hold_char = *position;
        *position = '\0';
    }
    // A token whose rule is certain from the buffered bytes (rules 4 and 101 on their run, and
    // one-byte tokens), found at the start of the match loop: the token's end with its rule
    // number, or null to leave it to the automaton. One-byte tokens of plain outcome before it
    // are applied on the way, and start moves past them.
    char *MatchCertainToken(char *&start, int &rule);  // inline, below the class
    char *MatchCertainTokens(char *&start, int &rule);
    int ApplyOneByteToken(int rule, const char *start);
    bool ApplyPlainWord(int rule, char *start, int32_t length);
    bool RefillBeforeRun(const char *start) const;

    // --- runs of buffered bytes, beside the automaton ---
    // Plain prose through the plain-text matcher (scanner/plain_text.h): the words and blanks
    // after a word or blank while they are buffered, and the same at the start of a scan call.
    int ScanPlainText();
    int ScanBufferedPlainText();
    char *TakeSpaceBeforeWordOrTag(char *start, const char *end);
    char *TakeWordBeforeTag(char *start, const char *end);
    char *LookUpWordsAndBlanks(char *start, char *end, int &result);  // scanner/looked_up_words.cpp
    char *TakeShortWord(char *start, int32_t length, const char *end);
    void DropLineFeeds();    // rule 108, with the rest of the run of line feeds
    void DropAny();          // rule 107, with the rest of a run of NUL bytes
    int TerminatorBlanks();  // the blanks after rule 104's, while buffered
    // The blank and the deciding byte after a sentence word, while buffered (sentence_ends.cpp).
    char *DecideSentenceEnd(char *start, const char *end, int &result);
    // Spelled text in the spelling states (scanner/spelled_runs.cpp): the runs of rule 93, the
    // blanks of rule 94 and common tags while buffered, after rule 93's or 94's action, and
    // within ScanPlainText after a toggle.
    int ScanSpelledText();
    char *TakeSpelledTokens(char *start, const char *end, int &result);
    // A common tag found at start (FindCommonTag, scanner/common_tags.h) in a state from the
    // normal state to SPELLED_BLANK, through its rules' actions: their last result.
    int ApplyCommonTag(char *start, const CommonTag &tag);
    int ApplyValueTag(char *start, const CommonTag &tag, int returnState);  // a fast path's

    // --- the input and the matcher's state ---
    InputStream *inputStream = nullptr;
    bool waitingForInput = false;
    bool inputEnded = false;
    MatchResume matchResume;  // where the matcher stopped inside the current token
    BlankRun blankRun;        // the plain-text matcher's last run of blanks, until the next refill
    WordRun wordRun;          // the run matcher's last run of words and punctuation, the same way
    // The run matcher met a run that goes on past the buffered bytes: the matcher refills before
    // walking the token, and the token is matched again from its start with the bytes read.
    bool runRefill = false;
};

// Tokens whose rule is certain from the buffered bytes, found without the automaton: the
// matcher calls this at the start of each match (scanner/flex.skl) when no walk is being
// resumed, and a token found goes to its action as the automaton's would, the pause test of
// YY_USER_ACTION included.
// - Rules 4 and 101 at a word byte in the normal state and in terminator mode: flex's automaton
//   would read to the end of the token's run of words and punctuation, again for every token in
//   the run; the run is decided once (FindRunToken).
//   Without a user dictionary such a word is applied here (ApplyPlainWord) and start moves on.
// - One-byte tokens no longer rule can take (OneByteRule): sentence punctuation, and the byte after
//   a sentence end that decides it. Those whose action's outcome is plain are applied here
//   (ApplyOneByteToken) and start moves on past them; the others go to their action.
// Left to the automaton (at start as moved): every other token, a token whose deciding byte is
// not buffered (the automaton refills), and every token while a pause is pending.
inline char *TextScanner::MatchCertainToken(char *&start, int &rule) {
    int state = StartCondition();
    if (state >= kCertainStates || kCertainStarts.of[state][static_cast<unsigned char>(*start)] == 0) return nullptr;
    return MatchCertainTokens(start, rule);
}

// The lexer's side of the actions: a fixed offset from the actions to the lexer they are a base of.
inline TextScanner &ScanActions::Lexer() { return static_cast<TextScanner &>(*this); }
inline const TextScanner &ScanActions::Lexer() const { return static_cast<const TextScanner &>(*this); }
inline char *ScanActions::Token() const { return Lexer().yytext; }
inline int ScanActions::TokenLength() const { return Lexer().yyleng; }
inline int ScanActions::StartCondition() const { return Lexer().StartCondition(); }
inline void ScanActions::SetStartCondition(int state) { Lexer().SetStartCondition(state); }
inline void ScanActions::PutBack() { Lexer().PutBack(); }
inline void ScanActions::KeepOnly(int length) { Lexer().KeepOnly(length); }
inline bool ScanActions::WaitingForInput() const { return Lexer().waitingForInput; }
