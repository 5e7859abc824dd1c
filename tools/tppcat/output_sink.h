// Where tppcat's output goes: standard output, or a file written under a temporary name beside
// it and renamed into place only once complete. Every write is checked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "tools/tppcat/tool_error.h"

// A failure to write the output (kExitInput); an empty message: the reader of the pipe has gone
// and the program ends without one.
struct OutputError : ToolError {
    using ToolError::ToolError;
};

#if !defined(_WIN32)
// The temporary file of another writer (the WAV that --speak writes as it goes) for an interrupt
// to remove, as it removes the sink's own; kept again once it is renamed into place. One at a time.
void RemoveFileOnInterrupt(const std::string &temporary);
void KeepFilesOnInterrupt();
#endif

class OutputSink {
public:
    // path empty or "-": standard output. A regular file (or a new name) is written as a
    // temporary file beside it; a device or pipe (/dev/null, /dev/stdout) is written directly.
    // Throws OutputError naming the output and the reason.
    explicit OutputSink(const std::string &path);
    ~OutputSink();  // removes the temporary file of an output that was never committed
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;

    void Write(const char *data, size_t size);
    void Write(const std::string &text) { Write(text.data(), text.size()); }
    // Pushes what is buffered to standard output, so that a reader of the pipe sees each message
    // as it comes; a file is only flushed by Commit.
    void FlushIfInteractive();
    // Flushes and closes the file and renames the temporary file over the target.
    void Commit();

    const std::string &Name() const { return name_; }  // "standard output" or "output FILE"

private:
    [[noreturn]] void Fail(int error);

    std::string name_, target_, temporary_;
    FILE *file_ = nullptr;
    bool toStdout_ = false;
};
