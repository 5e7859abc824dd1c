// --speak: every message spoken by the speech back end as it comes, its events given their
// times before the form of output receives it, and the audio kept for the form that wants it.
#pragma once

#include <memory>
#include <string>

#include "speech/quilla60_speech.h"
#include "speech/wav_writer.h"
#include "tools/tppcat/message_output.h"
#include "tools/tppcat/output_sink.h"

// What becomes of the audio.
enum class SpeechAudio {
    kWavFile,     // the output is a WAV file, written as the speech comes (-o FILE)
    kWavStream,   // the output is a WAV on standard output, written once complete
    kPage,        // each text's audio goes into the page (HtmlPage::SetSpeech)
    kDiscarded    // only the times are wanted (--json)
};

class HtmlPage;

class SpokenOutput : public MessageOutput {
public:
    // inner receives the messages with their times (null for the WAV alone); page is inner when
    // it is the HTML page. Opens espeak-ng: throws ToolError (kExitLibrary) naming the package
    // that is missing, or (kExitInput) when the WAV file cannot be created.
    SpokenOutput(SpeechAudio audio, std::unique_ptr<MessageOutput> inner, HtmlPage *page, OutputSink &sink,
                 const std::string &wavPath);
    ~SpokenOutput() override;

    void BeginText(const std::string &inputName, const std::string &source) override;
    void WriteMessage(const Message &message) override;
    void EndText(size_t messages) override;
    void SourceEncoding(const std::string &encoding) override {
        if (inner_) inner_->SourceEncoding(encoding);
    }
    void Finish() override;
    std::string *ModuleInput() override { return &moduleInput_; }

private:
    SpeechAudio audio_;
    std::unique_ptr<MessageOutput> inner_;
    HtmlPage *page_;
    OutputSink &sink_;
    std::unique_ptr<speech::Speaker> speaker_;
    std::unique_ptr<speech::WavFile> wavFile_;
    std::unique_ptr<speech::MemorySink> memory_;
    std::unique_ptr<speech::SampleSink> discard_;
    // What the module has read of the text since the last message: spelled stretches are spoken
    // from the module's own bytes at its own positions, whatever the input's encoding or markup.
    std::string moduleInput_;
};
