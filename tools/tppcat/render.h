// Writes the messages of a text: for a person, or as one JSON object a line for scripts.
#pragma once

#include <string>

#include "tools/tppcat/message_output.h"
#include "tools/tppcat/output_sink.h"
#include "tools/tppcat/session.h"

class Renderer : public MessageOutput {
public:
    enum Form { kHuman, kJson, kBriefJson };  // kBriefJson: without the per-byte arrays
    Renderer(OutputSink &out, Form form) : out_(out), form_(form) {}
    void BeginText(const std::string &inputName, const std::string &source) override;
    void WriteMessage(const Message &message) override;
    void EndText(size_t messages) override;

private:
    void WriteHuman(const Message &message);
    void WriteJson(const Message &message);

    OutputSink &out_;
    Form form_;
    std::string input_;
};
