// The lookup in the host's user dictionary: the token and its simplified forms, in order.
#pragma once

#include <cstdint>

#include "core/marker.h"
#include "core/resources.h"

struct UserDictionaryHook {
    TppUserDictionaryFn lookup;  // null when the host has no user dictionary
    void *userData;
};

// The answer buffer, owned by the caller and kept between lookups. It always holds any answer
// whose length fits the host's 16-bit count, plus the punctuation put back and the NUL. The same
// block holds the working copy of the token behind the answer (copy; a fast path's, so that a
// lookup allocates nothing: the reference build allocates a copy for each lookup).
struct AnswerBuffer {
    char *data;
    uint32_t capacity;  // of the answer, at data
    char *copy;         // room for the token of every lookup that fits the answer; null without it
};

// What a lookup needs of the scanner: its counters at the start of the token and the list
// that new markers go to.
struct UserDictionaryContext {
    UserDictionaryHook hook;
    const ResourceTable *resources;
    MarkerList *currentMarkers;
    int32_t srcPos;
    int32_t outPos;
};

// True with the NUL-terminated replacement for the whole token in answer.data and its length
// in answerLength; false when there is no replacement (nothing else has changed then, though
// answer may have grown). A spell-mode answer also appends a pair of MK_SPELLMODE markers to
// context.currentMarkers. answer is grown through context.resources before the host is asked.
// The replacement of a token without a NUL holds none.
bool LookupUserDictionary(const UserDictionaryContext &context, const char *token, uint32_t tokenLength,
                          AnswerBuffer &answer, uint32_t &answerLength);
// Releases the answer buffer through the table.
void ReleaseAnswerBuffer(AnswerBuffer &answer, const ResourceTable &resources);
