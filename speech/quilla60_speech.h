// The speech back end: speaks the module's messages with libespeak-ng and times every word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quilla60.h"

namespace speech {

// One event of a message as the module delivered it (the fields of OutputEvent without next).
struct MessageEvent {
    int32_t kind = 0, srcStart = 0, srcLen = 0, outStart = 0, outLen = 0;
    uint32_t value = 0;
};

// Copies an event list as stdGetMessage returns it.
std::vector<MessageEvent> CopyEvents(const OutputEvent *events);

// Where an event of a message stands in the audio, in milliseconds from the start of the text.
// A word event gets both times, a pause the times of its silence, a bookmark its time (start
// and end the same); other events stay at -1.
struct EventTime {
    double startMs = -1, endMs = -1;
};

// Where the samples go: called as they are made, in order.
class SampleSink {
public:
    virtual ~SampleSink() = default;
    // False stops the speech with an error (a write failed); Problem then says why.
    virtual bool Write(const int16_t *samples, size_t count) = 0;
    virtual std::string Problem() const { return "the audio could not be written"; }
};

// How to find libespeak-ng. Empty fields: the system's library and espeak-ng's own data folder.
struct SpeakerOptions {
    std::string library;   // the shared library to load; default libespeak-ng.so.1
    std::string dataPath;  // the folder that holds espeak-ng-data; default espeak-ng's own
    std::string voice = "en-gb";
};

// The options with the environment's overrides: QUILLA60_ESPEAK_LIBRARY and QUILLA60_ESPEAK_DATA.
SpeakerOptions OptionsFromEnvironment();

// Drives libespeak-ng synchronously, one message after another. espeak-ng keeps one state per
// process, so only one Speaker may exist at a time.
class Speaker {
public:
    // Loads and initialises espeak-ng. Null, with a message that names the missing Debian
    // package (libespeak-ng1, espeak-ng-data), when it cannot.
    static std::unique_ptr<Speaker> Open(const SpeakerOptions &options, std::string &error);
    virtual ~Speaker() = default;

    virtual int SampleRate() const = 0;

    // Starts a text: its raw bytes (Windows-1252, as the module read them), from which spelled
    // stretches are spoken; the voice and prosody go back to their defaults; the clock to 0.
    virtual void BeginText(const std::string &source, SampleSink &sink) = 0;

    // Appends to the text's source what the module has read since, for a host that speaks each
    // message as it comes: the spans of a message's events lie in what was given before it.
    virtual void ExtendSource(const char *bytes, size_t length) = 0;

    // Speaks one message: its text (code page 437 with in-band sequences) and its events. The
    // answer holds one EventTime for each event. False, with error, when espeak-ng or the sink
    // failed.
    virtual bool SpeakMessage(const std::string &text, const std::vector<MessageEvent> &events,
                              std::vector<EventTime> &times, std::string &error) = 0;

    // Milliseconds of audio made since BeginText.
    virtual double ElapsedMs() const = 0;
};

}  // namespace speech
