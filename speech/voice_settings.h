// The module's voice settings (1..9 scales, speaker, character) and their espeak-ng values.
#pragma once

#include <string>

namespace speech {

// The characters in the module's output numbering (low 16 bits 0x10 of a prosody event).
enum Character { kNormal = 0, kCalm, kMonotone, kWhisper, kNoProsody, kComputer, kExcited, kSinging, kLoud };

struct VoiceSettings {
    int rate = 5, pitch = 5, volume = 5;  // 1..9, 5 the voice's own
    int character = kNormal;
    int gender = 0, speaker = 0;  // from the header: gender 1 male, 2 female; 0 none
    bool operator==(const VoiceSettings &other) const;
    bool operator!=(const VoiceSettings &other) const { return !(*this == other); }
};

// espeak-ng's parameters for the settings.
struct EspeakParameters {
    int wordsPerMinute = 175;
    int pitch = 50;    // 0..100
    int range = 50;    // 0..100
    int volume = 100;  // 0..200
    std::string voice; // "en-gb", "en-gb+f3", "en-gb+whisper"
    bool operator==(const EspeakParameters &other) const;
};

EspeakParameters MapSettings(const VoiceSettings &settings, const std::string &baseVoice);

}  // namespace speech
