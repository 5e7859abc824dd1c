/* quilla60_input.h: the input layer, which makes UTF-8, UTF-16, Windows-1252 and SSML ready for the module. */
#ifndef QUILLA60_INPUT_H
#define QUILLA60_INPUT_H

/*
 * The module reads Windows-1252 bytes with its own control tags. A host puts a tppin_source between
 * its text and the module's reader callback:
 *
 *     tppin_options options;
 *     tppin_options_init(&options);
 *     tppin_source *source = tppin_open_pull(&options, my_reader, my_file);
 *     callbacks[TPP_READ_TEXT] = (TppCallback)tppin_read_text;
 *     userData[TPP_READ_TEXT] = source;
 *     ... stdOpen / stdGetMessage as usual; for each event:
 *     tppin_span span;
 *     tppin_map_span(source, event->srcStart, event->srcLen, &span);    (offsets in the host's text)
 *     if (event->kind == TPP_EVENT_BOOKMARK) name = tppin_bookmark_name(source, event->value);
 *     ... after the text: tppin_error(source, &error) says whether it ended early.
 *     tppin_close(source);
 *
 * One source reads one text. The module's source positions count the bytes it read since the text
 * began, so a host opens a new source for every text (and gives the module a new text with it).
 *
 * Text. The encoding is detected unless the host names it: a UTF-8 byte-order mark or valid UTF-8
 * is UTF-8; a UTF-16 byte-order mark is UTF-16 (either byte order); anything else is Windows-1252.
 * A character outside Windows-1252 is written as its transliteration (U+2010 as "-", Greek and
 * Cyrillic as Latin letters, ligatures decomposed) from a table built into the library; one with
 * no transliteration becomes a space and is counted. Invalid UTF-8 or UTF-16 becomes a space and is
 * counted, or, in strict mode, ends the text with an error at the first bad byte. TAB, form feed and
 * the other control characters become spaces (line ends stay), so that words around them stay apart;
 * Ctrl-Z never reaches the module (it would cut it from the end of a piece).
 *
 * SSML. A Speech Synthesis Markup Language 1.1 document is parsed as a stream and its elements become
 * the module's control tags: the ends of p and s end a chunk, break a pause, prosody and emphasis
 * rate, pitch and volume (restored at the end tag), say-as characters or spell-out spelling, mark a
 * bookmark, voice gender the speaker; sub reads its alias, audio its fallback content, phoneme its
 * text (the pronunciation is kept for the host). Other elements are read or skipped as SSML says,
 * each noted as a warning. Prosody tags are written before the next text, so a setting undone
 * before any text costs nothing. Text in a document is always text: the module's tag syntax is
 * words there, and XML has no ESC. A host that allows the module's tags (TPPIN_TAGS_KEEP) writes
 * <?tpp NAME=VALUE?> for the long tag ESC \NAME=VALUE\. No DTD or external entity is ever loaded;
 * internal entities expand to at most 16 times the document past 64 KiB; elements nest at most
 * max_nesting deep; a tag or comment longer than 1 MiB is refused; memory stays bounded whatever
 * the size of the document (with tppin_forget_before, see below).
 *
 * Positions. Every byte the layer hands the module comes from a known span of the input; tppin_map_span
 * turns a module span (an event's srcStart and srcLen) into the span of the input it came from, in
 * bytes of the input as given, with the line and column of its start. The span of a word event holds
 * that word in the input; the span of a tag made from markup is the markup.
 *
 * Errors. A failure mid-text (malformed XML, strict mode, a refused entity, the host's reader failing)
 * ends the text for the module where the failure lies: everything read before it is still delivered,
 * and tppin_error then gives the line, column and message. In SSML, text is held until the markup
 * after it, so the text between the last markup and a failure is not delivered: the module then
 * gets the same bytes however the input was cut into pieces. Nothing after the root element is
 * read (a warning when it is more than blank space).
 *
 * Threads: a source is used by one thread at a time; different sources are independent.
 * All functions use the C calling convention; nothing here throws.
 */

#include <stddef.h>
#include <stdint.h>

#include "quilla60.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(TPPIN_BUILDING_SHARED)
#define TPPIN_API __declspec(dllexport)
#else
#define TPPIN_API
#endif
#else
#define TPPIN_API __attribute__((visibility("default")))
#endif

/* Status codes of the layer's functions; the reader answers of tppin_read_text are the module's. */
enum {
    TPPIN_OK = 0,
    TPPIN_E_INVALID = -1,  /* a null or out-of-range argument, or a call not valid now */
    TPPIN_E_MEMORY = -2,   /* memory could not be had */
    TPPIN_E_ENCODING = -3, /* strict mode: invalid UTF-8 or UTF-16 at the error's position */
    TPPIN_E_MARKUP = -4,   /* the document is not well-formed XML (the parser's message) */
    TPPIN_E_REFUSED = -5,  /* the document asked for something refused: too much entity expansion,
                              too deep nesting, an external entity */
    TPPIN_E_READ = -6,     /* the host's reader reported a failure */
    TPPIN_E_NOT_FOUND = -7 /* no such entry (a position not yet read or already forgotten, an index) */
};

/* Input encodings: options.encoding, and what tppin_detected reports. */
enum {
    TPPIN_ENCODING_AUTO = 0, /* options only: detect */
    TPPIN_ENCODING_UTF8 = 1,
    TPPIN_ENCODING_UTF16 = 2, /* options: the byte-order mark decides, little-endian without one */
    TPPIN_ENCODING_WINDOWS_1252 = 3,
    TPPIN_ENCODING_UTF16LE = 4, /* reported by tppin_detected; also accepted in options */
    TPPIN_ENCODING_UTF16BE = 5
};

/* SSML: options.ssml. */
enum {
    TPPIN_SSML_AUTO = 0, /* a document whose first characters (after a byte-order mark and blanks)
                            are "<?xml" or "<speak" is SSML; anything else is plain text */
    TPPIN_SSML_OFF = 1,  /* plain text, whatever it looks like */
    TPPIN_SSML_ON = 2    /* an SSML document */
};

/* The module's own control tags in the input: options.module_tags. */
enum {
    TPPIN_TAGS_AUTO = 0, /* kept in plain text, neutralised in SSML */
    TPPIN_TAGS_KEEP = 1, /* ESC bytes reach the module as they are, in plain text and SSML text alike */
    TPPIN_TAGS_TEXT = 2  /* every ESC byte becomes a space: the input is only text */
};

/* Options of a source; tppin_options_init fills in the defaults (all zero: detect everything,
   replace invalid input, the limits below). */
typedef struct tppin_options {
    uint32_t size;         /* sizeof(tppin_options), set by tppin_options_init */
    int32_t encoding;      /* TPPIN_ENCODING_*; for SSML it overrides the document's declaration */
    int32_t ssml;          /* TPPIN_SSML_* */
    int32_t strict;        /* nonzero: invalid UTF-8 or UTF-16 ends the text with TPPIN_E_ENCODING */
    int32_t module_tags;   /* TPPIN_TAGS_* */
    uint32_t max_nesting;  /* deepest element nesting accepted in SSML; 0 means 256 */
    uint32_t max_warnings; /* warnings kept (later ones are only counted); 0 means 100 */
} tppin_options;

/* The host's raw bytes, pulled: write up to capacity bytes to buffer and set *count. Answer
   TPP_OK (0) with the count (a count of 0 means no bytes now), TPP_READ_NO_INPUT (-2) when there is
   nothing now, TPP_READ_END (-5) at the end of the text, any other negative value on failure. */
typedef int32_t(TPP_CDECL *tppin_pull_fn)(void *user, void *buffer, size_t capacity, size_t *count);

/* The layer's state for one text; made by tppin_open_pull or tppin_open_push, freed by tppin_close. */
typedef struct tppin_source tppin_source;

/* Defaults into *options. */
TPPIN_API void TPP_CDECL tppin_options_init(tppin_options *options);

/* A source that pulls the host's bytes through reader(user, ...) whenever the module asks for text
   and the layer has nothing ready. options may be null for the defaults. Null when memory is short
   or an argument is invalid. */
TPPIN_API tppin_source *TPP_CDECL tppin_open_pull(const tppin_options *options, tppin_pull_fn reader, void *user);

/* A source that the host fills with tppin_push and ends with tppin_push_end; while the bytes pushed
   are used up and the end has not been pushed, the module is told "no text now" (its stdGetMessage
   answers TPP_E_NO_INPUT and is called again after the next push). */
TPPIN_API tppin_source *TPP_CDECL tppin_open_push(const tppin_options *options);

/* Hands the next piece of the host's bytes to a push source; the bytes are copied, and a piece may
   end anywhere, inside a character or a tag. TPPIN_OK, TPPIN_E_MEMORY, or TPPIN_E_INVALID for a
   pull source or after tppin_push_end. */
TPPIN_API int32_t TPP_CDECL tppin_push(tppin_source *source, const void *bytes, size_t length);
TPPIN_API int32_t TPP_CDECL tppin_push_end(tppin_source *source);

/* Frees the source, its bookmark names, pronunciations, warnings and position map. Null is allowed. */
TPPIN_API void TPP_CDECL tppin_close(tppin_source *source);

/* The module's reader: put it in the ResourceTable's readText slot with the source as its user
   data. It writes up to *count Windows-1252 bytes (the text with the module's control tags) and
   answers 0 with the count, TPP_READ_NO_INPUT (-2) when the host's reader has nothing now, or
   TPP_READ_END (-5) at the end of the text and after a failure (see tppin_error). */
TPPIN_API int32_t TPP_CDECL tppin_read_text(void *source, char *buffer, int32_t *count);

/* What the layer found: the encoding (TPPIN_ENCODING_UTF8, _UTF16LE, _UTF16BE or _WINDOWS_1252) and
   whether the input is SSML (1) or plain text (0). TPPIN_E_NOT_FOUND before the first bytes were
   read (nothing is decided yet). For SSML, the encoding is the one the parser used. */
TPPIN_API int32_t TPP_CDECL tppin_detected(const tppin_source *source, int32_t *encoding, int32_t *ssml);

/* Counts since the text began. */
typedef struct tppin_counts {
    uint64_t input_bytes;    /* bytes of the host's text read so far */
    uint64_t output_bytes;   /* bytes handed to the module */
    uint64_t transliterated; /* characters outside Windows-1252 written as their transliteration */
    uint64_t unmappable;     /* characters with no transliteration, written as a space */
    uint64_t replaced;       /* invalid UTF-8 or UTF-16 sequences, each written as a space */
    uint64_t controls;       /* TAB, form feed and other control characters written as a space */
    uint64_t escapes;        /* ESC bytes written as a space because the input is text only */
    uint64_t warnings;       /* warnings noted, including those beyond max_warnings */
} tppin_counts;
TPPIN_API void TPP_CDECL tppin_get_counts(const tppin_source *source, tppin_counts *counts);

/* A place in the host's input: a byte offset from the input's first byte (a byte-order mark
   included), the length in bytes, and the line and column of the first byte, both from 1. Lines end
   at LF (a CR before it belongs to the line end), at a lone CR, and, in UTF-16, at the same code
   units; the column counts characters (code points), not bytes. */
typedef struct tppin_span {
    uint64_t offset;
    uint64_t length;
    uint64_t line;
    uint64_t column;
} tppin_span;

/* The span of the input that the module's bytes start .. start+length-1 came from (start and
   length as in an event's srcStart and srcLen). A length of 0 gives the place of the byte at start
   with length 0. The span covers every input byte that any of the module's bytes came from, and
   the input between: a word read across a comment or a character reference spans them. The span of
   bytes the layer wrote for markup (a tag for a break, a space at the end of a paragraph) is that
   markup. TPPIN_OK; TPPIN_E_NOT_FOUND when the module's bytes were not handed out yet or were
   forgotten; TPPIN_E_INVALID for a negative start or length. */
TPPIN_API int32_t TPP_CDECL tppin_map_span(const tppin_source *source, int32_t start, int32_t length, tppin_span *span);

/* The position map grows with the text (a few bytes for every run of plain characters, line and
   piece of markup). A host that has mapped everything before the module's byte `start` may let the
   layer forget it, so that any length of text reads in bounded memory; tppcat does so after each
   message with the message header's srcStart. */
TPPIN_API void TPP_CDECL tppin_forget_before(tppin_source *source, int32_t start);

/* The name of the SSML bookmark the layer numbered `number` (the value of a bookmark event), or
   null when the layer made no bookmark of that number (a bookmark tag written in plain text keeps
   its own number and has no name). Bookmarks are numbered from 1 in document order. The string
   lives as long as the source. */
TPPIN_API const char *TPP_CDECL tppin_bookmark_name(const tppin_source *source, int32_t number);

/* An SSML phoneme element: its pronunciation and alphabet as written in the document (UTF-8; the
   alphabet is "" when the element names none), and the module's bytes of the text the module
   reads in its place, to match against word events. */
typedef struct tppin_phoneme {
    const char *ph;
    const char *alphabet;
    int32_t start;  /* the module's source position of the element's text */
    int32_t length; /* its length in the module's bytes */
} tppin_phoneme;
TPPIN_API int32_t TPP_CDECL tppin_phoneme_count(const tppin_source *source);
/* Entry `index` (0 .. count-1) into *phoneme; TPPIN_E_NOT_FOUND for another index. The strings
   live as long as the source. */
TPPIN_API int32_t TPP_CDECL tppin_get_phoneme(const tppin_source *source, int32_t index, tppin_phoneme *phoneme);

/* A problem that did not stop the text (an element read as text or skipped, a value not
   understood), or the error that did. message is UTF-8 and lives as long as the source. */
typedef struct tppin_note {
    int32_t code;    /* TPPIN_OK for a warning, the status of the error */
    uint64_t offset; /* byte offset in the input */
    uint64_t line;   /* from 1 */
    uint64_t column; /* from 1, in characters */
    const char *message;
} tppin_note;
/* Warnings kept (at most options.max_warnings; counts.warnings has them all). */
TPPIN_API int32_t TPP_CDECL tppin_warning_count(const tppin_source *source);
TPPIN_API int32_t TPP_CDECL tppin_get_warning(const tppin_source *source, int32_t index, tppin_note *note);

/* The failure that ended the text: its status (also the result), position and message. TPPIN_OK,
   with a zeroed note, when there was none. */
TPPIN_API int32_t TPP_CDECL tppin_error(const tppin_source *source, tppin_note *note);

/* The name of an encoding ("utf-8", "utf-16le", "utf-16be", "windows-1252") for messages. */
TPPIN_API const char *TPP_CDECL tppin_encoding_name(int32_t encoding);

#ifdef __cplusplus
}
#endif

#endif /* QUILLA60_INPUT_H */
