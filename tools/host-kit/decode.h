// What the module's output means: events in words and fields, in-band sequences, visible text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace host_kit {

struct EventMeaning {
    std::string kindName;  // "header", "word", "bookmark", "prosody", "pause", "wait", "unknown"
    std::string words;     // "header: ordinary message, speaker female 3", "rate 5", ...
    nlohmann::ordered_json fields;  // the decoded parts: tppcat's JSON, the binding's setting
};

// Decodes one event of the kind and value given; the message text names the mode of a mode
// switch and the articulation.
EventMeaning DescribeEvent(int32_t kind, uint32_t value, const std::string &messageText);

// An in-band control sequence of the message text: DC1 (0x11) or SI (0x0F) and what follows.
struct InBandSequence {
    size_t position = 0;   // of the DC1 or SI byte in the message text
    std::string bytes;     // the control byte and its argument bytes
    std::string meaning;   // "spell mode", "spelling toggle", ...
};

std::vector<InBandSequence> FindInBandSequences(const std::string &text);

// The message text for a person: code page 437 shown in UTF-8, control bytes as <DC1>, <SI>, <LF>...
std::string VisibleText(const std::string &text);

// The message text as Unicode: code page 437 decoded, control bytes kept (JSON escapes them).
std::string UnicodeText(const std::string &text);

}  // namespace host_kit
