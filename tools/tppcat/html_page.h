// The --html page: one self-contained HTML file that shows the source text of each input with
// its messages as coloured spans and its events and in-band sequences as marks with details.
#pragma once

#include <string>
#include <vector>

#include "tools/tppcat/message_output.h"
#include "tools/tppcat/output_sink.h"
#include "tools/tppcat/session.h"

class HtmlPage : public MessageOutput {
public:
    // readMode and mask as the page's summary states them ("sentence (default)", "0xfff9").
    HtmlPage(OutputSink &out, const std::string &readMode, const std::string &mask)
        : out_(out), readMode_(readMode), mask_(mask) {}
    void BeginText(const std::string &inputName, const std::string &source) override;
    void WriteMessage(const Message &message) override;
    void EndText(size_t) override {}
    void Finish() override;  // writes the whole page

private:
    struct Text {
        std::string name, source;
        std::vector<Message> messages;
    };
    std::string Render() const;

    OutputSink &out_;
    std::string readMode_, mask_;
    std::vector<Text> texts_;
};
