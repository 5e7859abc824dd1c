// tppcat's use of the input layer: one source a text, its options, and the input places of events.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "quilla60.h"
#include "quilla60_input.h"

struct InputSettings {
    int32_t encoding = TPPIN_ENCODING_AUTO;  // --encoding
    int32_t ssml = TPPIN_SSML_AUTO;          // --ssml / --no-ssml
};

// "auto", "utf-8", "utf-16" or "windows-1252" (as --encoding takes them) to the layer's value;
// false for another name.
bool ParseEncoding(const std::string &name, int32_t &encoding);

// Whether bytes are UTF-8 as the layer's detection would take them: a byte-order mark, or a byte
// above 0x7F and only valid sequences (for the user dictionary, which is not read by the layer).
bool LooksLikeUtf8(const std::string &bytes);

// Where an event stands in the input as given.
struct InputPlace {
    bool mapped = false;   // false: the layer knows no place for it
    uint64_t offset = 0, length = 0, line = 0, column = 0;
    std::string mark;      // a bookmark's name from SSML, else empty
};

// The layer between one text and the module: made for the text, pulling its bytes from the host.
class InputLayer {
public:
    // Throws ToolError when the source cannot be made.
    InputLayer(const InputSettings &settings, tppin_pull_fn pull, void *user);
    ~InputLayer();
    InputLayer(const InputLayer &) = delete;
    InputLayer &operator=(const InputLayer &) = delete;

    // The module's reader and its user data.
    TppReadTextFn Reader() const { return &tppin_read_text; }
    void *ReaderData() const { return source_; }

    InputPlace Map(int32_t kind, int32_t srcStart, int32_t srcLen, int32_t value) const;
    // The host has mapped every event before the module's byte `before`.
    void ForgetBefore(int32_t before) { tppin_forget_before(source_, before); }

    // After the text: each warning as "tppcat: NAME:LINE:COLUMN: warning: ..." on err; a failure
    // as a ToolError (kExitInput) "NAME:LINE:COLUMN: message".
    void Report(const std::string &name, FILE *err) const;
    // The encoding read: "utf-8", "utf-16le", "utf-16be" or "windows-1252" (ASCII as "utf-8").
    std::string EncodingName() const;
    // One line for --stats: the encoding, SSML or not, and the counts.
    std::string Describe() const;

private:
    tppin_source *source_;
};
