// MatchResume: where the generated matcher stopped inside a token, so that it goes on from there.
#pragma once

#include <cstdint>

#include "core/fast_paths.h"

// flex steps through a token again from its start after every refill and at every NUL byte in
// it, and the scan call after a pause matches the token put back again from its start: a long
// token read in many pieces would cost time quadratic in its length. The scanner's flex
// skeleton (scanner/flex.skl) has the generated matcher keep here the automaton's state at the
// end of each such walk and go on from it. Positions count from the token's start, since a
// refill moves the token to the front of the buffer (and may grow the buffer). The record holds
// only while the same token is being matched in the same start condition: accepting a token,
// a change of start condition and dropping the buffer forget it.
struct MatchResume {
    bool held = false;
    int start = 0;             // flex's yy_start when the record was made
    int32_t scanned = 0;       // bytes of the token stepped through
    int state = 0;             // the automaton's state after them
    int acceptState = 0;       // the last accepting state among them
    int32_t acceptOffset = 0;  // ... at this byte of the token

    void Forget() { held = false; }

    // The walk from token to walkEnd goes on from the record when it holds for this walk.
    bool Resume(int startNow, char *token, const char *walkEnd, int &stateNow, char *&at, int &acceptStateNow,
                char *&acceptAt) const {
        if (!held || start != startNow || scanned > walkEnd - token) return false;
        stateNow = state;
        at = token + scanned;
        acceptStateNow = acceptState;
        acceptAt = token + acceptOffset;
        return true;
    }

    // Keeps the state at walkEnd; only a walk that met an accepting state in this token counts
    // (every start condition accepts every first byte, so any walk of a byte or more does). The
    // reference build keeps none, and so never resumes.
    void Remember(int startNow, const char *token, const char *walkEnd, int stateNow, int acceptStateNow,
                  const char *acceptAt) {
        held = kFastPaths && walkEnd > token && acceptAt >= token && acceptAt < walkEnd;
        if (!held) return;
        start = startNow;
        scanned = static_cast<int32_t>(walkEnd - token);
        state = stateNow;
        acceptState = acceptStateNow;
        acceptOffset = static_cast<int32_t>(acceptAt - token);
    }
};
