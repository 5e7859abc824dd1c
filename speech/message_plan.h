// Turns one message (text with in-band sequences, and its events) into what espeak-ng is given:
// SSML pieces with the word that owns each character, silences and tones.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "speech/quilla60_speech.h"
#include "speech/voice_settings.h"

namespace speech {

struct Piece {
    enum class Type { Speak, Silence, Tone };
    Type type = Type::Speak;
    VoiceSettings settings;     // Speak: the settings in force
    std::string ssml;           // Speak: one SSML document, UTF-8
    std::vector<int> owners;    // Speak: for each character of ssml, the index in MessagePlan::words
                                // of the word it belongs to; -1 for markup and text before words
    std::vector<size_t> marks;  // Speak: event indexes of the bookmarks, each <mark name="index"/>
    size_t event = 0;           // Silence: the index of its pause event
    double ms = 0;              // Silence, Tone: the length
    double frequency = 0;       // Tone
};

struct MessagePlan {
    std::vector<Piece> pieces;
    std::vector<size_t> words;  // the event index of each word event, in order
};

// Plans a message. settings holds the voice settings in force before it and receives those in
// force after it; source is the text's raw input, from which spelled stretches are read.
MessagePlan PlanMessage(const std::string &text, const std::vector<MessageEvent> &events,
                        const std::string &source, VoiceSettings &settings);

}  // namespace speech
