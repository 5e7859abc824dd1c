// What the differential tests share: a text and how a host serves it, read through both the
// normal library and its reference build and compared call by call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/reference/host_record.h"
#include "tests/reference/reference_module.h"

namespace differential {

inline const std::string ESC = "\x1b";

struct Word {
    std::string word, answer;
    int32_t result;
};

// A text and how a host reads it: the commands given first and the user dictionary.
struct TextCase {
    std::string name;
    std::string text;
    std::vector<std::vector<std::string>> commands;
    std::vector<Word> dictionary;
    bool lookUp = true;  // false: the host gives no user dictionary callback at all
};

// How the reader serves it: pieces of one size, with or without a "no text now" answer before
// every piece after the first.
struct Serving {
    size_t piece;
    bool stall;
};

// Every call of one reading, from stdOpen to the live blocks and reader calls after stdClose, and
// the words the user dictionary was asked, in order.
HostRecord Read(const ModuleApi &api, const TextCase &textCase, Serving serving);

// Both builds, every serving; the first difference fails the test with the text's name.
void ExpectSame(const TextCase &textCase, const std::vector<Serving> &servings);

// Pieces of 1, 2, 3, 7 and 8192 bytes, with and without pauses.
extern const std::vector<Serving> kEveryServing;

std::string ReadFile(const std::filesystem::path &path);

}  // namespace differential
