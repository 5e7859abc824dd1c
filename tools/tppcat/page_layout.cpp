// Places each message over its source bytes and each event and in-band sequence at its source
// position; the layout the HTML page draws.
#include "tools/tppcat/page_layout.h"

#include <algorithm>

#include "tools/host-kit/decode.h"

namespace {

using host_kit::FindInBandSequences;
using host_kit::InBandSequence;

const DeliveredEvent *HeaderOf(const Message &message) {
    for (const DeliveredEvent &event : message.events)
        if (event.kind == TPP_EVENT_HEADER) return &event;
    return nullptr;
}

// Clamps an event's source range into the text (a module could report one beyond it).
void SourceRange(const DeliveredEvent &event, size_t size, size_t &start, size_t &end) {
    start = std::min(static_cast<size_t>(std::max(event.srcStart, 0)), size);
    end = std::min(start + static_cast<size_t>(std::max(event.srcLen, 0)), size);
}

MessageSpan SpanOf(const Message &message, size_t size, size_t previousEnd) {
    MessageSpan span;
    if (const DeliveredEvent *header = HeaderOf(message)) {
        SourceRange(*header, size, span.start, span.end);
        span.fromHeader = true;
        return span;
    }
    bool any = false;
    for (const DeliveredEvent &event : message.events) {
        size_t start, end;
        SourceRange(event, size, start, end);
        span.start = any ? std::min(span.start, start) : start;
        span.end = any ? std::max(span.end, end) : end;
        any = true;
    }
    if (!any) span.start = span.end = previousEnd;
    return span;
}

// In-band sequences have no source position of their own. Most come from control tags (ESC /,
// SPELL=ON, PRON=ADDR): when the message's source holds as many ESC bytes outside its events'
// tags as it has sequences, they pair in order. Otherwise each is placed by its distance from
// the nearest event before it in the message text, and marked as estimated.
void PlaceInBand(const Message &message, size_t index, const MessageSpan &span, const std::vector<bool> &tagBytes,
                 const std::string &source, std::vector<PageMark> &marks) {
    std::vector<InBandSequence> sequences = FindInBandSequences(message.text);
    if (sequences.empty()) return;
    std::vector<size_t> escapes;
    for (size_t at = span.start; at < span.end; ++at)
        if (source[at] == '\x1b' && !tagBytes[at]) escapes.push_back(at);
    bool paired = escapes.size() == sequences.size();
    for (size_t i = 0; i < sequences.size(); ++i) {
        PageMark mark;
        mark.kind = PageMark::kInBand;
        mark.message = index;
        mark.item = i;
        mark.placedExactly = paired;
        if (paired) {
            mark.sourcePosition = escapes[i];
        } else {
            int64_t anchorPosition = 0;
            size_t anchorSource = span.start;
            for (const DeliveredEvent &event : message.events) {
                int64_t position = EventPosition(message, event);
                if (event.kind != TPP_EVENT_HEADER && position <= static_cast<int64_t>(sequences[i].position) &&
                    position >= anchorPosition) {
                    anchorPosition = position;
                    anchorSource = static_cast<size_t>(std::max(event.srcStart + event.srcLen, 0));
                }
            }
            size_t estimate = anchorSource + (sequences[i].position - static_cast<size_t>(anchorPosition));
            size_t last = span.end > span.start ? span.end - 1 : span.start;
            mark.sourcePosition = std::min(std::max(estimate, span.start), last);
        }
        marks.push_back(mark);
    }
}

}  // namespace

int64_t EventPosition(const Message &message, const DeliveredEvent &event) {
    return message.events.empty() ? 0 : int64_t{event.outStart} - message.events.front().outStart;
}

PageLayout LayOutText(const std::string &source, const std::vector<Message> &messages) {
    PageLayout layout;
    size_t size = source.size();
    layout.owner.assign(size, -1);
    layout.tagBytes.assign(size, false);
    size_t previousEnd = 0;
    for (size_t m = 0; m < messages.size(); ++m) {
        MessageSpan span = SpanOf(messages[m], size, previousEnd);
        layout.spans.push_back(span);
        previousEnd = std::max(previousEnd, span.end);
        // Where ranges overlap, the later message shows.
        for (size_t at = span.start; at < span.end; ++at) layout.owner[at] = static_cast<int32_t>(m);
        // The ranges of the events that tags make; header and word events cover text.
        for (const DeliveredEvent &event : messages[m].events) {
            if (event.kind == TPP_EVENT_HEADER || event.kind == TPP_EVENT_WORD) continue;
            size_t start, end;
            SourceRange(event, size, start, end);
            for (size_t at = start; at < end; ++at) layout.tagBytes[at] = true;
        }
    }
    for (size_t m = 0; m < messages.size(); ++m) {
        const Message &message = messages[m];
        const DeliveredEvent *header = HeaderOf(message);
        PageMark start;
        start.kind = PageMark::kMessageStart;
        start.sourcePosition = layout.spans[m].start;
        start.message = m;
        start.hasHeader = header != nullptr;
        start.item = header ? static_cast<size_t>(header - message.events.data()) : 0;
        layout.marks.push_back(start);
        for (size_t e = 0; e < message.events.size(); ++e) {
            if (&message.events[e] == header) continue;
            PageMark mark;
            mark.message = m;
            mark.item = e;
            size_t end;
            SourceRange(message.events[e], size, mark.sourcePosition, end);
            layout.marks.push_back(mark);
        }
        PlaceInBand(message, m, layout.spans[m], layout.tagBytes, source, layout.marks);
    }
    // Source order; at one position the marks keep the order of their messages and events.
    std::stable_sort(layout.marks.begin(), layout.marks.end(),
                     [](const PageMark &a, const PageMark &b) { return a.sourcePosition < b.sourcePosition; });
    return layout;
}
