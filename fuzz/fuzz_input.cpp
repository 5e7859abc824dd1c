// Decoding and encoding of fuzz inputs; the seed writer and the driver share this one layout.
#include "fuzz/fuzz_input.h"

#include <algorithm>

namespace {

// Reads bytes from the front of the input; past its end every byte is 0.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Bytes(size_t n) {
        if (n > size_ - at_) n = size_ - at_;
        std::string out(reinterpret_cast<const char *>(data_ + at_), n);
        at_ += n;
        return out;
    }
    std::string Rest() { return Bytes(size_ - at_); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

std::string FuzzAnswer::Bytes() const {
    static const char *const kPrefixes[] = {"", "\x10p", "\x11p+", "\x11pq"};
    static const char *const kSuffixes[] = {"", "zz", "zzz", "zzz"};
    static const size_t kLengths[] = {0, 1023, 1024, 65535};
    std::string prefix = kPrefixes[shape & 3], suffix = kSuffixes[shape & 3];
    std::string middle = body;
    if (size_t length = kLengths[(shape >> 2) & 3]) {
        size_t wanted = length - prefix.size() - suffix.size();
        std::string unit = body.empty() ? std::string("a") : body;
        middle.clear();
        while (middle.size() < wanted) middle += unit;
        middle.resize(wanted);
    }
    std::string answer = prefix + middle + suffix;
    if (shape & 16) answer.resize(std::min(answer.size(), body.size() % 4));
    return answer;
}

// The text as the reader serves it: the decoded text, its middle third repeated when the case
// asks for stretching, and all of it at most 128 KiB (twice the 16-bit lengths inside the
// module), so that most cases stay short and fast. The module's cost is linear in the text, so
// libFuzzer's time limit catches any input that is not.
std::string FuzzCase::ServedText() const {
    constexpr size_t kLongest = size_t{1} << 17;

    std::string out = text;
    if ((flags & kStretch) && repeat && text.size() >= 3) {
        size_t from = text.size() / 3, to = 2 * text.size() / 3;
        std::string middle = text.substr(from, to - from), tail = text.substr(to);
        out = text.substr(0, from);
        for (size_t i = 0; i < 64u * repeat && out.size() + middle.size() + tail.size() <= kLongest; ++i)
            out += middle;
        out += tail;
    }
    if (out.size() > kLongest) out.resize(kLongest);
    return out;
}

FuzzCase DecodeFuzzCase(const uint8_t *data, size_t size) {
    Reader in(data, size);
    FuzzCase c;
    c.flags = in.Byte();
    c.failAllocationAt = in.Byte();
    c.failAllocationAt |= static_cast<uint16_t>(in.Byte() << 8);
    c.sticky = in.Byte();
    c.failReallocationAt = in.Byte();
    c.failEventAt = in.Byte();
    for (uint8_t &piece : c.pieces) piece = in.Byte();
    c.eventMask = in.Byte();
    c.repeat = in.Byte();
    std::string script = in.Bytes(in.Byte());
    c.script.assign(script.begin(), script.end());
    int answers = in.Byte() & 3;
    for (int i = 0; i < answers && i < 3; ++i) {
        FuzzAnswer answer;
        answer.result = static_cast<int8_t>(in.Byte());
        answer.shape = in.Byte();
        answer.body = in.Bytes(in.Byte());
        c.answers.push_back(answer);
    }
    c.text = in.Rest();
    return c;
}

std::string EncodeFuzzCase(const FuzzCase &c) {
    std::string out;
    auto byte = [&out](unsigned value) { out += static_cast<char>(value & 0xFF); };
    byte(c.flags);
    byte(c.failAllocationAt);
    byte(c.failAllocationAt >> 8);
    byte(c.sticky);
    byte(c.failReallocationAt);
    byte(c.failEventAt);
    for (uint8_t piece : c.pieces) byte(piece);
    byte(c.eventMask);
    byte(c.repeat);
    size_t scriptLength = std::min<size_t>(c.script.size(), 255);
    byte(static_cast<unsigned>(scriptLength));
    out.append(c.script.begin(), c.script.begin() + static_cast<long>(scriptLength));
    size_t answers = std::min<size_t>(c.answers.size(), 3);
    byte(static_cast<unsigned>(answers));
    for (size_t i = 0; i < answers; ++i) {
        const FuzzAnswer &answer = c.answers[i];
        size_t length = std::min<size_t>(answer.body.size(), 255);
        byte(static_cast<uint8_t>(answer.result));
        byte(answer.shape);
        byte(static_cast<unsigned>(length));
        out += answer.body.substr(0, length);
    }
    return out + c.text;
}
