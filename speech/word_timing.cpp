// The pairing of espeak-ng's events with the module's: a word of espeak-ng belongs to the
// module's word that owns the character it starts at; a mark names the bookmark's event.
#include "speech/word_timing.h"

#include <algorithm>
#include <cstdlib>

namespace speech {

MessageTiming::MessageTiming(const MessagePlan &plan, const std::vector<MessageEvent> &events)
    : plan_(plan), events_(events), times_(events.size()) {}

void MessageTiming::AddPiece(const Piece &piece, const std::vector<SynthEvent> &events, double startMs,
                             double lengthMs) {
    for (size_t i = 0; i < events.size(); ++i) {
        const SynthEvent &event = events[i];
        double at = startMs + std::min(event.ms, lengthMs);
        if (event.type == SynthEvent::Type::Mark) {
            char *end = nullptr;
            unsigned long index = std::strtoul(event.name.c_str(), &end, 10);
            if (end != event.name.c_str() && *end == '\0' && index < times_.size() &&
                std::find(piece.marks.begin(), piece.marks.end(), index) != piece.marks.end() &&
                times_[index].startMs < 0)
                times_[index].startMs = times_[index].endMs = at;
            continue;
        }
        // espeak-ng also reports empty words at punctuation after a clause: not words of the text.
        if (event.type != SynthEvent::Type::Word || event.length <= 0) continue;
        // The owner of the character the word starts at, or of the first text after markup there.
        int owner = -1;
        for (size_t c = event.textPosition > 0 ? event.textPosition - 1 : 0; c < piece.owners.size(); ++c) {
            if (piece.owners[c] >= 0) {
                owner = piece.owners[c];
                break;
            }
        }
        if (owner < 0 || static_cast<size_t>(owner) >= plan_.words.size()) continue;
        // It lasts until espeak-ng's next event (a word, a mark before one, a clause end), or to
        // the end of the piece.
        double until = i + 1 < events.size() ? startMs + std::min(events[i + 1].ms, lengthMs) : startMs + lengthMs;
        EventTime &time = times_[plan_.words[owner]];
        if (time.startMs < 0 || at < time.startMs) time.startMs = at;
        time.endMs = std::max(time.endMs, until);
    }
}

void MessageTiming::AddSilence(const Piece &piece, double startMs) {
    if (piece.event < times_.size()) times_[piece.event] = {startMs, startMs + piece.ms};
}

std::vector<EventTime> MessageTiming::Finish(double endMs) {
    // The events that need a time, in message order: words and bookmarks.
    std::vector<size_t> timed;
    for (size_t i = 0; i < events_.size(); ++i)
        if (events_[i].kind == TPP_EVENT_WORD || events_[i].kind == TPP_EVENT_BOOKMARK) timed.push_back(i);
    // Backwards: a missing time is the start of what follows, and a bookmark comes no later
    // than the word after it.
    double next = endMs;
    for (size_t k = timed.size(); k-- > 0;) {
        EventTime &time = times_[timed[k]];
        if (time.startMs < 0) time.startMs = time.endMs = next;
        if (events_[timed[k]].kind == TPP_EVENT_BOOKMARK) time.startMs = time.endMs = std::min(time.startMs, next);
        next = std::min(next, time.startMs);
    }
    // Forwards: never earlier than what came before; a word ends no earlier than it starts.
    double floor = 0;
    for (size_t index : timed) {
        EventTime &time = times_[index];
        time.startMs = std::max(time.startMs, floor);
        time.endMs = std::max(time.endMs, time.startMs);
        floor = time.startMs;
    }
    return times_;
}

}  // namespace speech
