// Plain text through the layer: detection, conversion to Windows-1252, counts and errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/tests/layer_host.h"

namespace {

// tppin_options_init has to run before the assignments: it fills the structure, and the fields not
// set here keep its values.
tppin_options Options(int32_t encoding = TPPIN_ENCODING_AUTO, int32_t tags = TPPIN_TAGS_AUTO, bool strict = false) {
    tppin_options o;
    tppin_options_init(&o);
    o.encoding = encoding;
    o.module_tags = tags;
    o.strict = strict;
    return o;
}

struct TextCase {
    const char *name;
    std::string input;
    int32_t encoding;  // option
    std::string expected;
    int32_t detected;
    // Characters are counted, not bytes written: six Greek and Cyrillic letters give 6 though one
    // of them becomes "Zh", and a combining mark counts as transliterated though it writes
    // nothing. In bad input each byte that cannot begin a sequence counts, five in the overlong
    // row, but a sequence cut off at the end counts once.
    uint64_t transliterated, unmappable, replaced, controls;
};

TEST(InputText, ConvertsToWindows1252) {
    // Inputs with zero bytes give their length, since the string constructor would otherwise stop
    // at the first one. In the rows left to detection, the place of the first bad byte matters:
    // before any valid sequence it makes the text Windows-1252, where a later C3 A9 is two
    // characters; after one, the text stays UTF-8 and the bad bytes become blanks.
    const std::vector<TextCase> cases = {
        {"ascii stays", "Hello world.\n", TPPIN_ENCODING_AUTO, "Hello world.\n", TPPIN_ENCODING_AUTO, 0, 0, 0, 0},
        {"utf-8 accents", "Caf\xc3\xa9 na\xc3\xafve", TPPIN_ENCODING_AUTO, "Caf\xe9 na\xefve", TPPIN_ENCODING_UTF8, 0, 0, 0, 0},
        {"utf-8 mark dropped", "\xef\xbb\xbfHi", TPPIN_ENCODING_AUTO, "Hi", TPPIN_ENCODING_UTF8, 0, 0, 0, 0},
        {"windows-1252 detected", "Caf\xe9 \x93quoted\x94", TPPIN_ENCODING_AUTO, "Caf\xe9 \x93quoted\x94",
         TPPIN_ENCODING_WINDOWS_1252, 0, 0, 0, 0},
        {"windows-1252 forced", "\xc3\xa9", TPPIN_ENCODING_WINDOWS_1252, "\xc3\xa9", TPPIN_ENCODING_WINDOWS_1252, 0, 0, 0, 0},
        {"utf-16le with mark", std::string("\xff\xfeH\0\xe9\0\n\0", 8), TPPIN_ENCODING_AUTO, "H\xe9\n",
         TPPIN_ENCODING_UTF16LE, 0, 0, 0, 0},
        {"utf-16be with mark and a pair", std::string("\xfe\xff\0A\xd8\x3d\xde\x00\0B", 10), TPPIN_ENCODING_AUTO, "A B",
         TPPIN_ENCODING_UTF16BE, 0, 1, 0, 0},
        {"utf-16 lone surrogate", std::string("\xff\xfe\x00\xd8x\0", 6), TPPIN_ENCODING_AUTO, " x", TPPIN_ENCODING_UTF16LE,
         0, 0, 1, 0},
        {"hyphen and ligature", "self\xe2\x80\x90" "made \xef\xac\x81ne", TPPIN_ENCODING_AUTO, "self-made fine",
         TPPIN_ENCODING_UTF8, 2, 0, 0, 0},
        {"greek and cyrillic", "\xce\xb1\xce\xb2\xce\xb3 \xd0\x96\xd1\x83\xd0\xba", TPPIN_ENCODING_AUTO, "abg Zhuk",
         TPPIN_ENCODING_UTF8, 6, 0, 0, 0},
        {"signs, arrows and boxes", "a \xe2\x89\xa5 b \xe2\x89\xa0 c \xe2\x86\x92 \xe2\x94\x80\xe2\x94\x82\xe2\x94\x8c",
         TPPIN_ENCODING_AUTO, "a >= b != c -> -|+", TPPIN_ENCODING_UTF8, 6, 0, 0, 0},
        {"no transliteration", "a\xf0\x9f\x98\x80" "b", TPPIN_ENCODING_AUTO, "a b", TPPIN_ENCODING_UTF8, 0, 1, 0, 0},
        {"combining mark", "cafe\xcc\x81!", TPPIN_ENCODING_AUTO, "cafe!", TPPIN_ENCODING_UTF8, 1, 0, 0, 0},
        {"tab and form feed", "Command line\t\tTrigproc\x0cnext", TPPIN_ENCODING_AUTO, "Command line  Trigproc next",
         TPPIN_ENCODING_AUTO, 0, 0, 0, 3},
        {"ctrl-z and nul", std::string("a\x1a" "b\0c", 5), TPPIN_ENCODING_AUTO, "a b c", TPPIN_ENCODING_AUTO, 0, 0, 0, 2},
        {"c1 control in utf-8", "\xc3\xa9\xc2\x85x", TPPIN_ENCODING_AUTO, "\xe9 x", TPPIN_ENCODING_UTF8, 0, 0, 0, 1},
        {"line ends", "a\r\nb\rc\n", TPPIN_ENCODING_AUTO, "a\r\nb\nc\n", TPPIN_ENCODING_AUTO, 0, 0, 0, 0},
        {"invalid utf-8 after valid", "\xc3\xa9 " + std::string(1100, 'x') + "\xff\xc3(", TPPIN_ENCODING_AUTO,
         "\xe9 " + std::string(1100, 'x') + "  (", TPPIN_ENCODING_UTF8, 0, 0, 2, 0},
        {"invalid utf-8 first: windows-1252", "\xe9t\xe9 \xc3\xa9", TPPIN_ENCODING_AUTO, "\xe9t\xe9 \xc3\xa9",
         TPPIN_ENCODING_WINDOWS_1252, 0, 0, 0, 0},
        {"truncated at the end", "\xc3\xa9\xe2\x80", TPPIN_ENCODING_UTF8, "\xe9 ", TPPIN_ENCODING_UTF8, 0, 0, 1, 0},
        // Each byte on its own: no lead byte here begins a valid sequence.
        {"overlong and surrogate forms", "\xc0\xaf\xed\xa0\x80", TPPIN_ENCODING_UTF8, "     ", TPPIN_ENCODING_UTF8, 0, 0,
         5, 0},
        {"windows-1252 unassigned byte", "a\x81" "b", TPPIN_ENCODING_WINDOWS_1252, "a b", TPPIN_ENCODING_WINDOWS_1252, 0,
         0, 1, 0},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.name);
        tppin_options o = Options(c.encoding);
        o.ssml = TPPIN_SSML_OFF;
        LayerHost host(c.input, &o);
        EXPECT_EQ(Visible(host.Convert()), Visible(c.expected));
        EXPECT_EQ(host.Error(), TPPIN_OK);
        // Set to -1 beforehand, so that the check for ssml 0 shows the call writes its results
        // even where it returns TPPIN_E_NOT_FOUND.
        int32_t encoding = -1, ssml = -1;
        int32_t status = tppin_detected(host.Source(), &encoding, &ssml);
        EXPECT_EQ(encoding, c.detected);
        EXPECT_EQ(status, c.detected == TPPIN_ENCODING_AUTO ? TPPIN_E_NOT_FOUND : TPPIN_OK);
        EXPECT_EQ(ssml, 0);
        tppin_counts counts = host.Counts();
        EXPECT_EQ(counts.transliterated, c.transliterated);
        EXPECT_EQ(counts.unmappable, c.unmappable);
        EXPECT_EQ(counts.replaced, c.replaced);
        EXPECT_EQ(counts.controls, c.controls);
        // A byte order mark counts as input though it is not written: the row with the UTF-8 mark
        // takes in 5 bytes and gives 2.
        EXPECT_EQ(counts.input_bytes, c.input.size());
        EXPECT_EQ(counts.output_bytes, c.expected.size());
    }
}

TEST(InputText, StrictModeStopsAtTheFirstBadByte) {
    tppin_options o = Options(TPPIN_ENCODING_UTF8, TPPIN_TAGS_AUTO, true);
    LayerHost host("First line.\nSecond \xc3\xa9 \xe2\x82 line.\n", &o);
    EXPECT_EQ(host.Convert(), "First line.\nSecond \xe9 ");
    tppin_note note{};
    EXPECT_EQ(tppin_error(host.Source(), &note), TPPIN_E_ENCODING);
    EXPECT_EQ(note.line, 2u);
    EXPECT_EQ(note.column, 10u);  // characters: S e c o n d, blank, é, blank
    // Bytes, counted from 0: 12 for the first line, 7 for "Second ", 2 for é and 1 for the blank
    // make 22, the byte E2. The error is placed where the broken sequence starts, not where it is
    // found to be broken.
    EXPECT_EQ(note.offset, 22u);
    EXPECT_STREQ(note.message, "invalid utf-8 input");
}

TEST(InputText, StrictModeDeliversTheMessagesBeforeTheError) {
    // UTF-8 has to be forced: FF is the first byte here that is not ASCII, and detection can take
    // such input for Windows-1252, as the row "invalid utf-8 first" shows.
    tppin_options o = Options(TPPIN_ENCODING_UTF8, TPPIN_TAGS_AUTO, true);
    LayerHost host("One sentence. Two sentences.\n\xff More.", &o);
    std::vector<HostMessage> messages = host.Read();
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages.back().status, TPP_E_END);
    EXPECT_EQ(host.HandedOut(), "One sentence. Two sentences.\n");
    EXPECT_EQ(host.Error(), TPPIN_E_ENCODING);
}

TEST(InputText, ModuleTagsKeptInPlainTextUnlessTextOnly) {
    const std::string tagged = "Fast \x1b\\RATE=7\\words \x1bR3slow.";
    {
        LayerHost host(tagged);
        EXPECT_EQ(host.Convert(), tagged);
        EXPECT_EQ(host.Counts().escapes, 0u);
    }
    {
        tppin_options o = Options(TPPIN_ENCODING_AUTO, TPPIN_TAGS_TEXT);
        LayerHost host(tagged, &o);
        // Each ESC turns into a blank, hence the two blanks in a row, and the rest of the tag
        // stays as text to be read.
        EXPECT_EQ(host.Convert(), "Fast  \\RATE=7\\words  R3slow.");
        EXPECT_EQ(host.Counts().escapes, 2u);
    }
    {
        // Through the module: the kept tag is a rate event, the text-only one is words.
        LayerHost kept(tagged);
        EXPECT_EQ(EventsOfKind(kept.Read(), TPP_EVENT_PROSODY).size(), 2u);
        tppin_options o = Options(TPPIN_ENCODING_AUTO, TPPIN_TAGS_TEXT);
        LayerHost text(tagged, &o);
        EXPECT_EQ(EventsOfKind(text.Read(), TPP_EVENT_PROSODY).size(), 0u);
    }
}

TEST(InputText, RegionsOfTheModulePassControlBytes) {
    // In ESC /+ and ESC /~ regions the module copies every byte: TAB stays TAB there.
    const std::string text = "a\tb \x1b/+x\ty\x1b/~\tz\x1b/+ c\td \x1b/~\t\x1b/~\t";
    LayerHost kept(text);
    // Outside a region a TAB becomes a blank. ESC /+ opens one, and the ESC /~ inside it is mere
    // content: had it opened a region of its own, the TAB between c and d, after the closing ESC
    // /+, would have stayed. Then ESC /~ opens a region that holds one TAB, the next ESC /~ closes
    // it, and the last TAB is a blank again.
    EXPECT_EQ(Visible(kept.Convert()), Visible("a b \x1b/+x\ty\x1b/~\tz\x1b/+ c d \x1b/~\t\x1b/~ "));
    tppin_options o = Options(TPPIN_ENCODING_AUTO, TPPIN_TAGS_TEXT);
    LayerHost text_only(text, &o);
    EXPECT_EQ(text_only.Convert().find('\t'), std::string::npos);
}

TEST(InputText, TabBetweenWordsPartsThemForTheModule) {
    LayerHost host("Command line\t\tTrigproc");
    std::vector<OutputEvent> words = EventsOfKind(host.Read(), TPP_EVENT_WORD);
    // Had the TABs been dropped rather than turned into blanks, "line" and "Trigproc" would be one
    // word.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(host.InputOf(words[1].srcStart, words[1].srcLen), "line");
    EXPECT_EQ(host.InputOf(words[2].srcStart, words[2].srcLen), "Trigproc");
}

TEST(InputText, BadArgumentsAreRefused) {
    tppin_options o = Options();
    o.size = 4;
    EXPECT_EQ(tppin_open_push(&o), nullptr);
    o = Options(99);
    EXPECT_EQ(tppin_open_push(&o), nullptr);
    EXPECT_EQ(tppin_open_pull(nullptr, nullptr, nullptr), nullptr);
    tppin_source *push = tppin_open_push(nullptr);
    ASSERT_NE(push, nullptr);
    tppin_span span{};
    // A negative position is invalid in itself; position 5 is merely not found, as no text has
    // been read yet.
    EXPECT_EQ(tppin_map_span(push, -1, 0, &span), TPPIN_E_INVALID);
    EXPECT_EQ(tppin_map_span(push, 5, 0, &span), TPPIN_E_NOT_FOUND);
    EXPECT_EQ(tppin_bookmark_name(push, 1), nullptr);
    tppin_phoneme phoneme{};
    EXPECT_EQ(tppin_get_phoneme(push, 0, &phoneme), TPPIN_E_NOT_FOUND);
    EXPECT_EQ(tppin_push_end(push), TPPIN_OK);
    EXPECT_EQ(tppin_push(push, "x", 1), TPPIN_E_INVALID);
    tppin_close(push);
    tppin_close(nullptr);
}

TEST(InputText, PushSourceSaysNoTextNowUntilTheEnd) {
    tppin_source *source = tppin_open_push(nullptr);
    ASSERT_NE(source, nullptr);
    char buffer[64];
    // Passed in as the room in the buffer and returned as the number of bytes written, so it has
    // to be set again before each read.
    int32_t count = sizeof buffer;
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_READ_NO_INPUT);
    ASSERT_EQ(tppin_push(source, "Caf\xc3", 4), TPPIN_OK);
    count = sizeof buffer;
    // Undecided until the character is whole and the detection has seen enough.
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_OK);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "Caf");
    count = sizeof buffer;
    // The C3 is held back as half a character. The source says no text now, not the end, because
    // more may still be pushed.
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_READ_NO_INPUT);
    ASSERT_EQ(tppin_push(source, "\xa9!", 2), TPPIN_OK);
    ASSERT_EQ(tppin_push_end(source), TPPIN_OK);
    count = sizeof buffer;
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_OK);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(count)), "\xe9!");
    count = sizeof buffer;
    // The end is reported once tppin_push_end has been called and the text before it has been
    // read.
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_READ_END);
    tppin_close(source);
}

TEST(InputText, HostReaderFailureEndsTheText) {
    struct Failing {
        static int32_t TPP_CDECL Read(void *, void *, size_t, size_t *) { return -3; }
    };
    tppin_source *source = tppin_open_pull(nullptr, &Failing::Read, nullptr);
    char buffer[16];
    int32_t count = sizeof buffer;
    // To the reader of the text a failure looks like an ordinary end; the cause has to be asked
    // for with tppin_error.
    EXPECT_EQ(tppin_read_text(source, buffer, &count), TPP_READ_END);
    tppin_note note{};
    EXPECT_EQ(tppin_error(source, &note), TPPIN_E_READ);
    EXPECT_STREQ(note.message, "the host's reader failed with status -3");
    tppin_close(source);
}

}  // namespace
