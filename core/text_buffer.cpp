// TextBuffer operations; every byte comes from the instance's callback table.
#include "core/text_buffer.h"

#include <cstring>

// Queues text in one NUL-terminated block: appends write at length, takes read from readPos, and
// the bytes between are unread. Taking only advances readPos; the growing append reclaims the
// space by compacting before it sizes the block. A new buffer has no block until its first append.
TextBuffer *CreateTextBuffer(const ResourceTable &table) {
    auto *buffer = static_cast<TextBuffer *>(Allocate(table, sizeof(TextBuffer)));
    if (!buffer) return nullptr;
    buffer->text = nullptr;
    buffer->capacity = 0;
    buffer->readPos = 0;
    buffer->length = 0;
    return buffer;
}

void DestroyTextBuffer(const ResourceTable &table, TextBuffer **slot) {
    if (!slot || !*slot) return;
    // The text goes first, since its pointer is read from the record; it may still be null.
    Release(table, (*slot)->text);
    Release(table, *slot);
    *slot = nullptr;
}

void CompactRead(TextBuffer *buffer) {
    uint16_t unread = Remaining(buffer);
    // The ranges can overlap, hence memmove. The block must exist, as the NUL is written even when
    // nothing is unread.
    std::memmove(buffer->text, buffer->text + buffer->readPos, unread);
    buffer->text[unread] = '\0';
    buffer->length = unread;
    buffer->readPos = 0;
}

// bytes must not point into this buffer, whose text may move. Failure keeps the unread text,
// perhaps shifted to the front.
bool AppendBytesGrowing(TextBuffer *buffer, const ResourceTable &table, const char *bytes, uint32_t n) {
    Compact(buffer);
    uint32_t total = n + buffer->length;
    if (total >= kTextBufferLimit) return false;
    if (buffer->capacity < total + 1) {
        // Leaves room for the NUL: a total of 255 gives 256, a total of 256 gives 512.
        uint32_t capacity = (total / 256 + 1) * 256;
        if (buffer->text) {
            auto *grown = static_cast<char *>(Reallocate(table, buffer->text, capacity));
            if (!grown) return false;
            buffer->text = grown;
        } else {
            auto *fresh = static_cast<char *>(Allocate(table, capacity));
            if (!fresh) return false;
            buffer->text = fresh;
            buffer->text[0] = '\0';
            buffer->length = 0;
        }
        buffer->capacity = static_cast<uint16_t>(capacity);
    }
    std::memcpy(buffer->text + buffer->length, bytes, n);
    buffer->length = static_cast<uint16_t>(total);
    buffer->text[total] = '\0';
    return true;
}

bool Append(TextBuffer *buffer, const ResourceTable &table, const char *string) {
    return AppendBytes(buffer, table, string, static_cast<uint32_t>(std::strlen(string)));
}

// Adds no NUL to destination; the caller goes by the returned count.
uint16_t Take(TextBuffer *buffer, char *destination, uint16_t maximum) {
    uint16_t n = Remaining(buffer);
    if (n > maximum) n = maximum;
    if (n == 0) return 0;
    std::memcpy(destination, buffer->text + buffer->readPos, n);
    buffer->readPos = static_cast<uint16_t>(buffer->readPos + n);
    return n;
}

bool MoveAll(TextBuffer *destination, TextBuffer *source, const ResourceTable &table) {
    uint32_t n = Remaining(source) + 1u;
    auto *temporary = static_cast<char *>(Allocate(table, n));
    if (!temporary) return false;
    // n is one above the unread count, so this empties the source.
    Take(source, temporary, static_cast<uint16_t>(n));
    temporary[n - 1] = '\0';
    bool appended = AppendBytes(destination, table, temporary, n - 1);
    Release(table, temporary);
    return appended;
}
