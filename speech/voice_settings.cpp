// Maps the 1..9 scales, the speaker and the character onto espeak-ng's rate, pitch, range,
// volume and voice variants.
#include "speech/voice_settings.h"

#include <algorithm>
#include <cmath>

namespace speech {

bool VoiceSettings::operator==(const VoiceSettings &o) const {
    return rate == o.rate && pitch == o.pitch && volume == o.volume && character == o.character &&
           gender == o.gender && speaker == o.speaker;
}

bool EspeakParameters::operator==(const EspeakParameters &o) const {
    return wordsPerMinute == o.wordsPerMinute && pitch == o.pitch && range == o.range && volume == o.volume &&
           voice == o.voice;
}

namespace {

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

// The variant of the speaker: espeak-ng has male variants m1..m8 and female ones f1..f5.
std::string SpeakerVariant(int gender, int speaker) {
    if (gender == 2) return "f" + std::to_string(Clamp(speaker, 1, 5));
    if (gender == 1 || speaker != 0) return "m" + std::to_string(Clamp(speaker, 1, 8));
    return "";
}

}  // namespace

EspeakParameters MapSettings(const VoiceSettings &s, const std::string &baseVoice) {
    EspeakParameters p;
    // Each step of rate is a fifth faster or slower: 1 gives 84 words a minute, 9 gives 363.
    p.wordsPerMinute = Clamp(static_cast<int>(std::lround(175 * std::pow(1.2, Clamp(s.rate, 1, 9) - 5))), 80, 450);
    p.pitch = 50 + (Clamp(s.pitch, 1, 9) - 5) * 10;
    p.volume = Clamp(s.volume, 1, 9) * 20;
    std::string variant = SpeakerVariant(s.gender, s.speaker);
    switch (s.character) {
        case kCalm: p.range = 30; break;
        case kMonotone:
        case kNoProsody: p.range = 0; break;
        case kWhisper: variant = s.gender == 2 ? "whisperf" : "whisper"; break;
        case kComputer: variant = "robosoft"; break;
        case kExcited: p.range = 90; p.pitch = std::min(p.pitch + 10, 100); break;
        case kSinging: p.range = 100; break;
        case kLoud: p.volume = std::min(p.volume + 60, 200); break;
        default: break;
    }
    p.voice = variant.empty() ? baseVoice : baseVoice + "+" + variant;
    return p;
}

}  // namespace speech
