// The queue of bytes for the module, written with their positions and counted.
#include "input/output.h"

#include <cstring>

#include "input/characters.h"

namespace tppin {

void Notes::Warn(const Place &place, std::string message) {
    // Counted before the limit is checked: with limit_ 2, a third warning makes total_ 3 while
    // warnings_ keeps two.
    ++total_;
    if (warnings_.size() < limit_) warnings_.push_back(Note{TPPIN_OK, place, std::move(message)});
}

void Notes::Fail(int32_t code, const Place &place, std::string message) {
    if (Failed()) return;
    error_ = Note{code, place, std::move(message)};
}

void Output::Character(uint32_t c, const Place &place, uint32_t inLength) {
    char one = 0;
    std::string_view bytes;
    switch (WriteCharacter(c, one, bytes)) {
    case Written::kSame:
        break;
    case Written::kTransliterated:
        ++counts_.transliterated;
        if (bytes.empty()) {
            // A mark gives no byte of its own, so the byte before it takes over its input: an e
            // and its accent, three bytes in UTF-8, become one e that covers all three.
            ExtendLast(place.offset + inLength);
            return;
        }
        if (bytes.size() > 1) {
            Lump(bytes, place, inLength);
            return;
        }
        break;
    case Written::kUnmappable:
        ++counts_.unmappable;
        break;
    case Written::kControl:
        ++counts_.controls;
        break;
    }
    // One byte is left to write here, and it may live in the local variable one, so Run has to
    // copy it before this returns.
    Run(bytes.data(), 1, place, inLength);
}

size_t Output::Take(char *buffer, size_t capacity) {
    size_t n = Waiting();
    if (n > capacity) n = capacity;
    if (n) std::memcpy(buffer, data_.get() + read_, n);
    read_ += n;
    // An emptied queue starts again at the front, which frees the whole capacity without moving a
    // byte.
    if (read_ == size_) read_ = size_ = 0;
    return n;
}

void Output::Grow(size_t n) {
    // Bytes already taken make room first; the queue doubles only when it is mostly waiting bytes.
    const size_t waiting = size_ - read_;
    // With 16384 bytes full and 10000 of them taken, the 6384 waiting move down and leave 10000
    // free; with only 4000 taken, the capacity doubles instead.
    if (read_ > 0 && capacity_ - waiting >= n && waiting <= capacity_ / 2) {
        std::memmove(data_.get(), data_.get() + read_, waiting);
        size_ = waiting;
        read_ = 0;
        return;
    }
    size_t capacity = capacity_ ? capacity_ * 2 : 16384;
    while (capacity - waiting < n) capacity *= 2;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (waiting) std::memcpy(grown.get(), data_.get() + read_, waiting);
    data_ = std::move(grown);
    capacity_ = capacity;
    size_ = waiting;
    read_ = 0;
}

}  // namespace tppin
