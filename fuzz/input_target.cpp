// libFuzzer target of the input layer: any bytes, as text or SSML with any options, read whole and
// in small pieces with pauses; both reads must agree and every byte handed out must map back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quilla60_input.h"

namespace {

// Stops the run with a message: libFuzzer keeps the input as a crash.
void Broken(const char *what) {
    std::fprintf(stderr, "input layer invariant broken: %s\n", what);
    std::abort();
}

// The end of the module's tag that opens at bytes[at] (an ESC): a long tag to its closing
// backslash (or the end), a short one over its letter and, for the letters that take one, its
// number.
size_t TagEnd(const std::string &bytes, size_t at) {
    if (at + 2 < bytes.size() && bytes[at + 1] == '\\') {
        size_t close = bytes.find('\\', at + 2);
        return close == std::string::npos ? bytes.size() : close + 1;
    }
    if (at + 1 >= bytes.size()) return bytes.size();
    size_t end = at + 2;
    if (bytes[at + 1] != '\0' && std::strchr("RrIiVvMmSsWwPpBbTtNnHh", bytes[at + 1]) != nullptr)
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    return end;
}

struct Feed {
    const uint8_t *data;
    size_t size;
    size_t position = 0;
    size_t piece;  // 0: all at once
    bool stall = false;
    bool stallNext = false;
};

int32_t TPP_CDECL Pull(void *user, void *buffer, size_t capacity, size_t *count) {
    Feed &feed = *static_cast<Feed *>(user);
    if (feed.position >= feed.size) return TPP_READ_END;
    if (feed.stallNext) {
        feed.stallNext = false;
        return TPP_READ_NO_INPUT;
    }
    size_t n = feed.size - feed.position;
    if (feed.piece && n > feed.piece) n = feed.piece;
    if (n > capacity) n = capacity;
    std::memcpy(buffer, feed.data + feed.position, n);
    feed.position += n;
    *count = n;
    feed.stallNext = feed.stall;
    return TPP_OK;
}

struct Result {
    std::string bytes;
    int32_t error = TPPIN_OK;
    uint64_t errorOffset = 0;
};

// Reads everything the layer hands out, `capacity` bytes at a time, and checks the map of each byte.
Result Read(const tppin_options &options, const uint8_t *data, size_t size, size_t piece, bool stall, int32_t capacity) {
    Feed feed{data, size, 0, piece, stall};
    tppin_source *source = tppin_open_pull(&options, &Pull, &feed);
    if (!source) Broken("no source for valid options");
    Result result;
    char buffer[8192];
    for (long stalls = 0; stalls < (1L << 26);) {
        int32_t count = capacity;
        int32_t status = tppin_read_text(source, buffer, &count);
        if (status == TPP_READ_END) break;
        if (status == TPP_READ_NO_INPUT) {
            ++stalls;
            continue;
        }
        if (status != TPP_OK || count < 0 || count > capacity) Broken("reader answer out of range");
        result.bytes.append(buffer, static_cast<size_t>(count));
    }
    // Plain text with the module's tags may hold its /+ and /~ regions, which pass control bytes.
    int32_t encoding = 0, ssml = 0;
    tppin_detected(source, &encoding, &ssml);
    bool regions = !ssml && (options.module_tags == TPPIN_TAGS_KEEP || options.module_tags == TPPIN_TAGS_AUTO);
    // Every byte handed out comes from a span inside the input; the text's spans are in order
    // (a tag may stand later than its markup: prosody is written before the next text).
    uint64_t previous = 0;
    size_t tagEnd = 0;  // bytes before this belong to a tag of the module
    for (size_t i = 0; i < result.bytes.size(); ++i) {
        tppin_span span{};
        if (tppin_map_span(source, static_cast<int32_t>(i), 1, &span) != TPPIN_OK) Broken("a byte handed out has no place");
        if (span.offset + span.length > size) Broken("a span beyond the input");
        if (result.bytes[i] == '\x1b' && i >= tagEnd) tagEnd = TagEnd(result.bytes, i);
        bool inTag = i < tagEnd;
        if (!inTag && span.offset < previous && span.length != 0) Broken("spans out of order");
        if (inTag) continue;
        if (span.line == 0 || span.column == 0) Broken("line or column 0");
        previous = span.offset;
        char c = result.bytes[i];
        if (c == '\x1a' || ((c == '\t' || c == '\0') && !regions)) Broken("a control byte reached the module");
    }
    tppin_span end{};
    if (tppin_map_span(source, static_cast<int32_t>(result.bytes.size()), 0, &end) != TPPIN_OK) Broken("no end place");
    tppin_note note{};
    result.error = tppin_error(source, &note);
    result.errorOffset = note.offset;
    if (result.error != TPPIN_OK && (note.line == 0 || !note.message || !*note.message)) Broken("error without place");
    tppin_counts counts{};
    tppin_get_counts(source, &counts);
    if (counts.output_bytes != result.bytes.size()) Broken("output count");
    for (int32_t n = 1; n <= 3; ++n) tppin_bookmark_name(source, n);
    for (int32_t i = 0; i < tppin_phoneme_count(source); ++i) {
        tppin_phoneme phoneme{};
        if (tppin_get_phoneme(source, i, &phoneme) != TPPIN_OK || !phoneme.ph) Broken("phoneme");
    }
    tppin_close(source);
    return result;
}

}  // namespace

// The first two bytes choose the options and the piece size; the rest is the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    tppin_options options;
    tppin_options_init(&options);
    options.encoding = data[0] % 6;
    options.ssml = (data[0] / 6) % 3;
    options.module_tags = (data[0] / 18) % 3;
    options.strict = (data[0] / 54) % 2;
    options.max_nesting = 64;
    const size_t pieces[8] = {1, 2, 3, 7, 64, 1000, 4096, 0};
    size_t piece = pieces[data[1] % 8];
    bool stall = data[1] & 8;
    int32_t capacity = (data[1] & 16) ? 5 : 8192;
    data += 2;
    size -= 2;

    Result whole = Read(options, data, size, 0, false, 8192);
    Result pieced = Read(options, data, size, piece, stall, capacity);
    if (whole.bytes != pieced.bytes) Broken("pieces give other bytes than the whole");
    if (whole.error != pieced.error || whole.errorOffset != pieced.errorOffset) Broken("pieces give another error");
    // A document that is only text never gives the module an ESC.
    if (options.ssml == TPPIN_SSML_OFF && options.module_tags == TPPIN_TAGS_TEXT &&
        whole.bytes.find('\x1b') != std::string::npos)
        Broken("ESC in text-only input");
    return 0;
}
