// The --html page: one self-contained HTML file that shows each input's messages, the source of
// each beside its output as the engine gets it, with events and in-band sequences as marks.
#pragma once

#include <string>
#include <vector>

#include "tools/tppcat/message_output.h"
#include "tools/tppcat/output_sink.h"
#include "tools/tppcat/session.h"

class HtmlPage : public MessageOutput {
public:
    // readMode: the --readmode option ("" for the default); mask as the summary states it ("0xfff9").
    HtmlPage(OutputSink &out, const std::string &readMode, const std::string &mask)
        : out_(out), readModeOption_(readMode), readMode_(readMode.empty() ? "sentence (default)" : readMode),
          mask_(mask) {}
    void BeginText(const std::string &inputName, const std::string &source) override;
    void WriteMessage(const Message &message) override;
    void EndText(size_t) override {}
    void SourceEncoding(const std::string &encoding) override { texts_.back().encoding = encoding; }
    void Finish() override;  // writes the whole page
    // With --speak: the WAV of the text begun last, which the page plays as it lights up its words.
    void SetSpeech(std::string wav) { texts_.back().speech = std::move(wav); }

private:
    struct Text {
        std::string name, source;
        std::string encoding = "windows-1252";
        std::vector<Message> messages;
        std::string speech;  // a WAV file's bytes, or empty
    };
    std::string Render() const;

    OutputSink &out_;
    std::string readModeOption_, readMode_, mask_;
    std::vector<Text> texts_;
};
