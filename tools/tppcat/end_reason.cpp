// Reads each cut between two messages: the tags in the source around it, the events that open
// the next message, the end of the text itself and the read mode that the tags set.
#include "tools/tppcat/end_reason.h"

#include <algorithm>
#include <cstring>

#include "tools/host-kit/decode.h"

namespace {

using host_kit::DescribeEvent;

const char *const kReadModes[4] = {"spell", "word", "sentence", "terminator"};

int ReadModeNumber(const std::string &name) {
    for (int i = 0; i < 4; ++i)
        if (name == kReadModes[i]) return i;
    return 2;  // the module's default
}

const DeliveredEvent *HeaderOf(const Message &message) {
    for (const DeliveredEvent &event : message.events)
        if (event.kind == TPP_EVENT_HEADER) return &event;
    return nullptr;
}

// The kind of message that stands alone: beep, tone, mode, articulation, reset; "" for an ordinary one.
std::string StopType(const Message &message) {
    const DeliveredEvent *header = HeaderOf(message);
    if (!header) return "";
    switch (header->value & 0xFF) {
        case TPP_MESSAGE_MODE: return "mode";
        case TPP_MESSAGE_BEEP: return "beep";
        case TPP_MESSAGE_TONE: return "tone";
        case TPP_MESSAGE_ARTICULATION: return "articulation";
        case TPP_MESSAGE_RESET: return "reset";
        default: return "";
    }
}

uint32_t Speaker(const Message &message) {
    const DeliveredEvent *header = HeaderOf(message);
    return header ? header->value >> 16 : 0;
}

// The first event at the start of the next message that begins a message of its own accord.
const DeliveredEvent *OpeningBoundary(const Message &previous, const Message &next) {
    for (const DeliveredEvent &event : next.events) {
        if (EventPosition(next, event) != 0) continue;
        if (event.kind == TPP_EVENT_WAIT) return &event;
        if (event.kind == TPP_EVENT_PROSODY) {
            uint32_t setting = event.value & 0xFFFF;
            if (setting == 8 || setting == 0x10) return &event;  // S and character
        }
        if (event.kind == TPP_EVENT_HEADER && Speaker(next) != Speaker(previous)) return &event;
    }
    return nullptr;
}

bool EndsSentence(const std::string &text) {
    size_t end = text.size();
    while (end > 0 && std::strchr(" \t\r\n\"')]", text[end - 1])) --end;
    return end > 0 && std::strchr(".!?", text[end - 1]);
}

// Whether the source between from and to holds ESC followed by letter; its position, or npos.
size_t FindTag(const std::string &source, size_t from, size_t to, char letter) {
    for (size_t at = from; at + 1 < std::min(to, source.size()); ++at)
        if (source[at] == '\x1b' && source[at + 1] == letter) return at;
    return std::string::npos;
}

bool HoldsLineEnd(const std::string &source, size_t from, size_t to) {
    for (size_t at = from; at < std::min(to, source.size()); ++at)
        if (source[at] == '\n' || source[at] == '\r') return true;
    return false;
}

// Two line ends with only white space between them.
bool HoldsBlankLine(const std::string &source, size_t from, size_t to) {
    size_t lineEnds = 0;
    for (size_t at = from; at < std::min(to, source.size()); ++at) {
        if (source[at] == '\n') {
            if (++lineEnds == 2) return true;
        } else if (source[at] != '\r' && source[at] != ' ' && source[at] != '\t') {
            lineEnds = 0;
        }
    }
    return false;
}

std::string WithArticle(const std::string &noun) { return (std::strchr("aeiou", noun[0]) ? "an " : "a ") + noun; }

EndReason Reason(EndReason::Kind kind, const std::string &words) {
    EndReason reason;
    reason.kind = kind;
    reason.words = words;
    return reason;
}

}  // namespace

size_t BudgetWeight(const std::string &text) {
    size_t weight = 0;
    for (char c : text) weight += (c >= '0' && c <= '9') || (c && std::strchr("()[]<>$%~+-/\\{}_", c)) ? 25 : 2;
    return weight;
}

std::vector<EndReason> WhyMessagesEnded(const std::string &source, const std::vector<Message> &messages,
                                        const PageLayout &layout, const std::string &readMode) {
    std::vector<EndReason> reasons;
    int mode = ReadModeNumber(readMode);
    size_t modeScanned = 0;  // source bytes searched for ESC M so far
    for (size_t m = 0; m < messages.size(); ++m) {
        const Message &message = messages[m];
        // The read mode in force: the last ESC M before the message's text (a tag at its start counts).
        size_t textStart = std::min(layout.spans[m].start + 3, source.size());
        for (; modeScanned < textStart; ++modeScanned)
            if (source[modeScanned] == '\x1b' && modeScanned + 2 < source.size() && source[modeScanned + 1] == 'M' &&
                source[modeScanned + 2] >= '0' && source[modeScanned + 2] <= '3')
                mode = source[modeScanned + 2] - '0';
        if (m + 1 == messages.size()) {
            reasons.push_back(Reason(EndReason::kEndOfText, "the end of the text"));
            continue;
        }
        const Message &next = messages[m + 1];
        // The cut in the source: from a little before this message's end to the next one's text.
        size_t end = layout.spans[m].end, nextStart = layout.spans[m + 1].start;
        size_t from = std::min(end, nextStart), to = std::max(end, nextStart) + 3;
        from = from >= 3 ? from - 3 : 0;
        std::string stop = StopType(message), nextStop = StopType(next);
        size_t tag;
        if (!stop.empty()) {
            reasons.push_back(Reason(EndReason::kStandsAlone, WithArticle(stop) + " message is a message of its own"));
        } else if (!nextStop.empty()) {
            reasons.push_back(Reason(EndReason::kStandsAlone, "the " + nextStop + " message after it stands alone"));
        } else if (FindTag(source, from, to, 'E') != std::string::npos) {
            reasons.push_back(Reason(EndReason::kForcedEnd, "a forced end (ESC E)"));
        } else if ((tag = FindTag(source, from, to, 'M')) != std::string::npos && tag + 2 < source.size()) {
            reasons.push_back(Reason(EndReason::kReadMode, "a read-mode boundary (ESC M" + std::string(1, source[tag + 2]) + ")"));
        } else if (const DeliveredEvent *opening = OpeningBoundary(message, next)) {
            std::string words = DescribeEvent(opening->kind, opening->value, next.text).words;
            if (opening->kind == TPP_EVENT_HEADER) {
                size_t speaker = words.find("speaker ");
                std::string who = speaker == std::string::npos ? "the default" : words.substr(speaker + 8);
                words = "a change of speaker (" + who + ")";
            } else {
                words = words + ", which starts the next message";
            }
            reasons.push_back(Reason(EndReason::kBoundary, words));
        } else if (mode == 0 || mode == 1) {
            reasons.push_back(Reason(EndReason::kReadMode, std::string("the read mode ") + kReadModes[mode] +
                                                               (mode == 0 ? ": a character or a spelled word a message"
                                                                          : ": a word a message")));
        } else if (EndsSentence(message.text)) {
            reasons.push_back(Reason(EndReason::kSentence, "a sentence end"));
        } else if (mode == 3 && HoldsLineEnd(source, from, to)) {
            reasons.push_back(Reason(EndReason::kLineEnd, "a line end (the read mode terminator)"));
        } else if (HoldsBlankLine(source, from, to)) {
            reasons.push_back(Reason(EndReason::kLineEnd, "a paragraph end"));
        } else if (BudgetWeight(message.text) >= kBudgetFirstLimit * 3 / 4) {
            reasons.push_back(Reason(EndReason::kBudget, "the length budget (weight " +
                                                             std::to_string(BudgetWeight(message.text)) +
                                                             "; the module cuts from 832)"));
        } else {
            reasons.push_back(Reason(EndReason::kUnknown, "no reason the host can see"));
        }
    }
    return reasons;
}
