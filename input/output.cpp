// The queue of bytes for the module, written with their positions and counted.
#include "input/output.h"

#include <cstring>

#include "input/characters.h"

namespace tppin {

void Notes::Warn(const Place &place, std::string message) {
    ++total_;
    if (warnings_.size() < limit_) warnings_.push_back(Note{TPPIN_OK, place, std::move(message)});
}

void Notes::Fail(int32_t code, const Place &place, std::string message) {
    if (Failed()) return;
    error_ = Note{code, place, std::move(message)};
}

void Output::Run(const char *bytes, uint32_t n, const Place &place, uint32_t width) {
    if (n == 0) return;
    data_.append(bytes, n);
    last_ = bytes[n - 1];
    map_.Add(n, place, uint64_t{n} * width, width);
    counts_.output_bytes += n;
}

void Output::Lump(const char *bytes, uint32_t n, const Place &place, uint64_t inLength) {
    if (n == 0) return;
    data_.append(bytes, n);
    last_ = bytes[n - 1];
    map_.Add(n, place, inLength, 0);
    counts_.output_bytes += n;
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
    Run(bytes.data(), 1, place, inLength);
}

size_t Output::Take(char *buffer, size_t capacity) {
    size_t n = Waiting();
    if (n > capacity) n = capacity;
    std::memcpy(buffer, data_.data() + read_, n);
    read_ += n;
    if (read_ == data_.size()) {
        data_.clear();
        read_ = 0;
    } else if (read_ > 65536 && read_ * 2 > data_.size()) {
        data_.erase(0, read_);
        read_ = 0;
    }
    return n;
}

}  // namespace tppin
