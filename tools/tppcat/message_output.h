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
    // After EndText: the encoding the input layer read the text in ("utf-8", "utf-16le",
    // "utf-16be", "windows-1252"), for a form that shows the source.
    virtual void SourceEncoding(const std::string &) {}
    virtual void Finish() {}  // after the last text: a form that writes everything at once does it here
    // Where the bytes the module reads through the input layer are to be kept, for a form that
    // needs them as the module saw them (speech spells from them); null when none does.
    virtual std::string *ModuleInput() { return nullptr; }
};
