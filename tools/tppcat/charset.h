// UTF-8 to Windows-1252 for a user dictionary in UTF-8, with every character that has no byte reported.
#pragma once

#include <string>
#include <vector>

// One character of the input that has no Windows-1252 byte, or a byte that is not UTF-8.
struct ConversionProblem {
    size_t line = 0;    // from 1
    size_t column = 0;  // in characters, from 1
    std::string what;   // "U+2603 has no Windows-1252 byte", "invalid UTF-8 byte 0xE9"
};

// Converts UTF-8 text to Windows-1252 (iconv on Linux, the host kit's table on Windows, where the
// C library has no iconv). A leading byte-order mark is dropped. Every character that cannot be
// converted is reported, and left out of the result.
std::string Utf8ToWindows1252(const std::string &utf8, std::vector<ConversionProblem> &problems);
