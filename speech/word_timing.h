// Pairs espeak-ng's word and mark events with the module's word and bookmark events, and gives
// every word a start and an end and every bookmark a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "speech/message_plan.h"

namespace speech {

// An event of espeak-ng, reduced to what the pairing needs.
struct SynthEvent {
    enum class Type { Word, Mark, End };
    Type type = Type::Word;
    int textPosition = 0;  // characters from the start of the SSML, from 1
    int length = 0;        // of a word, in characters
    double ms = 0;         // from the start of the piece
    std::string name;      // of a mark
};

// The times of one message, filled piece by piece.
class MessageTiming {
public:
    MessageTiming(const MessagePlan &plan, const std::vector<MessageEvent> &events);

    // One spoken piece: its espeak-ng events, where it starts and how long it lasts.
    void AddPiece(const Piece &piece, const std::vector<SynthEvent> &events, double startMs, double lengthMs);

    // A pause's silence: the pause event gets its start and end.
    void AddSilence(const Piece &piece, double startMs);

    // Gives the words and bookmarks espeak-ng did not report the time of the next thing that has
    // one (or the message's end), and keeps the times in order. One EventTime per event.
    std::vector<EventTime> Finish(double endMs);

private:
    const MessagePlan &plan_;
    const std::vector<MessageEvent> &events_;
    std::vector<EventTime> times_;
};

}  // namespace speech
