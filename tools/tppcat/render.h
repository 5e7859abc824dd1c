// Writes the messages of a text: for a person, or as one JSON object a line for scripts.
#pragma once

#include <cstdio>
#include <string>

#include "tools/tppcat/session.h"

class Renderer {
public:
    Renderer(FILE *out, bool json) : out_(out), json_(json) {}
    void BeginText(const std::string &inputName);
    void WriteMessage(const Message &message);
    void EndText(size_t messages);

private:
    void WriteHuman(const Message &message);
    void WriteJson(const Message &message);

    FILE *out_;
    bool json_;
    std::string input_;
};
