// Draws and clears the progress line with a carriage return; a terminal only ever sees it.
#include "tools/tppcat/progress.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The gap applies to Update alone. The constructor's Draw(0, 0) is exempt, and because lastDrawn_
// starts equal to start_, the first redraw comes no sooner than 200 ms after construction.
const std::chrono::milliseconds kRedrawEvery(200);

}  // namespace

bool Progress::StandardErrorIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

Progress::Progress(bool wanted, size_t totalBytes, size_t shownFrom)
    : shown_(wanted && totalBytes >= shownFrom), total_(totalBytes), start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_) {
    if (shown_) Draw(0, 0);
}

void Progress::Update(size_t bytesRead, size_t messages) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    Draw(bytesRead, messages);
}

void Progress::Draw(size_t bytesRead, size_t messages) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Megabytes are decimal: 3,000,000 bytes after 2 seconds give 1.5 MB/s. With no measurable
    // time elapsed the rate is 0 instead of a division by zero.
    double rate = seconds > 0 ? bytesRead / 1e6 / seconds : 0;
    char line[160];
    int length = std::snprintf(line, sizeof line, "tppcat: %.1f of %.1f MB read (%u%%), %.1f MB/s, %llu messages",
                               bytesRead / 1e6, total_ / 1e6, static_cast<unsigned>(bytesRead * 100 / total_), rate,
                               static_cast<unsigned long long>(messages));
    if (length < 0) return;
    // snprintf returns the length the full line would have had, so a cut line is counted as the
    // 159 characters that line really holds.
    size_t drawn = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
    // A shorter line than the last one is padded, so that nothing of the last one remains.
    std::string text = "\r" + std::string(line, drawn);
    // After a line of 60 characters, one of 57 gets three spaces. drawnLength_ then records 57,
    // since the padding has already blanked the rest.
    if (drawn < drawnLength_) text += std::string(drawnLength_ - drawn, ' ');
    drawnLength_ = drawn;
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void Progress::Clear() {
    // Clear may run twice, once by a caller and again from the destructor; the zeroed drawnLength_
    // makes the second call write nothing.
    if (!shown_ || drawnLength_ == 0) return;
    std::string blank = "\r" + std::string(drawnLength_, ' ') + "\r";
    std::fputs(blank.c_str(), stderr);
    std::fflush(stderr);
    drawnLength_ = 0;
}
