// The worst-case table: texts built so that a pattern can extend over an unbounded run, or a
// token is long and read in small pieces with pauses, each timed through the exports against
// prose served the same way in the same run. The target: at most 3 times the time per byte of
// prose (per output byte where spelling makes the output longer).
#include "bench/worst_case.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "quilla60.h"

namespace {

const std::string ESC = "\x1b";
constexpr size_t kShapeBytes = 1000000;
constexpr double kTarget = 3;

// How a text reaches the module: pieces of at most `piece` bytes, and with `pauses` a "no text
// now" answer before every piece after the first, as a slow network delivers it.
struct Serving {
    size_t piece;
    bool pauses;
};

// A host with the system allocator, as a new user would write it.
struct Host {
    const std::string *text = nullptr;
    size_t position = 0;
    Serving serving{8192, false};
    bool pauseDue = false;
};

int32_t TPP_CDECL Read(void *user, char *buffer, int32_t *count) {
    auto *host = static_cast<Host *>(user);
    if (host->position >= host->text->size()) return TPP_READ_END;
    if (host->pauseDue) {
        host->pauseDue = false;
        *count = 0;
        return TPP_READ_NO_INPUT;
    }
    size_t n = std::min<size_t>({host->text->size() - host->position, static_cast<size_t>(*count),
                                 host->serving.piece});
    std::memcpy(buffer, host->text->data() + host->position, n);
    host->position += n;
    *count = static_cast<int32_t>(n);
    host->pauseDue = host->serving.pauses;
    return 0;
}

void *TPP_CDECL Allocate(void *, uint32_t size, int32_t) { return std::malloc(size ? size : 1); }
void *TPP_CDECL Reallocate(void *, void *block, uint32_t size) { return std::realloc(block, size ? size : 1); }
void TPP_CDECL Free(void *, void *block) { std::free(block); }
OutputEvent *TPP_CDECL NewEvent(void *) { return static_cast<OutputEvent *>(std::calloc(1, sizeof(OutputEvent))); }
void TPP_CDECL Companion() {}

struct Run {
    double seconds = 0;
    size_t outputBytes = 0;
    size_t messages = 0;  // delivered with status 0
};

// One text from stdOpen to stdClose, the host releasing every buffer and event.
Run RunText(const std::string &text, Serving serving, const char *readMode) {
    Host host;
    host.text = &text;
    host.serving = serving;
    TppCallback callbacks[TPP_TABLE_SIZE] = {};
    void *userData[TPP_TABLE_SIZE];
    for (auto &entry : userData) entry = &host;
    callbacks[TPP_READ_TEXT] = reinterpret_cast<TppCallback>(&Read);
    callbacks[TPP_ALLOCATE] = reinterpret_cast<TppCallback>(&Allocate);
    callbacks[TPP_REALLOCATE] = reinterpret_cast<TppCallback>(&Reallocate);
    callbacks[TPP_FREE] = reinterpret_cast<TppCallback>(&Free);
    callbacks[TPP_NEW_EVENT] = reinterpret_cast<TppCallback>(&NewEvent);
    callbacks[TPP_EVENT_COMPANION] = reinterpret_cast<TppCallback>(&Companion);

    Run run;
    auto start = std::chrono::steady_clock::now();
    int32_t buffers = 0;
    int32_t handle = stdOpen(&buffers, callbacks, userData, TPP_TABLE_SIZE, nullptr, nullptr);
    if (handle < 1) {
        std::fprintf(stderr, "bench: stdOpen failed\n");
        std::exit(1);
    }
    const char *set[] = {"set", "readmode", readMode};
    stdCommand(handle, 3, set, 0, nullptr);
    for (;;) {
        MessageBuffers record{};
        record.count = 2;
        OutputEvent *events = nullptr;
        int32_t status = stdGetMessage(handle, &record, &events);
        while (events) {
            OutputEvent *next = events->next;
            std::free(events);
            events = next;
        }
        if (status == TPP_OK) {
            run.outputBytes += static_cast<size_t>(record.slots[0].size);
            ++run.messages;
        }
        for (auto &slot : record.slots) std::free(slot.data);
        if (status == TPP_E_END) break;
        if (status != TPP_OK && status != TPP_E_NO_INPUT) {
            std::fprintf(stderr, "bench: stdGetMessage gave %d\n", status);
            std::exit(1);
        }
    }
    stdClose(handle);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// `unit` repeated up to about `bytes` bytes, with `opening` before and `closing` after.
std::string Fill(const std::string &unit, size_t bytes = kShapeBytes, const std::string &opening = "",
                 const std::string &closing = "") {
    std::string out = opening;
    while (out.size() + unit.size() <= bytes) out += unit;
    return out + closing;
}

std::string Alternating(size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) out += i % 2 ? '\xA0' : ' ';
    return out;
}

struct Shape {
    const char *name;
    std::function<std::string()> text;
    Serving serving;
    const char *readMode;
    bool perOutputByte;  // spelling makes the output longer: measured per output byte
};

std::vector<Shape> Shapes() {
    const Serving whole{8192, false}, slow{16, true}, trickle{1, true};
    const std::string spaces(2000, ' ');
    return {
        // Blank runs in plain text: rule 102 (blank lines) looks ahead over every run for a line end.
        {"lines of 2,000 spaces before a word", [=] { return Fill(spaces + "right\r\n"); }, whole, "sentence", false},
        {"a run of 262,144 spaces between words",
         [] { return Fill("word" + std::string(262144, ' '), kShapeBytes, "", "word"); }, whole, "sentence", false},
        {"runs of 2,000 no-break spaces", [] { return Fill(std::string(2000, '\xA0') + "word "); }, whole, "sentence",
         false},
        {"space and no-break space before CR LF", [] { return Fill("word" + Alternating(2000) + "\r\n"); }, whole,
         "sentence", false},
        {"line end, then 2,000 spaces", [=] { return Fill("word\n" + spaces + "word"); }, whole, "sentence", false},
        {"blank lines of 2,000 spaces", [=] { return Fill("word\r\n" + spaces + "\r\n" + spaces + "\n" + spaces + "x"); },
         whole, "sentence", false},
        {"2,000 spaces after a sentence end", [=] { return Fill("End." + spaces + "\r\n" + spaces + "Next "); }, whole,
         "sentence", false},
        {"2,000 spaces after spelled punctuation", [=] { return Fill("a." + spaces + "b" + spaces, kShapeBytes, ESC + "/"); },
         whole, "sentence", false},
        {"2,000 spaces in terminator mode", [=] { return Fill("word" + spaces + "\r\n", kShapeBytes, ESC + "M3"); }, whole,
         "sentence", false},
        {"the space lines after SPELL=ON", [=] { return Fill(spaces + "right\r\n", kShapeBytes, ESC + "\\SPELL=ON\\"); },
         whole, "sentence", true},
        // Line feeds inside a long tag: every keyword rule starts with a run of blanks.
        {"10,000 line feeds in long tags", [] { return Fill(ESC + "\\" + std::string(10000, '\n') + "XYZ=5\\"); },
         whole, "sentence", false},
        {"a long tag of line feeds", [] { return Fill("\n", kShapeBytes, ESC + "\\", "x\\"); }, whole, "sentence",
         false},
        // NUL bytes: flex's end-of-buffer sentinel.
        {"1 MB of NUL bytes", [] { return std::string(kShapeBytes, '\0'); }, whole, "sentence", false},
        {"NULs in 60,000-byte unclosed tags",
         [] { return Fill(ESC + "\\X" + Fill(std::string("abc") + '\0', 60000) + "\\ "); }, whole, "sentence", false},
        {"NULs in 60,000-byte pronunciation tags",
         [] { return Fill(ESC + "\\PRN=" + Fill(std::string("abc") + '\0', 60000) + "\\ "); }, whole, "sentence",
         false},
        // Long tokens of every kind, read in small pieces with a pause before each.
        {"60,000-byte words, 16-byte pieces", [] { return Fill(std::string(60000, 'x') + " "); }, slow, "sentence",
         false},
        {"20,000-byte words, 1-byte pieces", [] { return Fill(std::string(20000, 'x') + " ", 200000); }, trickle,
         "sentence", false},
        {"60,000-digit tags, 16-byte pieces", [] { return Fill(ESC + "R" + std::string(60000, '7') + " "); }, slow,
         "sentence", false},
        {"60,000-byte unclosed tags, 16-byte pieces", [] { return Fill(ESC + "\\X" + std::string(60000, 'a') + "\\ "); },
         slow, "sentence", false},
        {"60,000-byte pronunciation tags, 16-byte pieces",
         [] { return Fill(ESC + "\\PRN=" + std::string(60000, 'a') + "\\ "); }, slow, "sentence", false},
        {"60,000-byte spelled words, 16-byte pieces", [] { return Fill(std::string(60000, 'x') + " ", kShapeBytes, ESC + "/"); },
         slow, "sentence", true},
        {"60,000 spaces in terminator mode, 16-byte pieces",
         [] { return Fill(std::string(60000, ' ') + "\n", kShapeBytes, ESC + "M3"); }, slow, "sentence", false},
        {"60,000 spaces, 16-byte pieces", [] { return Fill("word" + std::string(60000, ' ')); }, slow, "sentence",
         false},
        {"60,000-byte line feed runs in long tags, 16-byte pieces",
         [] { return Fill(ESC + "\\" + std::string(60000, '\n') + "XYZ=5\\"); }, slow, "sentence", false},
        {"60,000 blank lines, 16-byte pieces", [] { return Fill("word" + Fill(" \r\n", 60000)); }, slow, "sentence", false},
        // Tags between blanks and no text: one chunk holds them all, and every message cut from it
        // walks its markers.
        {"long tags between blanks, no text", [] { return Fill(ESC + "\\SPK=M4m8\\ "); }, whole, "sentence", false},
        {"long tags between blanks in word mode, no text", [] { return Fill(ESC + "\\SPK=M4m8\\ "); }, whole, "word",
         false},
        {"long tags between blanks in spell mode, no text", [] { return Fill(ESC + "\\SPK=M4m8\\ "); }, whole, "spell",
         false},
        {"read-mode tags between blanks, no text",
         [] { return Fill(ESC + "M1 " + ESC + "\\SPK=M4m8\\ " + ESC + "M2 " + ESC + "\\SPK=F2\\ "); }, whole,
         "sentence", false},
        {"SPELL=ON and OFF tags between blanks, no text",
         [] { return Fill(ESC + "\\SPELL=ON\\ " + ESC + "\\SPK=M4m8\\ " + ESC + "\\SPELL=OFF\\ " + ESC + "\\SPK=F2\\ "); },
         whole, "sentence", false},
        {"spell toggles between blanks, no text", [] { return Fill(ESC + "/ " + ESC + "\\SPK=M4m8\\ "); }, whole,
         "sentence", false},
        {"spell toggles and read modes between blanks, no text",
         [] { return Fill(ESC + "/ " + ESC + "M0 " + ESC + "\\SPELL=ON\\ " + ESC + "/ " + ESC + "M1 " + ESC + "\\SPELL=OFF\\ "); },
         whole, "sentence", false},
        {"RST tags between blanks, no text", [] { return Fill(ESC + "\\RST\\ " + ESC + "M0 "); }, whole, "sentence",
         false},
        // Sentence punctuation and closing marks: rules 4 and 101 look over the whole run of word
        // bytes and punctuation for a word byte after the last punctuation.
        {"closing marks after colons", [] { return Fill("a" + Fill("))::", 2000) + " "); }, whole, "sentence", false},
        {"quotes and full stops in terminator mode", [] { return Fill("a" + Fill("''..", 2000) + " ", kShapeBytes, ESC + "M3"); },
         whole, "sentence", false},
        // The same runs in small pieces: the first word of a run waits for the run's end.
        {"closing marks after colons, 16-byte pieces", [] { return Fill("a" + Fill("))::", 2000) + " "); }, slow,
         "sentence", false},
    };
}

}  // namespace

// A shape's messages per kilobyte and time per message beside prose's: a text whose every few
// bytes end a message pays the per-message work (two buffers, the zeroed count buffer, an event
// record, the host's frees) that prose spreads over a sentence.
std::string PerMessage(const char *name, const Run &run, size_t bytes, const Run &prose, size_t proseBytes) {
    auto perKilobyte = [](size_t messages, size_t length) { return 1000.0 * messages / std::max<size_t>(length, 1); };
    auto nanoseconds = [](const Run &r) { return 1e9 * r.seconds / std::max<size_t>(r.messages, 1); };
    char line[256];
    std::snprintf(line, sizeof line, "%s: %.1f messages per KB (prose %.1f), %.0f ns per message (prose %.0f)", name,
                  perKilobyte(run.messages, bytes), perKilobyte(prose.messages, proseBytes), nanoseconds(run),
                  nanoseconds(prose));
    return line;
}

void PrintWorstCaseTable(const std::string &prose, bool quick, const std::string &only) {
    int rounds = quick ? 1 : 3;
    auto best = [rounds](const std::string &text, Serving serving, const char *mode) {
        Run result = RunText(text, serving, mode);
        for (int i = 1; i < rounds; ++i) {
            Run next = RunText(text, serving, mode);
            if (next.seconds < result.seconds) result = next;
        }
        return result;
    };
    std::printf("\nWorst cases: time per byte against prose served the same way (per output byte where marked)\n\n");
    std::printf("| %-52s | %5s | %8s | %8s | %7s | %-11s |\n", "text", "piece", "MB", "seconds", "x prose", "3x target");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(54, '-').c_str(), std::string(7, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(), std::string(9, '-').c_str(),
                std::string(13, '-').c_str());
    double worst = 0;
    int missed = 0;
    std::vector<std::string> perMessage;  // of the shapes that fall short
    for (const Shape &shape : Shapes()) {
        if (!only.empty() && std::string(shape.name).find(only) == std::string::npos) continue;
        std::string text = shape.text();
        std::string plain = prose.substr(0, std::min(prose.size(), text.size()));
        Run proseRun = best(plain, shape.serving, shape.readMode);
        Run run = best(text, shape.serving, shape.readMode);
        double relative = shape.perOutputByte
                              ? (run.seconds / std::max<size_t>(run.outputBytes, 1)) /
                                    (proseRun.seconds / std::max<size_t>(proseRun.outputBytes, 1))
                              : (run.seconds / text.size()) / (proseRun.seconds / plain.size());
        worst = std::max(worst, relative);
        missed += relative > kTarget;
        char piece[16];
        std::snprintf(piece, sizeof piece, "%zu%s", shape.serving.piece, shape.serving.pauses ? "+p" : "");
        std::printf("| %-52s | %5s | %8.2f | %8.3f | %7.2f | %-11s |\n", shape.name, piece, text.size() / 1e6,
                    run.seconds, relative, relative <= kTarget ? "holds" : "falls short");
        std::fflush(stdout);
        if (relative > kTarget) perMessage.push_back(PerMessage(shape.name, run, text.size(), proseRun, plain.size()));
    }
    if (!perMessage.empty()) {
        std::printf("\nThe shapes that fall short, per message against prose in the same read mode:\n\n");
        for (const std::string &line : perMessage) std::printf("- %s\n", line.c_str());
    }
    std::printf("\nWorst cases: at most %.2f x prose per byte (target 3: %s); pieces of N bytes, +p: a pause before "
                "each\n",
                worst, missed ? "falls short" : "holds");
}
