// TextBuffer: the growable NUL-terminated byte string with a read position.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/fast_paths.h"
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
// Inline, since the scanner asks for every token.
inline bool IsEmpty(const TextBuffer *buffer) { return !buffer->text || buffer->readPos >= buffer->length; }
inline uint16_t Remaining(const TextBuffer *buffer) {
    return buffer->text ? static_cast<uint16_t>(buffer->length - buffer->readPos) : 0;
}
// Moves the unread content to the start; inline for the test that nothing was read.
void CompactRead(TextBuffer *buffer);
inline void Compact(TextBuffer *buffer) {
    if (buffer->text && buffer->readPos != 0) CompactRead(buffer);
}
// Appends n bytes (no NUL among them). False when storage cannot be had or the content
// would reach kTextBufferLimit; the buffer is then unchanged. AppendBytesGrowing is the whole
// operation; AppendBytes adds an inline path for the scanner's every token: nothing consumed and
// room in the buffer (which then has storage, and whose capacity keeps the content below the
// limit).
bool AppendBytesGrowing(TextBuffer *buffer, const ResourceTable &table, const char *bytes, uint32_t n);
inline bool AppendBytes(TextBuffer *buffer, const ResourceTable &table, const char *bytes, uint32_t n) {
    uint32_t length = buffer->length;
    if (!kFastPaths || buffer->readPos != 0 || uint64_t{length} + n >= buffer->capacity)
        return AppendBytesGrowing(buffer, table, bytes, n);
    std::memcpy(buffer->text + length, bytes, n);
    buffer->text[length + n] = '\0';
    buffer->length = static_cast<uint16_t>(length + n);
    return true;
}
bool Append(TextBuffer *buffer, const ResourceTable &table, const char *string);
uint16_t Take(TextBuffer *buffer, char *destination, uint16_t maximum);
bool MoveAll(TextBuffer *destination, TextBuffer *source, const ResourceTable &table);
// Hands the unread content to the caller as a NUL-terminated block of the table's (moved to its
// start first), with its length and the block's capacity; the buffer is left without storage.
// Null when it has none.
// Inline: a chunk's storage is taken for every message of sentence-dense text.
inline char *TakeStorage(TextBuffer *buffer, uint32_t &length, uint32_t &capacity) {
    Compact(buffer);
    char *text = buffer->text;
    length = text ? buffer->length : 0;
    capacity = text ? buffer->capacity : 0;
    buffer->text = nullptr;
    buffer->capacity = 0;
    buffer->length = 0;
    buffer->readPos = 0;
    return text;
}
