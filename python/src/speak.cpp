// A whole text read through the module with every event on, then spoken message by message by
// the speech back end without the GIL, and the samples and event times handed back.
#include "python/src/speak.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "python/src/instance.h"
#include "python/src/message.h"
#include "speech/quilla60_speech.h"
#include "speech/wav_writer.h"

namespace quilla60_py {

namespace {

// espeak-ng keeps one state per process: one speaker, opened on first use and kept until the
// process ends, and one text spoken at a time.
std::mutex gSpeechLock;
speech::Speaker *gSpeaker = nullptr;

// Under gSpeechLock. Null, with error naming the missing Debian package, when espeak-ng cannot
// be opened; a later call tries again.
speech::Speaker *TheSpeaker(std::string &error) {
    if (!gSpeaker) gSpeaker = speech::Speaker::Open(speech::OptionsFromEnvironment(), error).release();
    return gSpeaker;
}

// The most samples one WAV file holds (its data chunk's 4 GB).
const size_t kMostSamples = (0xFFFFFFFFu - 64u) / 2u;

[[noreturn]] void RaiseSpeechError(const std::string &message) {
    py::object type = py::module_::import("quilla60._types").attr("SpeechError");
    PyErr_SetObject(type.ptr(), py::str(message).ptr());
    throw py::error_already_set();
}

std::vector<speech::MessageEvent> EventsOf(const MessageData &data) {
    std::vector<speech::MessageEvent> events;
    for (const EventData &e : data.events) events.push_back({e.kind, e.srcStart, e.srcLen, e.outStart, e.outLen, e.value});
    return events;
}

// Speaks the messages of one text whose module input was source. False with error when
// espeak-ng cannot be opened or fails, or the samples are too many.
bool SpeakMessages(const std::string &source, const std::vector<const MessageData *> &messages,
                   speech::MemorySink &sink, std::vector<std::vector<speech::EventTime>> &times, int &rate,
                   std::string &error) {
    std::lock_guard<std::mutex> lock(gSpeechLock);
    speech::Speaker *speaker = TheSpeaker(error);
    if (!speaker) return false;
    rate = speaker->SampleRate();
    speaker->BeginText(source, sink);
    times.resize(messages.size());
    for (size_t i = 0; i < messages.size(); ++i)
        if (!speaker->SpeakMessage(messages[i]->raw, EventsOf(*messages[i]), times[i], error)) return false;
    return true;
}

// (pcm, sample rate, messages, times): pcm the 16-bit samples in the machine's byte order; times
// one list per message of (start, end) in ms for each of its events, -1 where it has none.
py::tuple Speak(py::object text, const std::string &readMode, py::object dictionary, bool ssml) {
    std::string source;
    py::list messages;
    std::vector<const MessageData *> data;
    {
        // Nobody changes the settings between the messages: several come from each call.
        Instance instance(text, readMode, py::int_(0xFFFF), dictionary, ssml, 32);
        instance.RecordModuleInput(&source);
        for (;;) {
            py::object message = instance.GetMessage();
            if (!py::isinstance<Message>(message)) break;
            messages.append(message);
            data.push_back(&message.cast<Message &>().Data());
        }
        instance.Close();
    }
    speech::MemorySink sink(kMostSamples, "the speech is too long for one WAV file (over 27 hours)");
    std::vector<std::vector<speech::EventTime>> times;
    int rate = 0;
    std::string error;
    bool spoken;
    {
        py::gil_scoped_release release;
        spoken = SpeakMessages(source, data, sink, times, rate, error);
    }
    if (!spoken) RaiseSpeechError(error);
    py::list timeLists;
    for (const auto &messageTimes : times) {
        py::list list;
        for (const speech::EventTime &time : messageTimes) list.append(py::make_tuple(time.startMs, time.endMs));
        timeLists.append(list);
    }
    const std::vector<int16_t> &samples = sink.Samples();
    py::bytes pcm(reinterpret_cast<const char *>(samples.data()), samples.size() * sizeof(int16_t));
    return py::make_tuple(pcm, rate, messages, timeLists);
}

std::vector<int16_t> SamplesOf(const py::bytes &pcm) {
    std::string_view bytes = pcm;
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

py::bytes WavOf(const py::bytes &pcm, int rate) {
    std::string wav = speech::WavBytes(SamplesOf(pcm), rate);
    if (wav.empty()) throw py::value_error("the speech is too long for one WAV file");
    return py::bytes(wav);
}

// Written under a temporary name beside path and renamed over it once complete.
void SaveWav(const std::string &path, const py::bytes &pcm, int rate) {
    std::vector<int16_t> samples = SamplesOf(pcm);
    std::string error;
    bool saved;
    {
        py::gil_scoped_release release;
        speech::WavFile file;
        saved = file.Create(path, rate, error) && file.Write(samples.data(), samples.size()) && file.Commit(error);
        if (!saved && error.empty()) error = file.Problem();
    }
    if (!saved) {
        PyErr_SetString(PyExc_OSError, error.c_str());
        throw py::error_already_set();
    }
}

}  // namespace

void BindSpeech(py::module_ &module) {
    module.def("_speak", &Speak, py::arg("text"), py::arg("read_mode"), py::arg("user_dictionary"),
               py::arg("ssml"), "Reads and speaks a text; quilla60.speak is the way to call it.");
    module.def("_wav_bytes", &WavOf, py::arg("pcm"), py::arg("sample_rate"), "A WAV file's bytes for 16-bit samples.");
    module.def("_save_wav", &SaveWav, py::arg("path"), py::arg("pcm"), py::arg("sample_rate"),
               "Writes a WAV file of 16-bit samples, replacing path only once it is complete.");
}

}  // namespace quilla60_py
