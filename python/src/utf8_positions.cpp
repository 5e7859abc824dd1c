// The UTF-8 to code point map of the caller's text, one place after each non-ASCII character.
#include "python/src/utf8_positions.h"

#include <algorithm>

namespace quilla60_py {

Utf8Positions::Utf8Positions() { Clear(); }

void Utf8Positions::Append(const char *bytes, size_t length, bool ascii) {
    if (!ascii) {
        for (size_t i = 0; i < length; ++i) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) continue;
            // A lead byte: the character runs over its continuation bytes.
            size_t end = i + 1;
            while (end < length && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) ++end;
            places_.push_back({bytes_ + end, CodePoint(bytes_ + i) + 1});
            i = end - 1;
        }
    }
    bytes_ += length;
}

int64_t Utf8Positions::CodePoint(uint64_t offset) const {
    auto after = std::upper_bound(places_.begin(), places_.end(), offset,
                                  [](uint64_t value, const Place &place) { return value < place.offset; });
    // An offset before the first place kept was forgotten: it maps as if ASCII led up to it.
    const Place &place = after == places_.begin() ? places_.front() : *(after - 1);
    return place.codePoint + (static_cast<int64_t>(offset) - static_cast<int64_t>(place.offset));
}

void Utf8Positions::ForgetBefore(uint64_t offset) {
    while (places_.size() > 1 && places_[1].offset <= offset) places_.pop_front();
}

void Utf8Positions::Clear() {
    places_.assign(1, Place{0, 0});
    bytes_ = 0;
}

}  // namespace quilla60_py
