// Plain text in UTF-8, UTF-16 or Windows-1252, written for the module character by character.
#pragma once

#include <string>

#include "input/reader.h"

namespace tppin {

class PlainReader : public Reader {
public:
    PlainReader(const ReaderSettings &settings, Output &output, Notes &notes);
    bool Feed(const uint8_t *bytes, size_t length, bool final) override;
    int32_t Encoding() const override { return encoding_; }

    // How many bytes after the first byte above 0x7F the automatic detection looks at.
    static constexpr size_t kDetectionWindow = 1024;

private:
    // Processes bytes[0..n); the number of bytes used (the rest waits for more input).
    size_t Process(const uint8_t *bytes, size_t n, bool final);
    // One character of the input at the current place, inLength bytes long.
    void Write(uint32_t c, uint32_t inLength);
    void Advance(uint32_t inLength) {
        place_.offset += inLength;
        ++place_.column;
    }
    void NewLine() {
        ++place_.line;
        place_.column = 1;
    }
    // Follows the module's tags ESC /+ and ESC /~, whose regions pass control bytes unchanged.
    void TrackRegion(uint32_t c);
    // Invalid input of inLength bytes: a space, or in strict mode the end of the text.
    bool Invalid(uint32_t inLength);

    ReaderSettings settings_;
    Output &output_;
    Notes &notes_;
    int32_t encoding_;
    Place place_;
    std::string pending_;  // bytes waiting for the rest of a character or the detection window
    int tagState_ = 0;     // 1 after ESC, 2 after ESC /
    uint32_t region_ = 0;  // '+' or '~' inside a region of the module's
};

// The encoding of bytes[0..n), which start with a byte above 0x7F: UTF-8 when every complete
// sequence is valid UTF-8 (an unfinished one at the end is allowed unless complete is set),
// Windows-1252 otherwise.
int32_t DetectEncoding(const uint8_t *bytes, size_t n, bool complete);

// The length of a UTF-8 sequence at bytes[0..n) and its character: > 0 valid; 0 when the
// sequence is a valid beginning that needs more bytes; < 0 invalid, its magnitude the bytes to
// replace (the lead and the continuation bytes that fit it).
int DecodeUtf8(const uint8_t *bytes, size_t n, uint32_t &c);

}  // namespace tppin
