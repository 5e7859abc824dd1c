// The layer's C interface: a source, its detection of encoding and SSML, and the module's reader.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "input/plain_reader.h"
#include "input/ssml_reader.h"
#include "quilla60_input.h"

namespace {

using namespace tppin;

// How much of the input the detection holds at most before it decides.
constexpr size_t kPrologueLimit = 4096;
// How many bytes are asked of a pull reader at a time.
constexpr size_t kPullPiece = 16384;

}  // namespace

// Carries the host's bytes, pulled through a callback or pushed into a queue, to a reader that
// writes the module's text. tppin_read_text drives it all: while no output waits, PullOnce fetches
// a piece and Deliver passes it on, first to the prologue, where Decide settles encoding and SSML
// and makes the reader, then to that reader. Failures are kept in notes and end the text once the
// output is drained. The remaining functions look up positions, bookmarks, phonemes and warnings
// that reading has gathered so far.
struct tppin_source {
    tppin_options options{};
    tppin_pull_fn reader = nullptr;
    void *user = nullptr;
    bool push = false;

    std::string queued;      // push: bytes pushed and not yet read, from queuedRead on
    size_t queuedRead = 0;
    bool inputEnded = false; // the host's reader reported the end, or the host pushed it
    bool finished = false;   // the reader was given its final piece
    std::string prologue;    // the first bytes, held until encoding and SSML are decided

    Output output;
    Notes notes;
    Annotations annotations;
    // Declared after output, notes and annotations so that it is destroyed before them;
    // PlainReader holds references to the first two.
    std::unique_ptr<Reader> reader_;
    int32_t ssml = -1;       // decided: 1 SSML, 0 plain
    int32_t bomEncoding = TPPIN_ENCODING_AUTO;
    size_t bomLength = 0;

    // A max_warnings of 0 stands for 100.
    explicit tppin_source(const tppin_options &o) : options(o), notes(o.max_warnings ? o.max_warnings : 100) {}
};

namespace {

// The byte-order mark at the front of bytes, if any: its encoding and length.
void FindMark(const std::string &bytes, int32_t &encoding, size_t &length) {
    const auto *b = reinterpret_cast<const uint8_t *>(bytes.data());
    encoding = TPPIN_ENCODING_AUTO;
    length = 0;
    if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding = TPPIN_ENCODING_UTF8;
        length = 3;
    } else if (bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding = TPPIN_ENCODING_UTF16LE;
        length = 2;
    } else if (bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding = TPPIN_ENCODING_UTF16BE;
        length = 2;
    }
}

// Whether the held bytes decide: SSML (1), plain (0), or not yet (-1). The first characters
// after the mark and blank space must be "<?xml" or "<speak".
int LooksLikeSsml(const std::string &bytes, size_t start, int32_t encoding, bool complete) {
    size_t unit = (encoding == TPPIN_ENCODING_UTF16LE || encoding == TPPIN_ENCODING_UTF16BE) ? 2 : 1;
    // The place of the low byte in a unit: in UTF-16BE '<' is 00 3C, so the character is at i + 1
    // and the byte at i must be 0.
    size_t low = encoding == TPPIN_ENCODING_UTF16BE ? 1 : 0;
    std::string ascii;
    for (size_t i = start; i + unit <= bytes.size(); i += unit) {
        char c = bytes[i + low];
        if (unit == 2 && bytes[i + 1 - low] != 0) return 0;
        if (ascii.empty() && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
        ascii += c;
        // Six characters settle it, the length of the longer word.
        if (ascii.size() == 6) break;
    }
    bool possible = false;
    for (const char *word : {"<?xml", "<speak"}) {
        size_t n = std::strlen(word);
        if (ascii.size() >= n && ascii.compare(0, n, word) == 0) return 1;
        // Fewer characters than the word has, all matching so far, leave it open; with none yet,
        // both words are possible.
        if (ascii.size() < n && std::string(word).compare(0, ascii.size(), ascii) == 0) possible = true;
    }
    if (!possible) return 0;
    // An open beginning waits for more input, until the input ends or 4096 bytes are held; then it
    // is plain text.
    return complete || bytes.size() >= kPrologueLimit ? 0 : -1;
}

// Decides encoding and SSML once enough of the input is held, and makes the reader.
bool Decide(tppin_source &s, bool complete) {
    const std::string &held = s.prologue;
    // The longest mark has three bytes; a shorter text is decided when the input ends.
    if (!complete && held.size() < 3) return false;
    FindMark(held, s.bomEncoding, s.bomLength);
    int32_t encoding = s.options.encoding;
    if (encoding == TPPIN_ENCODING_WINDOWS_1252) {
        s.bomEncoding = TPPIN_ENCODING_AUTO;  // the bytes of a mark are read as the characters they are
        s.bomLength = 0;
    } else if (encoding == TPPIN_ENCODING_UTF8 && s.bomEncoding != TPPIN_ENCODING_UTF8) {
        // A UTF-16 mark does not fit the named encoding, so its bytes stay in the text.
        s.bomLength = 0;
    } else if (encoding == TPPIN_ENCODING_UTF16 || encoding == TPPIN_ENCODING_UTF16LE ||
               encoding == TPPIN_ENCODING_UTF16BE) {
        if (s.bomEncoding == TPPIN_ENCODING_UTF16LE || s.bomEncoding == TPPIN_ENCODING_UTF16BE) {
            // Plain UTF-16 takes its byte order from the mark, and is little-endian without one;
            // past this point it is no longer TPPIN_ENCODING_UTF16, which LooksLikeSsml would read
            // byte by byte.
            if (encoding == TPPIN_ENCODING_UTF16) encoding = s.bomEncoding;
        } else {
            s.bomLength = 0;
            if (encoding == TPPIN_ENCODING_UTF16) encoding = TPPIN_ENCODING_UTF16LE;
        }
    } else if (encoding == TPPIN_ENCODING_AUTO && s.bomEncoding != TPPIN_ENCODING_AUTO) {
        encoding = s.bomEncoding;
    }

    int ssml = s.options.ssml == TPPIN_SSML_ON ? 1 : s.options.ssml == TPPIN_SSML_OFF ? 0 : -1;
    if (ssml < 0) {
        ssml = LooksLikeSsml(held, s.bomLength, encoding, complete);
        // No reader exists yet, so the next Deliver adds to the prologue and asks again.
        if (ssml < 0) return false;
    }
    s.ssml = ssml;

    ReaderSettings settings;
    settings.encoding = encoding;
    settings.strict = s.options.strict != 0;
    // By default the module's tags pass in plain text and not in SSML; an explicit choice holds
    // for both.
    settings.keepTags = s.options.module_tags == TPPIN_TAGS_KEEP || (s.options.module_tags == TPPIN_TAGS_AUTO && !ssml);
    settings.maxNesting = s.options.max_nesting ? s.options.max_nesting : 256;
    if (ssml) {
        // The parser reads the whole input, the mark included, and finds the encoding itself
        // unless the host named one.
        settings.start = 0;
        s.reader_.reset(new (std::nothrow) SsmlReader(settings, s.output, s.notes, s.annotations));
    } else {
        settings.start = s.bomLength;
        s.reader_.reset(new (std::nothrow) PlainReader(settings, s.output, s.notes));
    }
    if (!s.reader_) {
        s.notes.Fail(TPPIN_E_MEMORY, Place{}, "out of memory");
        return true;
    }
    size_t skip = ssml ? 0 : s.bomLength;
    // A copy, because held is the prologue itself, which the next line empties.
    std::string rest = held.substr(skip);
    s.prologue.clear();
    s.reader_->Feed(reinterpret_cast<const uint8_t *>(rest.data()), rest.size(), complete);
    if (complete) s.finished = true;
    return true;
}

// Hands the host's bytes on: to the detection while it holds them, then to the reader.
void Deliver(tppin_source &s, const char *bytes, size_t length, bool final) {
    // Counted before any reader exists, so a failed read can give its offset even during
    // detection.
    s.output.Counts().input_bytes += length;
    if (!s.reader_) {
        s.prologue.append(bytes, length);
        // Decide itself feeds all that was held, these bytes included. With final set it cannot
        // stay undecided, so an input that is empty or very short is settled here too.
        if (!Decide(s, final)) return;
        return;
    }
    s.reader_->Feed(reinterpret_cast<const uint8_t *>(bytes), length, final);
    if (final) s.finished = true;
}

// Asks the host for bytes once; sets waiting when the host has nothing now.
void PullOnce(tppin_source &s, bool &waiting) {
    waiting = false;
    if (s.push) {
        if (s.queuedRead < s.queued.size()) {
            // A piece at a time, so that a large push is not written out all at once.
            size_t n = s.queued.size() - s.queuedRead;
            if (n > kPullPiece) n = kPullPiece;
            // Copied out first, as the queue may be cleared before the piece is delivered.
            std::string piece = s.queued.substr(s.queuedRead, n);
            s.queuedRead += n;
            if (s.queuedRead == s.queued.size()) {
                s.queued.clear();
                s.queuedRead = 0;
            }
            Deliver(s, piece.data(), piece.size(), false);
        } else if (s.inputEnded) {
            // The empty final piece comes on a call after the last queued byte, once
            // tppin_push_end has been called.
            Deliver(s, nullptr, 0, true);
        } else {
            waiting = true;
        }
        return;
    }
    // The host writes straight into the reader's own buffer where it has one (the parser's).
    char own[kPullPiece];
    uint8_t *room = s.reader_ && !s.finished ? s.reader_->Room(kPullPiece) : nullptr;
    char *buffer = room ? reinterpret_cast<char *>(room) : own;
    size_t count = 0;
    int32_t status = s.reader(s.user, buffer, kPullPiece, &count);
    // A read that succeeds with 0 bytes means nothing now, not the end; the end has its own
    // status.
    if (status == TPP_READ_NO_INPUT || (status >= 0 && count == 0)) {
        waiting = true;
    } else if (status == TPP_READ_END) {
        s.inputEnded = true;
        Deliver(s, nullptr, 0, true);
    } else if (status < 0) {
        Place place;
        place.offset = s.output.Counts().input_bytes;
        s.notes.Fail(TPPIN_E_READ, place, "the host's reader failed with status " + std::to_string(status));
    } else {
        // A count above the buffer's size is cut to it, so that Deliver stays within the buffer.
        if (count > kPullPiece) count = kPullPiece;
        Deliver(s, buffer, count, false);
    }
}

}  // namespace

extern "C" {

void TPP_CDECL tppin_options_init(tppin_options *options) {
    if (!options) return;
    std::memset(options, 0, sizeof *options);
    options->size = sizeof *options;
}

static tppin_source *Open(const tppin_options *options) {
    tppin_options o;
    tppin_options_init(&o);
    if (options) {
        // A smaller structure lacks fields read below; of a larger one just the part known here is
        // copied.
        if (options->size < sizeof o) return nullptr;
        o = *options;
        if (o.encoding < TPPIN_ENCODING_AUTO || o.encoding > TPPIN_ENCODING_UTF16BE) return nullptr;
        if (o.ssml < TPPIN_SSML_AUTO || o.ssml > TPPIN_SSML_ON) return nullptr;
        if (o.module_tags < TPPIN_TAGS_AUTO || o.module_tags > TPPIN_TAGS_TEXT) return nullptr;
    }
    return new (std::nothrow) tppin_source(o);
}

tppin_source *TPP_CDECL tppin_open_pull(const tppin_options *options, tppin_pull_fn reader, void *user) {
    if (!reader) return nullptr;
    tppin_source *s = Open(options);
    if (!s) return nullptr;
    s->reader = reader;
    s->user = user;
    return s;
}

tppin_source *TPP_CDECL tppin_open_push(const tppin_options *options) {
    tppin_source *s = Open(options);
    if (s) s->push = true;
    return s;
}

int32_t TPP_CDECL tppin_push(tppin_source *source, const void *bytes, size_t length) {
    // Nothing may follow tppin_push_end, and a null pointer passes only with length 0.
    if (!source || !source->push || source->inputEnded || (!bytes && length)) return TPPIN_E_INVALID;
    try {
        // The bytes are copied and not looked at until tppin_read_text asks, so the host may reuse
        // its buffer at once.
        source->queued.append(static_cast<const char *>(bytes), length);
    } catch (...) {
        return TPPIN_E_MEMORY;
    }
    return TPPIN_OK;
}

int32_t TPP_CDECL tppin_push_end(tppin_source *source) {
    if (!source || !source->push || source->inputEnded) return TPPIN_E_INVALID;
    // Just a flag: what is queued is still read first.
    source->inputEnded = true;
    return TPPIN_OK;
}

void TPP_CDECL tppin_close(tppin_source *source) { delete source; }

int32_t TPP_CDECL tppin_read_text(void *user, char *buffer, int32_t *count) {
    auto *s = static_cast<tppin_source *>(user);
    if (!s || !buffer || !count || *count < 0) return TPP_READ_END;
    try {
        // One piece may give no output, such as markup or bytes held for the detection, so it
        // pulls until some text waits.
        while (s->output.Waiting() == 0) {
            // Reached with the output empty, so text written before a failure is still handed out.
            if (s->finished || s->notes.Failed()) {
                *count = 0;
                return TPP_READ_END;
            }
            bool waiting = false;
            PullOnce(*s, waiting);
            if (waiting) {
                *count = 0;
                return TPP_READ_NO_INPUT;
            }
        }
        *count = static_cast<int32_t>(s->output.Take(buffer, static_cast<size_t>(*count)));
        return TPP_OK;
    } catch (...) {
        // No exception may cross the C interface; the failure noted here also ends later reads
        // once the output is empty.
        s->notes.Fail(TPPIN_E_MEMORY, Place{}, "out of memory");
        *count = 0;
        return TPP_READ_END;
    }
}

int32_t TPP_CDECL tppin_detected(const tppin_source *source, int32_t *encoding, int32_t *ssml) {
    if (!source) return TPPIN_E_INVALID;
    if (!source->reader_) return TPPIN_E_NOT_FOUND;
    int32_t found = source->reader_->Encoding();
    // SSML for which no other encoding was found is UTF-8 by XML's rule; plain text stays
    // undecided until a byte above 0x7F.
    if (found == TPPIN_ENCODING_AUTO) found = source->ssml ? TPPIN_ENCODING_UTF8 : TPPIN_ENCODING_AUTO;
    if (encoding) *encoding = found;
    if (ssml) *ssml = source->ssml;
    // ssml is filled in even when the encoding is not yet known.
    return found == TPPIN_ENCODING_AUTO ? TPPIN_E_NOT_FOUND : TPPIN_OK;
}

void TPP_CDECL tppin_get_counts(const tppin_source *source, tppin_counts *counts) {
    if (!counts) return;
    std::memset(counts, 0, sizeof *counts);
    if (!source) return;
    *counts = source->output.Counts();
    counts->warnings = source->notes.WarningTotal();
}

int32_t TPP_CDECL tppin_map_span(const tppin_source *source, int32_t start, int32_t length, tppin_span *span) {
    if (!source || !span || start < 0 || length < 0) return TPPIN_E_INVALID;
    Place place;
    uint64_t inLength = 0;
    // The position just after the last byte maps to the recorded end with length 0; a forgotten or
    // future position is not found.
    if (!source->output.Map().Map(static_cast<uint64_t>(start), static_cast<uint64_t>(length), place, inLength))
        return TPPIN_E_NOT_FOUND;
    span->offset = place.offset;
    span->length = inLength;
    span->line = place.line;
    span->column = place.column;
    return TPPIN_OK;
}

void TPP_CDECL tppin_forget_before(tppin_source *source, int32_t start) {
    // Runs dropped here make tppin_map_span fail for their positions, so start must be one the
    // host no longer asks below.
    if (source && start > 0) source->output.Map().ForgetBefore(static_cast<uint64_t>(start));
}

const char *TPP_CDECL tppin_bookmark_name(const tppin_source *source, int32_t number) {
    // Numbers start at 1, as in the MRK tags: the first mark writes 1 and its name is at index 0.
    if (!source || number < 1 || static_cast<size_t>(number) > source->annotations.bookmarks.size()) return nullptr;
    return source->annotations.bookmarks[static_cast<size_t>(number) - 1].c_str();
}

int32_t TPP_CDECL tppin_phoneme_count(const tppin_source *source) {
    return source ? static_cast<int32_t>(source->annotations.phonemes.size()) : 0;
}

int32_t TPP_CDECL tppin_get_phoneme(const tppin_source *source, int32_t index, tppin_phoneme *phoneme) {
    if (!source || !phoneme) return TPPIN_E_INVALID;
    if (index < 0 || static_cast<size_t>(index) >= source->annotations.phonemes.size()) return TPPIN_E_NOT_FOUND;
    const Phoneme &p = source->annotations.phonemes[static_cast<size_t>(index)];
    // Both pointers lead into the source's own strings, so they end with tppin_close at the
    // latest.
    phoneme->ph = p.ph.c_str();
    phoneme->alphabet = p.alphabet.c_str();
    phoneme->start = static_cast<int32_t>(p.start);
    // Stays 0 until the element has ended.
    phoneme->length = static_cast<int32_t>(p.length);
    return TPPIN_OK;
}

static void Fill(const Note &n, tppin_note *note) {
    note->code = n.code;
    note->offset = n.place.offset;
    note->line = n.place.line;
    note->column = n.place.column;
    note->message = n.message.c_str();
}

int32_t TPP_CDECL tppin_warning_count(const tppin_source *source) {
    return source ? static_cast<int32_t>(source->notes.Warnings().size()) : 0;
}

int32_t TPP_CDECL tppin_get_warning(const tppin_source *source, int32_t index, tppin_note *note) {
    if (!source || !note) return TPPIN_E_INVALID;
    if (index < 0 || static_cast<size_t>(index) >= source->notes.Warnings().size()) return TPPIN_E_NOT_FOUND;
    Fill(source->notes.Warnings()[static_cast<size_t>(index)], note);
    return TPPIN_OK;
}

int32_t TPP_CDECL tppin_error(const tppin_source *source, tppin_note *note) {
    if (!source) return TPPIN_E_INVALID;
    if (note) {
        // Without a failure the fields stay 0 and the message is empty, not null.
        std::memset(note, 0, sizeof *note);
        if (source->notes.Failed()) Fill(source->notes.Error(), note);
        else note->message = "";
    }
    return source->notes.Error().code;
}

const char *TPP_CDECL tppin_encoding_name(int32_t encoding) {
    switch (encoding) {
    case TPPIN_ENCODING_UTF8: return "utf-8";
    case TPPIN_ENCODING_UTF16: return "utf-16";
    case TPPIN_ENCODING_UTF16LE: return "utf-16le";
    case TPPIN_ENCODING_UTF16BE: return "utf-16be";
    case TPPIN_ENCODING_WINDOWS_1252: return "windows-1252";
    // Any number not listed is named like the undecided encoding.
    default: return "auto";
    }
}

}  // extern "C"
