// Reads raw text from the host, tells the end of the text from "nothing now", trims Ctrl-Z.
#include "scanner/input_stream.h"

bool InputStream::Bind(void *userData, TppReadTextFn reader) {
    userData_ = userData;
    lastCount_ = 0;
    atEnd_ = false;
    if (reader) reader_ = reader;
    return reader_ != nullptr;
}

void InputStream::Read(char *buffer, int32_t capacity) {
    lastCount_ = 0;
    atEnd_ = false;
    if (!reader_) return;
    int32_t n = capacity;
    int32_t status = reader_(userData_, buffer, &n);
    if (status == TPP_READ_END) {
        atEnd_ = true;
        return;
    }
    if (status == TPP_READ_NO_INPUT) return;
    // A reader that reports more than it was offered is clamped, never trusted past the buffer.
    if (n > capacity) n = capacity;
    if (n < 0) n = 0;
    while (n > 0 && buffer[n - 1] == 0x1A) --n;
    lastCount_ = n;
}
