// What a form of output receives from a run: each text's start, its messages, its end.
#pragma once

#include <cstddef>
#include <string>

#include "tools/tppcat/session.h"

class MessageOutput {
public:
    virtual ~MessageOutput() = default;
    virtual void BeginText(const std::string &inputName, const std::string &source) = 0;
    virtual void WriteMessage(const Message &message) = 0;
    virtual void EndText(size_t messages) = 0;
    virtual void Finish() {}  // after the last text: a form that writes everything at once does it here
};
