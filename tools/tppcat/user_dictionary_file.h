// The user dictionary that tppcat answers with: read from a tab-separated file.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct DictionaryEntry {
    int32_t result = 1;  // what the callback returns: 1 found, -1 or -2 not found, 0 stop
    std::string answer;  // the bytes written on a hit
};

using UserDictionary = std::map<std::string, DictionaryEntry>;

// The longest answer tppcat hands over: the module's answer buffer is 1024 bytes, and it puts
// the cut-off part of the token (at most 256 bytes) and a NUL around the answer.
constexpr size_t kLongestAnswer = 767;

// Parses the file's text: one entry a line, "word TAB answer [TAB result]"; blank lines and lines
// that begin with "#" are skipped. Word and answer take the escapes \t \n \r \e (ESC) \\ and \xHH,
// which is how the control prefixes 0x10 and 0x11 are written. The result is a number or one of
// "found", "not-found", "stop". Throws ToolError (kExitInput) naming file:line and the fault.
UserDictionary ParseUserDictionary(const std::string &text, const std::string &fileName);
