// Why each message of a text ended, as far as a host can tell from the messages, their events
// and the source: a sentence end, a forced end, a read-mode boundary, the length budget, ...
#pragma once

#include <string>
#include <vector>

#include "tools/tppcat/page_layout.h"
#include "tools/tppcat/session.h"

struct EndReason {
    enum Kind {
        kEndOfText,    // the last message of its text
        kStandsAlone,  // a beep, tone, mode, articulation or reset message, or the one before it
        kForcedEnd,    // ESC E at the cut
        kReadMode,     // ESC M at the cut, or the read mode cuts by word or character
        kBoundary,     // the next message starts with an event that begins a message (wait, S, ...)
        kSentence,     // the text ends with . ! or ?
        kLineEnd,      // a line end in the terminator read mode, or a paragraph end
        kBudget,       // a long message: the module's weighted length budget
        kUnknown       // nothing the host can see
    } kind = kUnknown;
    std::string words;  // for a person: "a sentence end", "a forced end (ESC E)", ...
};

// The weight of a message text as the module's length budget counts it: 25 for a digit or one
// of ()[]<>$%~+-/\{}_, 2 for any other byte. The module cuts a message from a weight of 832.
size_t BudgetWeight(const std::string &text);
constexpr size_t kBudgetFirstLimit = 832;

// One reason per message. readMode: the one set before the text ("" for the default, sentence).
std::vector<EndReason> WhyMessagesEnded(const std::string &source, const std::vector<Message> &messages,
                                        const PageLayout &layout, const std::string &readMode);
