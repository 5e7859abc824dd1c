// Speaks each message, copies the times onto its events, and writes or hands over the audio.
#include "tools/tppcat/speech_output.h"

#include "tools/tppcat/html_page.h"
#include "tools/tppcat/tool_error.h"

namespace {

// A page embeds its audio, and standard output gets it once complete: both are held in memory,
// which an hour of speech (160 MB) bounds. A WAV file (-o) is written as it comes.
const size_t kHeldSamplesPerHour = 22050u * 3600u;

class Discard : public speech::SampleSink {
public:
    bool Write(const int16_t *, size_t) override { return true; }
};

}  // namespace

SpokenOutput::SpokenOutput(SpeechAudio audio, std::unique_ptr<MessageOutput> inner, HtmlPage *page,
                           OutputSink &sink, const std::string &wavPath)
    : audio_(audio), inner_(std::move(inner)), page_(page), sink_(sink) {
    std::string error;
    speaker_ = speech::Speaker::Open(speech::OptionsFromEnvironment(), error);
    if (!speaker_) throw ToolError(kExitLibrary, "--speak: " + error);
    if (audio_ == SpeechAudio::kWavFile) {
        wavFile_.reset(new speech::WavFile);
        if (!wavFile_->Create(wavPath, speaker_->SampleRate(), error)) throw ToolError(kExitInput, "output " + error);
        RemoveFileOnInterrupt(wavFile_->TemporaryPath());
    } else if (audio_ == SpeechAudio::kDiscarded) {
        discard_.reset(new Discard);
    }
}

SpokenOutput::~SpokenOutput() {
    if (wavFile_) KeepFilesOnInterrupt();  // the file is renamed into place, or removed with wavFile_
}

void SpokenOutput::BeginText(const std::string &inputName, const std::string &source) {
    speech::SampleSink *sink = wavFile_.get();
    if (audio_ == SpeechAudio::kDiscarded) {
        sink = discard_.get();
    } else if (audio_ != SpeechAudio::kWavFile) {
        // The page holds one audio per text; standard output one WAV of all texts.
        if (audio_ == SpeechAudio::kPage || !memory_) {
            std::string where = audio_ == SpeechAudio::kPage ? "for the page" : "for standard output";
            memory_.reset(new speech::MemorySink(
                kHeldSamplesPerHour, "the speech is longer than an hour, too long to hold " + where +
                                         "; write it as a WAV file with --speak -o FILE"));
        }
        sink = memory_.get();
    }
    moduleInput_.clear();
    speaker_->BeginText(std::string(), *sink);
    if (inner_) inner_->BeginText(inputName, source);
}

void SpokenOutput::WriteMessage(const Message &message) {
    speaker_->ExtendSource(moduleInput_.data(), moduleInput_.size());
    moduleInput_.clear();
    std::vector<speech::MessageEvent> events;
    for (const DeliveredEvent &e : message.events)
        events.push_back({e.kind, e.moduleSrcStart, e.moduleSrcLen, e.outStart, e.outLen, e.value});
    std::vector<speech::EventTime> times;
    std::string error;
    if (!speaker_->SpeakMessage(message.text, events, times, error))
        throw ToolError(kExitInput, "message " + std::to_string(message.number) + ": --speak: " + error);
    if (!inner_) return;
    Message timed = message;
    for (size_t i = 0; i < timed.events.size() && i < times.size(); ++i) {
        timed.events[i].startMs = times[i].startMs;
        timed.events[i].endMs = times[i].endMs;
    }
    inner_->WriteMessage(timed);
}

void SpokenOutput::EndText(size_t messages) {
    if (audio_ == SpeechAudio::kPage && page_) page_->SetSpeech(speech::WavBytes(memory_->Samples(), speaker_->SampleRate()));
    if (inner_) inner_->EndText(messages);
}

void SpokenOutput::Finish() {
    if (inner_) inner_->Finish();
    std::string error;
    if (audio_ == SpeechAudio::kWavFile && !wavFile_->Commit(error)) throw ToolError(kExitInput, "output " + error);
    if (audio_ == SpeechAudio::kWavStream) {
        std::vector<int16_t> none;
        sink_.Write(speech::WavBytes(memory_ ? memory_->Samples() : none, speaker_->SampleRate()));
    }
}
