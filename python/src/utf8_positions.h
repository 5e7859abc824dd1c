// Byte offsets in the UTF-8 form of the caller's str turned into code point indexes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace quilla60_py {

// Records, after every character of more than one byte, where the next character starts in
// bytes and in code points; between two such places the text is ASCII, one byte a code point.
// Places before a given offset can be forgotten, so that a long text keeps a short map.
class Utf8Positions {
public:
    Utf8Positions();
    // The next piece of the UTF-8 text; ascii says that it has no byte above 0x7F.
    void Append(const char *bytes, size_t length, bool ascii);
    // The code point index of the character that starts at the byte offset.
    int64_t CodePoint(uint64_t offset) const;
    void ForgetBefore(uint64_t offset);
    void Clear();

private:
    struct Place {
        uint64_t offset;
        int64_t codePoint;
    };
    std::deque<Place> places_;  // by offset; the first is (0, 0) until forgotten
    uint64_t bytes_ = 0;
};

}  // namespace quilla60_py
