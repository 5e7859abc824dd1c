// InputStream: the adapter between the host's reader callback and the scanner.
#pragma once

#include <cstdint>

#include "quilla60.h"

class InputStream {
public:
    // Stores the user data and clears the counters; a null reader keeps the one bound before.
    // -3 when reader is null and none was bound before, else 0.
    int Bind(void *userData, TppReadTextFn reader);

    // The operations the scanner sees, in the order of their table slots.
    virtual bool AtEnd() const;
    virtual bool NoReader() const;
    virtual bool NoReaderAgain() const;
    virtual void ForwardRead(char *buffer, int32_t capacity);
    virtual void ForwardReadAgain(char *buffer, int32_t capacity);
    virtual void Read(char *buffer, int32_t capacity);  // one call of the host's reader
    virtual int32_t LastCount() const;
    virtual ~InputStream() = default;

private:
    TppReadTextFn reader_ = nullptr;
    void *userData_ = nullptr;
    int32_t lastCount_ = 0;
    bool atEnd_ = false;
};
