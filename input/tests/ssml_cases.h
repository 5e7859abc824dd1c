// SSML documents for the tests, after the examples of the SSML 1.1 Recommendation, each named by its section.
#pragma once

#include <string>
#include <vector>

// The Recommendation's examples open with this root element.
#define SSML_ROOT                                                                              \
    "<?xml version=\"1.0\"?>\n"                                                                \
    "<speak version=\"1.1\" xmlns=\"http://www.w3.org/2001/10/synthesis\"\n"                   \
    "       xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"                         \
    "       xsi:schemaLocation=\"http://www.w3.org/2001/10/synthesis\n"                        \
    "                 http://www.w3.org/TR/speech-synthesis11/synthesis.xsd\"\n"               \
    "       xml:lang=\"en-US\">\n"

struct SsmlCase {
    const char *section;
    std::string document;
    std::string expected;  // the bytes the module reads
    std::string bookmarks; // names by number, "|" between them
    int warnings;
};

// The documents, each with the bytes the module reads.
const std::vector<SsmlCase> &RecommendationCases();
