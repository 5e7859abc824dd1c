// The --html page: one self-contained HTML file that shows the source text of each input with
// its messages as coloured spans and its events and in-band sequences as marks with details.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/tppcat/session.h"

class HtmlPage {
public:
    // readMode and mask as the page's summary states them ("sentence (default)", "0xfff9").
    HtmlPage(const std::string &readMode, const std::string &mask) : readMode_(readMode), mask_(mask) {}
    void BeginText(const std::string &inputName, const std::string &source);
    void AddMessage(const Message &message);
    // The whole page, written to out; false when the writing fails.
    bool Write(FILE *out) const;

private:
    struct Text {
        std::string name, source;
        std::vector<Message> messages;
    };
    std::string Render() const;

    std::string readMode_, mask_;
    std::vector<Text> texts_;
};
