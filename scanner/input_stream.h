// InputStream: the host's reader callback as the scanner reads it, one piece a call.
#pragma once

#include <cstdint>

#include "quilla60.h"

class InputStream {
public:
    // Stores the user data and clears the counters; a null reader keeps the one bound before.
    // False when reader is null and none was bound before.
    bool Bind(void *userData, TppReadTextFn reader);

    // One call of the host's reader for at most capacity bytes into buffer.
    void Read(char *buffer, int32_t capacity);
    // The bytes the last Read delivered, trailing Ctrl-Z trimmed.
    int32_t LastCount() const { return lastCount_; }
    // True when the last Read met the end of the text.
    bool AtEnd() const { return atEnd_; }
    bool NoReader() const { return reader_ == nullptr; }

private:
    TppReadTextFn reader_ = nullptr;
    void *userData_ = nullptr;
    int32_t lastCount_ = 0;
    bool atEnd_ = false;
};
