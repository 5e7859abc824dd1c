// The position map: every word event of the module maps back to that word in the input, and a
// text read in small pieces with pauses gives the module the same messages as read whole.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "input/tests/layer_host.h"
#include "input/tests/ssml_cases.h"

namespace {

// The input spans of the word events, in order.
std::vector<std::string> WordsInInput(LayerHost &host) {
    // The module has to read the whole text first, since InputOf looks up what that run mapped.
    std::vector<std::string> words;
    for (const OutputEvent &event : EventsOfKind(host.Read(), TPP_EVENT_WORD))
        words.push_back(host.InputOf(event.srcStart, event.srcLen));
    return words;
}

TEST(InputPositions, WordsOfPlainTextMapBackExactly) {
    // Expected words are raw bytes in the input's own encoding, so "hi" in UTF-16LE is four bytes.
    // Strings holding zero bytes carry an explicit length, as the literal would otherwise end at
    // the first one.
    const struct {
        const char *name;
        std::string input;
        std::vector<std::string> words;
    } cases[] = {
        {"utf-8", "Caf\xc3\xa9 self\xe2\x80\x90made \xef\xac\x81ne \xd0\x96\xd1\x83\xd0\xba.",
         {"Caf\xc3\xa9", "self\xe2\x80\x90made", "\xef\xac\x81ne", "\xd0\x96\xd1\x83\xd0\xba."}},
        {"mark and bom", "\xef\xbb\xbf" "cafe\xcc\x81 ok", {"cafe\xcc\x81", "ok"}},
        {"tabs and lines", "one\ttwo\r\nthree\x0c" "four", {"one", "two", "three", "four"}},
        {"windows-1252", "Caf\xe9 \x93quoted\x94", {"Caf\xe9", "\x93quoted\x94"}},
        {"utf-16", std::string("\xff\xfeh\0i\0 \0\xe9\0", 10), {std::string("h\0i\0", 4), std::string("\xe9\0", 2)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LayerHost host(c.input);
        EXPECT_EQ(WordsInInput(host), c.words);
    }
}

// A round trip: each word is mapped back to its input bytes, a second host converts those bytes
// alone, and the result has to equal what the first host handed out for that word.
TEST(InputPositions, EveryWordSpanConvertsToTheWordTheModuleRead) {
    // Words of every kind the layer writes: ASCII, accents, transliterations of one and of several
    // bytes, marks written as nothing, characters with none, invalid bytes, controls, line ends.
    std::string text;
    // A literal is split after a hex escape where the next letter, such as b, would be read as
    // another hex digit.
    const char *pieces[] = {"Plain", "caf\xc3\xa9", "self\xe2\x80\x90made", "\xef\xac\x81ne", "\xd0\xa9\xd1\x83\xd0\xba\xd0\xb0",
                            "cafe\xcc\x81", "a\xf0\x9f\x98\x80" "b", "x\xff" "y", "\xce\xb1\xce\xb2\xce\xb3", "end."};
    const char *between[] = {" ", "\t", "\r\n", "  ", "\x0c", "\r", "\n\n", " \x01 "};
    // Ten pieces and eight separators fall into step again after 40 rounds, so the text holds 40
    // different pairs; round 8, for example, joins the Greek word with a space.
    for (int i = 0; i < 40; ++i) text += std::string(pieces[i % 10]) + between[i % 8];
    tppin_options utf8;
    tppin_options_init(&utf8);
    utf8.encoding = TPPIN_ENCODING_UTF8;  // detection would take the invalid byte for Windows-1252
    LayerHost host(text, &utf8);
    std::vector<OutputEvent> words = EventsOfKind(host.Read(), TPP_EVENT_WORD);
    // Without this, a run that found no words would pass the loop below.
    ASSERT_GE(words.size(), 40u);
    for (const OutputEvent &word : words) {
        std::string inInput = host.InputOf(word.srcStart, word.srcLen);
        tppin_options o;
        tppin_options_init(&o);
        o.encoding = TPPIN_ENCODING_UTF8;
        o.ssml = TPPIN_SSML_OFF;
        LayerHost alone(inInput, &o);
        // Event positions count the bytes the layer wrote, so they index HandedOut directly,
        // whereas InputOf translates them to input bytes.
        EXPECT_EQ(Visible(alone.Convert()), Visible(host.HandedOut().substr(static_cast<size_t>(word.srcStart),
                                                                           static_cast<size_t>(word.srcLen))))
            << Visible(inInput);
    }
}

TEST(InputPositions, WordsOfSsmlMapBackAcrossMarkup) {
    const std::string document =
        "<?xml version=\"1.0\"?>\n<speak>Caf&#233; Hel<!-- a comment -->lo <![CDATA[wor]]>ld\n"
        "  <emphasis>big</emphasis> &amp;co <sub alias=\"Doctor\">Dr.</sub> x\xce\xb1" "y</speak>";
    LayerHost host(document);
    // A span runs from the source of the first character to that of the last, with the markup
    // between them: the comment stays inside Hello, and world takes in the end of its CDATA
    // section but not the start. The text of an alias has no characters of its own in the content,
    // so Doctor maps to the sub start tag.
    EXPECT_EQ(WordsInInput(host),
              (std::vector<std::string>{"Caf&#233;", "Hel<!-- a comment -->lo", "wor]]>ld", "big", "&amp;co",
                                        "<sub alias=\"Doctor\">", "x\xce\xb1" "y"}));
}

// UTF-8 text of characters below U+0100 as UTF-16LE.
std::string Utf16(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // A two-byte character is rebuilt from its lead and continuation bytes: C3 A9 gives 3 << 6
        // | 0x29, which is E9. The increment steps over the second byte.
        unsigned c = b < 0x80 ? b : ((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
        out += static_cast<char>(c);
        out += '\0';
    }
    return out;
}

TEST(InputPositions, WordsOfUtf16SsmlMapBack) {
    const std::string body = "<speak>Caf\xc3\xa9 <s>au <!-- c --> lait</s> &amp;co</speak>";
    LayerHost host("\xff\xfe" + Utf16(body));
    std::vector<std::string> expected;
    // Spans point into the UTF-16 input, so the expected words are encoded the same way, without
    // the byte order mark.
    for (const char *word : {"Caf\xc3\xa9", "au", "lait", "&amp;co"}) expected.push_back(Utf16(word));
    EXPECT_EQ(WordsInInput(host), expected);
}

TEST(InputPositions, LinesAndColumns) {
    LayerHost host("first line\n  s\xc3\xa9" "cond\tword\r\nthird");
    std::vector<HostMessage> messages = host.Read();
    std::vector<tppin_span> spans;
    for (const OutputEvent &event : EventsOfKind(messages, TPP_EVENT_WORD)) {
        tppin_span span{};
        ASSERT_EQ(tppin_map_span(host.Source(), event.srcStart, event.srcLen, &span), TPPIN_OK);
        spans.push_back(span);
    }
    // Stops on a wrong count, as the loop below indexes five spans.
    ASSERT_EQ(spans.size(), 5u);
    const uint64_t expected[5][4] = {{0, 5, 1, 1}, {6, 4, 1, 7}, {13, 7, 2, 3}, {21, 4, 2, 10}, {27, 5, 3, 1}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(spans[i].offset, expected[i][0]);
        EXPECT_EQ(spans[i].length, expected[i][1]);
        EXPECT_EQ(spans[i].line, expected[i][2]);
        EXPECT_EQ(spans[i].column, expected[i][3]);
    }
    // The end of the text, and forgetting what was mapped.
    tppin_span end{};
    uint64_t total = host.Counts().output_bytes;
    // An empty span at the total output length is found and gives the place after the last
    // character: "third" fills columns 1 to 5, hence column 6.
    ASSERT_EQ(tppin_map_span(host.Source(), static_cast<int32_t>(total), 0, &end), TPPIN_OK);
    EXPECT_EQ(end.offset, host.Input().size());
    EXPECT_EQ(end.line, 3u);
    EXPECT_EQ(end.column, 6u);
    tppin_span span{};
    EXPECT_EQ(tppin_map_span(host.Source(), static_cast<int32_t>(total) + 1, 0, &span), TPPIN_E_NOT_FOUND);
    // The lookups of early words have to come before this call: afterwards position 0 is not
    // found, while 22 still is.
    tppin_forget_before(host.Source(), 20);
    EXPECT_EQ(tppin_map_span(host.Source(), 0, 1, &span), TPPIN_E_NOT_FOUND);
    EXPECT_EQ(tppin_map_span(host.Source(), 22, 4, &span), TPPIN_OK);
    // The accented letter is two bytes in the input and one in the output, so output byte 22 is
    // input byte 23.
    EXPECT_EQ(span.offset, 23u);
}

TEST(InputPositions, LinesAndColumnsOfSsmlText) {
    // Text that runs on over line ends (LF, CR, CR LF), in one piece and in pieces of 3 bytes.
    const std::string document = "<speak>one\ntw\xc3\xb6\n  three\rfour\r\nfive</speak>";
    const uint64_t expected[5][4] = {{7, 3, 1, 8}, {11, 4, 2, 1}, {18, 5, 3, 3}, {24, 4, 4, 1}, {30, 4, 5, 1}};
    for (const std::vector<size_t> &pieces : {std::vector<size_t>{}, std::vector<size_t>{3}}) {
        SCOPED_TRACE(pieces.size());
        LayerHost host(document, nullptr, pieces);
        std::vector<HostMessage> messages = host.Read();
        std::vector<OutputEvent> words = EventsOfKind(messages, TPP_EVENT_WORD);
        ASSERT_EQ(words.size(), 5u);
        for (size_t i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            tppin_span span{};
            ASSERT_EQ(tppin_map_span(host.Source(), words[i].srcStart, words[i].srcLen, &span), TPPIN_OK);
            EXPECT_EQ(span.offset, expected[i][0]);
            EXPECT_EQ(span.length, expected[i][1]);
            EXPECT_EQ(span.line, expected[i][2]);
            EXPECT_EQ(span.column, expected[i][3]);
        }
    }
}

// Everything a run gives a host: the messages and the input span of every event.
std::string RunAll(const std::string &input, std::vector<size_t> pieces, bool stall) {
    LayerHost host(input, nullptr, std::move(pieces), stall);
    std::vector<HostMessage> messages = host.Read();
    std::string all = DescribeAll(messages);
    for (const HostMessage &message : messages)
        for (const OutputEvent &event : message.events) {
            tppin_span span{};
            tppin_map_span(host.Source(), event.srcStart, event.srcLen, &span);
            all += std::to_string(span.offset) + "+" + std::to_string(span.length) + "@" + std::to_string(span.line) + ":" +
                   std::to_string(span.column) + " ";
        }
    // The error code joins the string, so runs with the same messages but different errors do not
    // compare equal.
    return all + " error " + std::to_string(host.Error());
}

// The line and column (from 1, the column in characters) of a byte offset in UTF-8 text, counted
// here without the parser: LF, CR LF and a lone CR end a line.
std::pair<uint64_t, uint64_t> LineAndColumn(const std::string &text, uint64_t offset) {
    uint64_t line = 1, column = 1;
    for (uint64_t i = 0; i < offset && i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            // Continuation bytes, 10xxxxxx in binary, add nothing, so a multi-byte character is
            // one column.
            ++column;
        }
    }
    return {line, column};
}

// A document of sentences in <s> and <prosody>, its text running over line ends of every kind,
// with doubled spaces, spaces before line ends, references, comments and CDATA, longer than the
// pieces the layer reads and hands the parser.
std::string LongDocument() {
    const char *const lines[] = {"The family of Dashwood had long been settled in Sussex.  Their estate\n",
                                 "was large, and their residence \nwas at Norland Park, caf\xc3\xa9 \xe2\x80\x94 in\r\n",
                                 "the centre of their property,\rwhere &amp; for many <!-- note -->gener<![CDATA[at\nions]]>,\n",
                                 "\tthey had lived &#233;t\xc3\xa9 in so respectable a manner.  \n\n"};
    const char *const rates[] = {"fast", "slow", "medium"};
    std::string document = "<?xml version=\"1.0\"?>\n<speak version=\"1.1\">\n";
    // Rates repeat every 3 sentences and the order of the lines every 4, so a combination of the
    // two returns after 12.
    for (int i = 0; document.size() < 70000; ++i) {
        document += std::string("<s><prosody rate=\"") + rates[i % 3] + "\">";
        for (int k = 0; k < 4; ++k) document += lines[(i + k) % 4];
        document += "</prosody></s>";
        if (i % 5 == 0) document += "\n";
    }
    return document + "\n</speak>\n";
}

TEST(InputPositions, EveryWordOfALongDocumentHasItsLineAndColumn) {
    const std::string document = LongDocument();
    // A prosody start tag here has at least 21 bytes, so pieces of 7 cut it at least twice. The
    // empty list is the run in one go.
    for (const std::vector<size_t> &pieces : {std::vector<size_t>{}, std::vector<size_t>{4093}, std::vector<size_t>{7}}) {
        SCOPED_TRACE(pieces.empty() ? 0 : pieces[0]);
        LayerHost host(document, nullptr, pieces);
        std::vector<OutputEvent> words = EventsOfKind(host.Read(), TPP_EVENT_WORD);
        ASSERT_GT(words.size(), 8000u);
        size_t wrong = 0;
        for (const OutputEvent &word : words) {
            tppin_span span{};
            ASSERT_EQ(tppin_map_span(host.Source(), word.srcStart, word.srcLen, &span), TPPIN_OK);
            const std::pair<uint64_t, uint64_t> expected = LineAndColumn(document, span.offset);
            if (span.line != expected.first || span.column != expected.second) {
                // The first five mismatches are described; the count checked below covers the
                // rest.
                if (++wrong <= 5)
                    ADD_FAILURE() << "at " << span.offset << " " << span.line << ":" << span.column << ", counted "
                                  << expected.first << ":" << expected.second;
            }
            // The span starts at the word's first character, never on markup or blank space.
            const char first = document[span.offset];
            EXPECT_TRUE(first != ' ' && first != '\n' && first != '\r' && first != '\t' && first != '>') << span.offset;
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(host.Error(), TPPIN_OK);
    }
}

TEST(InputPositions, ALongDocumentInPiecesGivesWhatTheWholeGives) {
    std::string document = LongDocument();
    // Cuts after the first sentence end at or beyond byte 20000. The 4 keeps that closing tag, and
    // the root's closing tag is added so that the markup stays balanced. One-byte pieces with
    // stalls make a long text costly.
    document = document.substr(0, document.find("</s>", 20000) + 4) + "</speak>";
    const std::string whole = RunAll(document, {}, false);
    // These two checks look at the reference run itself: without them, runs that all failed in the
    // same way would count as equal.
    EXPECT_GT(whole.size(), document.size());
    EXPECT_NE(whole.find(" error 0"), std::string::npos);
    for (size_t piece : {1, 7, 4093}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(RunAll(document, {piece}, true), whole);
    }
}

// The input span of every byte the layer hands the module, read through the layer alone.
std::string MapOfEveryByte(const std::string &input, std::vector<size_t> pieces) {
    LayerHost host(input, nullptr, std::move(pieces));
    // The output is cut up as well: the text is taken through a buffer of 61 bytes, with no module
    // involved.
    const std::string out = host.Convert(61);
    std::string all = out + "\n";
    for (size_t i = 0; i < out.size(); ++i) {
        tppin_span span{};
        // Asking for one byte at a time shows a wrong position inside a word, which the span of
        // the whole word could hide.
        tppin_map_span(host.Source(), static_cast<int32_t>(i), 1, &span);
        all += std::to_string(span.offset) + "+" + std::to_string(span.length) + "@" + std::to_string(span.line) + ":" +
               std::to_string(span.column) + " ";
    }
    return all;
}

TEST(InputPositions, EveryByteMapsAlikeWholeAndInPieces) {
    std::string longDocument = LongDocument();
    // The map is asked once per output byte in each of five runs, hence the earlier cut, near byte
    // 6000.
    longDocument = longDocument.substr(0, longDocument.find("</s>", 6000) + 4) + "</speak>";
    const std::string inputs[] = {
        // Text of an entity: of the reference's own bytes, and with a line end, before a line end of the document.
        "<?xml version=\"1.0\"?><!DOCTYPE speak [<!ENTITY e \"<![CDATA[&e;]]>&#10;x\">]><speak>one &e;\ntwo &e;\n\nthree</speak>",
        "<speak>a\rb\r\nc\n d  e \n\tf&#10;g&amp;\nh</speak>",
        longDocument,
    };
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        const std::string whole = MapOfEveryByte(input, {});
        for (size_t piece : {1, 2, 7, 4093}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(MapOfEveryByte(input, {piece}), whole);
        }
    }
}

TEST(InputPositions, ErrorsCarryTheirLineAndColumn) {
    LayerHost host("<speak>\n  caf\xc3\xa9 <s>ok</s>\n  &undefined;\n</speak>");
    // The text is not needed; converting drives the layer as far as the undefined reference.
    host.Convert();
    tppin_note note{};
    EXPECT_EQ(tppin_error(host.Source(), &note), TPPIN_E_MARKUP);
    EXPECT_EQ(note.line, 3u);
    EXPECT_EQ(note.column, 3u);
    EXPECT_EQ(note.offset, 28u);
}

TEST(InputPositions, PiecesWithPausesGiveWhatTheWholeGives) {
    // The inputs differ in what a cut can split: multi-byte characters, CR LF, UTF-16 units, a run
    // of 1500 letters, escape sequences. The broken document is included because RunAll compares
    // the error as well.
    std::vector<std::string> inputs = {
        "Caf\xc3\xa9 au lait. Self\xe2\x80\x90made \xef\xac\x81ne.\r\n\r\nNew paragraph\there \xf0\x9f\x98\x80 end",
        "Windows \xe9t\xe9 \x93quoted\x94 text.\nSecond line.",
        std::string("\xfe\xff\0H\0i\0.\0 \0\xe9\0\n", 14),
        std::string(1500, 'a') + " \xc3\xa9t\xc3\xa9 " + "\xff tail",
        "<speak>Broken <s>document</p> after",
        "Spell \x1b/+a\tb\x1b/+ c\td \x1b\\RATE=7\\ e\x1b/~\x0c\x1b/~.",
    };
    for (const SsmlCase &c : RecommendationCases()) inputs.push_back(c.document);
    for (const std::string &input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        const std::string whole = RunAll(input, {}, false);
        // Pieces of 1 separate the bytes of every multi-byte character and every CR LF; 2 and 7
        // cut at other places.
        for (size_t piece : {1, 2, 7}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(RunAll(input, {piece}, true), whole);
        }
    }
}

}  // namespace
