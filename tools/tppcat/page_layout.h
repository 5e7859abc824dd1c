// Where a text's messages and marks lie in its source bytes, for the HTML page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tppcat/session.h"

// A small mark in the source text: a message's start, an event or an in-band sequence.
struct PageMark {
    enum Kind { kMessageStart, kEvent, kInBand } kind = kEvent;
    size_t sourcePosition = 0;  // the mark stands before this source byte
    size_t message = 0;         // index into the text's messages
    size_t item = 0;            // the event (kMessageStart: the header event, if any) or in-band sequence
    bool hasHeader = false;     // kMessageStart: the message's header event is delivered
    bool placedExactly = true;  // false: an in-band sequence whose source position is estimated
};

// The source bytes a message came from: the header event's range, else the union of its
// events' ranges, else an empty range where the previous message ended.
struct MessageSpan {
    size_t start = 0, end = 0;
    bool fromHeader = false;
};

struct PageLayout {
    std::vector<MessageSpan> spans;  // one per message
    std::vector<int32_t> owner;      // per source byte: the message covering it, or -1
    std::vector<bool> tagBytes;      // per source byte: inside the range of an event a tag made
    std::vector<PageMark> marks;     // in source order
};

// The event's position in its message: counted from the first event, as buffer 1 counts.
int64_t EventPosition(const Message &message, const DeliveredEvent &event);

PageLayout LayOutText(const std::string &source, const std::vector<Message> &messages);
