// The Speaker on libespeak-ng: each piece of a message synthesised synchronously into the sink,
// silences and tones written directly, and the times of the words taken from espeak-ng's events.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "speech/espeak_library.h"
#include "speech/message_plan.h"
#include "speech/quilla60_speech.h"
#include "speech/word_timing.h"

namespace speech {

// A null list gives an empty vector. The copies hold no pointer into the list, so the caller may
// free the list's nodes as soon as this returns.
std::vector<MessageEvent> CopyEvents(const OutputEvent *events) {
    std::vector<MessageEvent> copied;
    for (const OutputEvent *e = events; e; e = e->next)
        copied.push_back({e->kind, e->srcStart, e->srcLen, e->outStart, e->outLen, static_cast<uint32_t>(e->value)});
    return copied;
}

SpeakerOptions OptionsFromEnvironment() {
    SpeakerOptions options;
    // An unset variable leaves its field empty, which Start takes as the default; the voice has no
    // variable and stays en-gb.
    if (const char *library = std::getenv("QUILLA60_ESPEAK_LIBRARY")) options.library = library;
    if (const char *data = std::getenv("QUILLA60_ESPEAK_DATA")) options.dataPath = data;
    return options;
}

namespace {

// Set by Open and cleared by the destructor, so that a second Speaker cannot share espeak-ng's
// per-process state.
std::atomic<bool> speakerExists{false};

class EspeakSpeaker : public Speaker {
public:
    ~EspeakSpeaker() override {
        // rate_ is positive only once initialize has succeeded, so a Speaker whose Start failed at
        // loading or initialising does not terminate an engine that never ran. The call has to
        // come here, while library_ still exists.
        if (library_.terminate && rate_ > 0) library_.terminate();
        current_ = nullptr;
        speakerExists = false;
    }

    bool Start(const SpeakerOptions &options, std::string &error);
    int SampleRate() const override { return rate_; }
    void BeginText(const std::string &source, SampleSink &sink) override;
    void ExtendSource(const char *bytes, size_t length) override { source_.append(bytes, length); }
    bool SpeakMessage(const std::string &text, const std::vector<MessageEvent> &events,
                      std::vector<EventTime> &times, std::string &error) override;
    // Audio time, not wall-clock time: at 22050 Hz, 11025 samples are 500 ms. It relies on a
    // positive rate_, which Open guarantees for every Speaker it returns.
    double ElapsedMs() const override { return samples_ * 1000.0 / rate_; }

private:
    static int Collect(short *wav, int count, espeak_EVENT *events);
    bool Apply(const VoiceSettings &settings, std::string &error);
    bool Synthesise(const Piece &piece, std::vector<SynthEvent> &events, std::string &error);
    bool WriteSamples(const int16_t *samples, size_t count);
    bool Silence(double ms);
    bool Tone(const Piece &piece);

    // The callback is a plain function pointer, so Collect finds its object here.
    static EspeakSpeaker *current_;
    EspeakLibrary library_;
    SpeakerOptions options_;
    std::string baseVoice_;
    int rate_ = 0;
    std::string source_;
    SampleSink *sink_ = nullptr;
    // Samples the sink has accepted since BeginText; the clock behind every start time handed to
    // MessageTiming.
    uint64_t samples_ = 0;
    // The settings in force at the end of the last planned message. applied_ below is different:
    // it is what espeak-ng was last told, in its own units.
    VoiceSettings settings_;
    EspeakParameters applied_;
    bool appliedValid_ = false;
    // Points at the vector of the running Synthesise call and is null outside it, when events are
    // dropped.
    std::vector<SynthEvent> *collecting_ = nullptr;
    bool sinkFailed_ = false;
};

EspeakSpeaker *EspeakSpeaker::current_ = nullptr;

bool EspeakSpeaker::Start(const SpeakerOptions &options, std::string &error) {
    options_ = options;
    if (!library_.Load(options.library, error)) return false;
    const char *path = options.dataPath.empty() ? nullptr : options.dataPath.c_str();
    // Synchronous mode hands the samples to the callback before synth returns, which SpeakMessage
    // needs to read the clock around each piece. 200 is the buffer length in milliseconds.
    // DONT_EXIT makes espeak-ng return an error when its data is missing instead of ending the
    // process. The result is the sample rate, or a value of zero or less on failure.
    rate_ = library_.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, path, espeakINITIALIZE_DONT_EXIT);
    std::string where = options.dataPath.empty() ? "espeak-ng's data folder" : options.dataPath + "/espeak-ng-data";
    if (rate_ <= 0) {
        error = "espeak-ng cannot read its data in " + where + "; install the Debian package espeak-ng-data";
        return false;
    }
    current_ = this;
    library_.setSynthCallback(&EspeakSpeaker::Collect);
    // The voice of the language, found by its language code; its file name is then the base that
    // the variants are added to ("gmw/en" and "gmw/en+f3" for en-gb).
    espeak_VOICE wanted = {};
    wanted.languages = options.voice.c_str();
    espeak_VOICE *voice = nullptr;
    if (library_.setVoiceByProperties(&wanted) == EE_OK) voice = library_.getCurrentVoice();
    // espeak-ng may settle for a near voice and still return EE_OK, so the language is compared as
    // well. Each entry of languages begins with a priority byte; the + 1 skips it, and "en-gb"
    // must equal the first name in the list.
    if (!voice || !voice->identifier || !voice->languages || options.voice != voice->languages + 1) {
        error = "espeak-ng has no voice for " + options.voice + " in " + where +
                "; install the Debian package espeak-ng-data";
        return false;
    }
    baseVoice_ = voice->identifier;
    return true;
}

// Called by espeak-ng during synth, with a block of samples and the events that go with it.
// Returning 1 makes espeak-ng stop the synthesis, 0 lets it go on.
int EspeakSpeaker::Collect(short *wav, int count, espeak_EVENT *events) {
    EspeakSpeaker *self = current_;
    if (!self) return 1;
    for (espeak_EVENT *e = events; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        SynthEvent event;
        if (e->type == espeakEVENT_WORD) {
            event.type = SynthEvent::Type::Word;
        } else if (e->type == espeakEVENT_MARK) {
            event.type = SynthEvent::Type::Mark;
            event.name = e->id.name ? e->id.name : "";
        } else if (e->type == espeakEVENT_END || e->type == espeakEVENT_MSG_TERMINATED) {
            event.type = SynthEvent::Type::End;
        } else {
            continue;
        }
        // The position counts characters of the SSML from 1, so the first character after <speak>
        // is 8. The time counts from the start of this synth call; AddPiece is given the piece's
        // own start to add to it.
        event.textPosition = e->text_position;
        event.length = e->length;
        event.ms = e->audio_position;
        if (self->collecting_) self->collecting_->push_back(event);
    }
    // The block may come without samples, as at the end of the speech; its events have been
    // recorded by then.
    if (wav && count > 0 && !self->WriteSamples(wav, static_cast<size_t>(count))) return 1;
    return 0;
}

bool EspeakSpeaker::WriteSamples(const int16_t *samples, size_t count) {
    // A failure sticks until the next BeginText: after one refused write the sink is not called
    // again, and samples_ counts accepted blocks only.
    if (sinkFailed_ || !sink_ || !sink_->Write(samples, count)) {
        sinkFailed_ = true;
        return false;
    }
    samples_ += count;
    return true;
}

void EspeakSpeaker::BeginText(const std::string &source, SampleSink &sink) {
    source_ = source;
    // Only the address is kept, so the sink must outlive all speech of this text.
    sink_ = &sink;
    samples_ = 0;
    sinkFailed_ = false;
    // applied_ is left alone, since espeak-ng still holds those values; the next Apply compares
    // against them and sends the defaults if they differ.
    settings_ = VoiceSettings();
}

bool EspeakSpeaker::Apply(const VoiceSettings &settings, std::string &error) {
    EspeakParameters wanted = MapSettings(settings, baseVoice_);
    // Pieces with unchanged settings skip the calls to espeak-ng altogether.
    if (appliedValid_ && wanted == applied_) return true;
    if (!appliedValid_ || wanted.voice != applied_.voice) {
        // A voice resets the parameters, so they are all set again after it.
        if (library_.setVoiceByName(wanted.voice.c_str()) != EE_OK &&
            library_.setVoiceByName(baseVoice_.c_str()) != EE_OK) {
            error = "espeak-ng cannot select the voice " + wanted.voice;
            return false;
        }
        appliedValid_ = false;
    }
    // The last argument 0 makes each value absolute rather than an offset from the current one.
    library_.setParameter(espeakRATE, wanted.wordsPerMinute, 0);
    library_.setParameter(espeakPITCH, wanted.pitch, 0);
    library_.setParameter(espeakRANGE, wanted.range, 0);
    library_.setParameter(espeakVOLUME, wanted.volume, 0);
    // Holds the wanted voice even where the base voice stood in for it, so the same settings do
    // not try the variant again for each piece.
    applied_ = wanted;
    appliedValid_ = true;
    return true;
}

bool EspeakSpeaker::Synthesise(const Piece &piece, std::vector<SynthEvent> &events, std::string &error) {
    if (!Apply(piece.settings, error)) return false;
    collecting_ = &events;
    // The size includes the terminating zero. Start position 0 and end position 0 mean the whole
    // document.
    espeak_ERROR result = library_.synth(piece.ssml.c_str(), piece.ssml.size() + 1, 0, POS_CHARACTER, 0,
                                         espeakCHARS_UTF8 | espeakSSML, nullptr, nullptr);
    collecting_ = nullptr;
    // Tested before the result, so that a stop caused by the sink is reported with the sink's own
    // reason, whatever espeak-ng returned.
    if (sinkFailed_) {
        error = sink_->Problem();
        return false;
    }
    if (result != EE_OK) {
        error = "espeak-ng failed to speak a message (error " + std::to_string(result) + ")";
        return false;
    }
    return true;
}

bool EspeakSpeaker::Silence(double ms) {
    static const int16_t zeros[4096] = {};
    // Rounded to the nearest sample: 750 ms at 22050 Hz is 16537.5, so 16538 samples, written as
    // four blocks of 4096 and one of 154.
    uint64_t left = static_cast<uint64_t>(std::llround(ms * rate_ / 1000.0));
    while (left > 0) {
        size_t now = left < 4096 ? static_cast<size_t>(left) : 4096;
        if (!WriteSamples(zeros, now)) return false;
        left -= now;
    }
    return true;
}

// A sine at the piece's frequency, faded in and out over 5 ms so that it does not click.
bool EspeakSpeaker::Tone(const Piece &piece) {
    size_t count = static_cast<size_t>(piece.ms * rate_ / 1000.0), fade = static_cast<size_t>(rate_ / 200);
    std::vector<int16_t> wave(count);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < count; ++i) {
        // At 22050 Hz the fade is 110 samples: sample 0 has gain 0, sample 55 has 0.5, from 110 on
        // it is 1, and the last sample is back at 1/110.
        double gain = std::min({1.0, double(i) / fade, double(count - i) / fade});
        wave[i] = static_cast<int16_t>(8000 * gain * std::sin(2 * pi * piece.frequency * i / rate_));
    }
    return WriteSamples(wave.data(), wave.size());
}

bool EspeakSpeaker::SpeakMessage(const std::string &text, const std::vector<MessageEvent> &events,
                                 std::vector<EventTime> &times, std::string &error) {
    if (!sink_) {
        error = "no text begun";
        return false;
    }
    // Planning already moves settings_ on to the state after this message, so the next message
    // starts from there.
    MessagePlan plan = PlanMessage(text, events, source_, settings_);
    MessageTiming timing(plan, events);
    for (const Piece &piece : plan.pieces) {
        double start = ElapsedMs();
        bool ok = true;
        if (piece.type == Piece::Type::Speak) {
            std::vector<SynthEvent> synthEvents;
            ok = Synthesise(piece, synthEvents, error);
            // The piece's length is measured from the samples written, not taken from espeak-ng's
            // events.
            if (ok) timing.AddPiece(piece, synthEvents, start, ElapsedMs() - start);
        } else {
            ok = piece.type == Piece::Type::Silence ? Silence(piece.ms) : Tone(piece);
            if (!ok) error = sink_->Problem();
            // A tone has no event to time; it only moves the clock, so that later pieces start
            // after it.
            if (ok && piece.type == Piece::Type::Silence) timing.AddSilence(piece, start);
        }
        if (!ok) return false;
    }
    // Reached only when every piece succeeded; on failure times keeps what the caller had in it.
    times = timing.Finish(ElapsedMs());
    return true;
}

}  // namespace

std::unique_ptr<Speaker> Speaker::Open(const SpeakerOptions &options, std::string &error) {
    // exchange tests and sets in one step, so of two threads opening at once only one gets
    // through.
    if (speakerExists.exchange(true)) {
        error = "only one speaker may be open at a time";
        return nullptr;
    }
    std::unique_ptr<EspeakSpeaker> speaker(new EspeakSpeaker);
    // On failure the unique_ptr destroys the speaker, whose destructor clears the flag, so Open
    // can be tried again.
    if (!speaker->Start(options, error)) return nullptr;
    return speaker;
}

}  // namespace speech
