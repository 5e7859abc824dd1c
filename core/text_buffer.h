// TextBuffer: the growable NUL-terminated byte string with a read position.
#pragma once

#include <cstdint>

#include "core/resources.h"

// Content stays below this many bytes: the next 256-byte block would not fit the 16-bit capacity.
constexpr uint32_t kTextBufferLimit = 65280;

struct TextBuffer {
    char *text;         // NUL-terminated content, null while the buffer has no storage
    uint16_t capacity;  // bytes allocated for text, whole 256-byte blocks
    uint16_t readPos;   // offset of the first unread byte
    uint16_t length;    // content length (string length of text), kept to avoid rescanning
};

TextBuffer *CreateTextBuffer(const ResourceTable &table);
void DestroyTextBuffer(const ResourceTable &table, TextBuffer **slot);
bool IsEmpty(const TextBuffer *buffer);
uint16_t Remaining(const TextBuffer *buffer);
void Compact(TextBuffer *buffer);
// Appends n bytes (no NUL among them). False when storage cannot be had or the content
// would reach kTextBufferLimit; the buffer is then unchanged.
bool AppendBytes(TextBuffer *buffer, const ResourceTable &table, const char *bytes, uint32_t n);
bool Append(TextBuffer *buffer, const ResourceTable &table, const char *string);
uint16_t Take(TextBuffer *buffer, char *destination, uint16_t maximum);
bool MoveAll(TextBuffer *destination, TextBuffer *source, const ResourceTable &table);
