// tppcat's input layer: options, event places, warnings, the error and the counts of one text.
#include "tools/tppcat/input_layer.h"

#include "tools/tppcat/tool_error.h"

// Opens one input source per text, translates the module's source positions into places in the
// original input, and reports what the layer noticed. The constructor opens a source that pulls
// bytes through the host's callback; the module then reads from that source, and Map must be asked
// about a position before ForgetBefore gives it up. Report, EncodingName and Describe query the
// same source once the text has been read. ParseEncoding and LooksLikeUtf8 stand apart from it:
// they serve the option and the user dictionary.
bool ParseEncoding(const std::string &name, int32_t &encoding) {
    if (name == "auto") encoding = TPPIN_ENCODING_AUTO;
    else if (name == "utf-8") encoding = TPPIN_ENCODING_UTF8;
    else if (name == "utf-16") encoding = TPPIN_ENCODING_UTF16;
    else if (name == "windows-1252") encoding = TPPIN_ENCODING_WINDOWS_1252;
    else return false;
    return true;
}

// Pure ASCII gives false, since nothing in it tells the encodings apart. "caf\xC3\xA9" gives true;
// "caf\xE9" gives false, because E9 announces three bytes and only one is left.
bool LooksLikeUtf8(const std::string &bytes) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return true;
    bool high = false;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        high = true;
        // The lead byte fixes the sequence length; 0 marks a byte that cannot start one, such as a
        // stray 0x80 or the overlong leads C0 and C1.
        size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return high;
}

InputLayer::InputLayer(const InputSettings &settings, tppin_pull_fn pull, void *user) {
    tppin_options options;
    // The library's defaults go in first, so that fields not set here keep them.
    tppin_options_init(&options);
    options.encoding = settings.encoding;
    options.ssml = settings.ssml;
    source_ = tppin_open_pull(&options, pull, user);
    if (!source_) throw ToolError(kExitInput, "the input layer could not be set up");
}

InputLayer::~InputLayer() { tppin_close(source_); }

InputPlace InputLayer::Map(int32_t kind, int32_t srcStart, int32_t srcLen, int32_t value) const {
    InputPlace place;
    tppin_span span{};
    // A negative position never reaches the library; the caller gets a place with mapped still
    // false.
    if (srcStart < 0 || srcLen < 0 || tppin_map_span(source_, srcStart, srcLen, &span) != TPPIN_OK) return place;
    place.mapped = true;
    place.offset = span.offset;
    place.length = span.length;
    place.line = span.line;
    place.column = span.column;
    if (kind == TPP_EVENT_BOOKMARK) {
        const char *name = tppin_bookmark_name(source_, value);
        if (name) place.mark = name;
    }
    return place;
}

void InputLayer::Report(const std::string &name, FILE *err) const {
    for (int32_t i = 0; i < tppin_warning_count(source_); ++i) {
        tppin_note note{};
        if (tppin_get_warning(source_, i, &note) != TPPIN_OK) continue;
        std::fprintf(err, "tppcat: %s:%llu:%llu: warning: %s\n", name.c_str(), static_cast<unsigned long long>(note.line),
                     static_cast<unsigned long long>(note.column), note.message);
    }
    tppin_counts counts{};
    tppin_get_counts(source_, &counts);
    // The layer may count more warnings than it keeps: with 105 counted and 100 listed, 5 are
    // announced here.
    uint64_t unlisted = counts.warnings - static_cast<uint64_t>(tppin_warning_count(source_));
    if (unlisted > 0) std::fprintf(err, "tppcat: %s: %llu more warnings\n", name.c_str(), static_cast<unsigned long long>(unlisted));
    // The failure comes last because the throw ends Report, and the warnings must be out by then.
    tppin_note error{};
    if (tppin_error(source_, &error) != TPPIN_OK)
        throw ToolError(kExitInput, name + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
                                        error.message + " (the messages before it were delivered)");
}

std::string InputLayer::EncodingName() const {
    int32_t encoding = TPPIN_ENCODING_AUTO;
    tppin_detected(source_, &encoding, nullptr);
    // AUTO still standing means no encoding was settled on, which Describe shows as "ascii"; a
    // form that shows the source can decode such text as UTF-8.
    return encoding == TPPIN_ENCODING_AUTO ? "utf-8" : tppin_encoding_name(encoding);
}

std::string InputLayer::Describe() const {
    int32_t encoding = TPPIN_ENCODING_AUTO, ssml = 0;
    tppin_detected(source_, &encoding, &ssml);
    tppin_counts c{};
    tppin_get_counts(source_, &c);
    auto count = [](uint64_t n, const char *what) { return ", " + std::to_string(n) + " " + what; };
    std::string line = std::string(encoding == TPPIN_ENCODING_AUTO ? "ascii" : tppin_encoding_name(encoding)) +
                       (ssml ? " SSML" : " text") + count(c.input_bytes, "bytes in") + count(c.output_bytes, "to the module") +
                       count(c.transliterated, "transliterated") + count(c.unmappable, "without a transliteration") +
                       count(c.replaced, "invalid") + count(c.controls, "control characters");
    if (c.escapes) line += count(c.escapes, "ESC bytes made spaces");
    return line;
}
