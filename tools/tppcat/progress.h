// The progress line of a long run on standard error: bytes read of the total, speed, messages.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

class Progress {
public:
    // Texts of at least this many bytes in all show a line, when it is wanted at all.
    static constexpr size_t kShownFrom = 4000000;
    // Whether standard error is a terminal: a line there is for a person; a pipe or a file gets none.
    static bool StandardErrorIsTerminal();

    // shown: the line is wanted (standard error a terminal, not --quiet) and totalBytes reaches
    // shownFrom (less when the texts are also spoken, which takes far longer).
    Progress(bool wanted, size_t totalBytes, size_t shownFrom = kShownFrom);
    ~Progress() { Clear(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Redraws the line at most a few times a second.
    void Update(size_t bytesRead, size_t messages);
    void Clear();  // removes the line, leaving the cursor where it stood before it

private:
    void Draw(size_t bytesRead, size_t messages);

    bool shown_;
    size_t total_;
    std::chrono::steady_clock::time_point start_, lastDrawn_;
    size_t drawnLength_ = 0;
};
