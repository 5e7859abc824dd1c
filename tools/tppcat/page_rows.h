// One text of the --html page: a row per message with its source bytes beside its text as the
// engine gets it, the events and in-band sequences as marks in that text, and why it ended.
#pragma once

#include <string>
#include <vector>

#include "tools/tppcat/session.h"

// Escapes text for HTML content or a quoted attribute; a line end in an attribute stays one.
std::string EscapeHtml(const std::string &text);

// Appends the rows of one text to out. readMode: the one set before the text ("" the default);
// encoding: the source's, as the input layer read it ("utf-8", "utf-16le", "utf-16be" or
// "windows-1252").
void AppendTextRows(const std::string &source, const std::vector<Message> &messages, const std::string &readMode,
                    const std::string &encoding, std::string &out);
