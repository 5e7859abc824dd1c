// What turns the host's bytes into the module's: the plain-text reader or the SSML reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/output.h"

namespace tppin {

// The settings a reader takes from the options and the detection.
struct ReaderSettings {
    int32_t encoding = TPPIN_ENCODING_AUTO;  // TPPIN_ENCODING_AUTO: decide at the first byte above 0x7F
    bool strict = false;
    bool keepTags = false;                   // ESC reaches the module
    uint32_t maxNesting = 256;
    uint64_t start = 0;                      // input offset of the first byte fed (after a byte-order mark)
};

class Reader {
public:
    virtual ~Reader() = default;
    // The next piece of input; final with the last (possibly empty) piece. False once the text
    // has failed (the failure is in the notes); the bytes written before it stay in the output.
    virtual bool Feed(const uint8_t *bytes, size_t length, bool final) = 0;
    // Room for the next piece of at most `length` bytes where the reader would copy it anyway
    // (null: none); Feed with the bytes written there reads them in place.
    virtual uint8_t *Room(size_t /*length*/) { return nullptr; }
    // The encoding read (TPPIN_ENCODING_AUTO while undecided).
    virtual int32_t Encoding() const = 0;
};

}  // namespace tppin
