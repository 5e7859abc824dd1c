// The bytes waiting for the module, the position map, the counts and the notes of one text.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "input/position_map.h"
#include "quilla60_input.h"

namespace tppin {

// A warning or the error, with its place in the input.
struct Note {
    int32_t code = TPPIN_OK;
    Place place;
    std::string message;
};

// Warnings (the first `limit` kept, all counted) and the one error that ends a text.
class Notes {
public:
    explicit Notes(uint32_t limit) : limit_(limit) {}
    void Warn(const Place &place, std::string message);
    // Keeps the first failure only.
    void Fail(int32_t code, const Place &place, std::string message);
    bool Failed() const { return error_.code != TPPIN_OK; }
    const Note &Error() const { return error_; }
    const std::deque<Note> &Warnings() const { return warnings_; }
    uint64_t WarningTotal() const { return total_; }

private:
    uint32_t limit_;
    uint64_t total_ = 0;
    std::deque<Note> warnings_;  // a deque: the messages stay where they are as it grows
    Note error_;
};

class Output {
public:
    // n module bytes, each the character of `width` input bytes from place on, on one line.
    void Run(const char *bytes, uint32_t n, const Place &place, uint32_t width) {
        if (n == 0) return;
        Append(bytes, n);
        map_.Add(n, place, uint64_t{n} * width, width);
    }
    // n one-byte characters of the input from place on, then the line end of one byte after
    // them written as a space: one run to the end of the line.
    void RunToLineEnd(const char *bytes, uint32_t n, const Place &place) {
        if (capacity_ - size_ < n + 1) Grow(n + 1);
        std::memcpy(data_.get() + size_, bytes, n);
        size_ += n;
        data_[size_++] = ' ';
        last_ = ' ';
        counts_.output_bytes += n + 1;
        map_.Add(n + 1, place, n + 1, 1);
    }
    // n module bytes that together stand for inLength input bytes from place.
    void Lump(const char *bytes, uint32_t n, const Place &place, uint64_t inLength) {
        if (n == 0) return;
        Append(bytes, n);
        map_.Add(n, place, inLength, 0);
    }
    void Lump(std::string_view bytes, const Place &place, uint64_t inLength) {
        Lump(bytes.data(), static_cast<uint32_t>(bytes.size()), place, inLength);
    }
    // One character that is no line end and no ESC: its byte, transliteration or a space, counted.
    void Character(uint32_t c, const Place &place, uint32_t inLength);
    // The last byte handed on also covers the input up to inEnd.
    void ExtendLast(uint64_t inEnd) { map_.ExtendLast(inEnd); }

    // Moves up to capacity bytes to buffer; the number moved.
    size_t Take(char *buffer, size_t capacity);
    size_t Waiting() const { return size_ - read_; }
    // The last byte written (0 before the first).
    char LastByte() const { return last_; }
    uint64_t Total() const { return map_.OutTotal(); }

    PositionMap &Map() { return map_; }
    const PositionMap &Map() const { return map_; }
    tppin_counts &Counts() { return counts_; }
    const tppin_counts &Counts() const { return counts_; }

private:
    // The bytes at the end of the queue, in one copy; the queue grows (or moves down) only when full.
    void Append(const char *bytes, uint32_t n) {
        if (capacity_ - size_ < n) Grow(n);
        std::memcpy(data_.get() + size_, bytes, n);
        size_ += n;
        last_ = bytes[n - 1];
        counts_.output_bytes += n;
    }
    void Grow(size_t n);

    std::unique_ptr<char[]> data_;  // bytes [read_, size_) wait for the module
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t read_ = 0;
    char last_ = 0;
    PositionMap map_;
    tppin_counts counts_{};
};

}  // namespace tppin
