// SSML documents through the layer and the module: the Recommendation's examples, values, hostile input.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/tests/layer_host.h"
#include "input/ssml_values.h"
#include "input/tests/ssml_cases.h"

namespace {

TEST(InputSsml, RecommendationExamples) {
    for (const SsmlCase &c : RecommendationCases()) {
        SCOPED_TRACE(c.section);
        LayerHost host(c.document);
        std::vector<HostMessage> messages = host.Read();
        EXPECT_EQ(host.Error(), TPPIN_OK);
        EXPECT_EQ(Visible(host.HandedOut()), Visible(c.expected));
        std::string names;
        // Bookmark numbers start at 1 and the first null name ends the loop, so a gap in the
        // numbering would cut the list short. Names "a" and "b" come out as "a|b", the form of the
        // case's bookmarks field.
        for (int32_t n = 1; tppin_bookmark_name(host.Source(), n); ++n)
            names += std::string(n > 1 ? "|" : "") + tppin_bookmark_name(host.Source(), n);
        EXPECT_EQ(names, c.bookmarks);
        EXPECT_EQ(tppin_warning_count(host.Source()), c.warnings);
        int32_t encoding = 0, ssml = 0;
        EXPECT_EQ(tppin_detected(host.Source(), &encoding, &ssml), TPPIN_OK);
        EXPECT_EQ(ssml, 1);
        // The module reads it all: every text ends with the end status.
        ASSERT_FALSE(messages.empty());
        // back() on an empty vector is undefined, so the ASSERT above has to stand first. It
        // leaves the whole test, not just this case.
        EXPECT_EQ(messages.back().status, TPP_E_END);
    }
}


// What the module reads for a small document, and the run's error.
std::string ReadDocument(const std::string &body, int32_t *error = nullptr, const tppin_options *options = nullptr) {
    LayerHost host("<speak>" + body + "</speak>", options);
    std::string out = host.Convert();
    if (error) *error = host.Error();
    return out;
}

TEST(InputSsml, ValuesOnTheModuleScales) {
    using Step = bool (*)(std::string_view, int, int &);
    // Signed values move from the current step: "+40Hz" takes pitch 4 to 6 and "-50%" takes rate 6
    // to 2. Unsigned ones set the step whatever it was: "120Hz" gives 5 from 2, and "200%" gives
    // rate 9 from 3. A percentage without a sign is good for rate but refused for pitch, as "20%"
    // shows. Refused rows repeat the current step as the expected one.
    const struct {
        Step step;
        const char *value;
        int current;
        bool ok;
        int expected;
    } cases[] = {
        {tppin::RateStep, "x-slow", 5, true, 1},  {tppin::RateStep, "fast", 2, true, 7},
        {tppin::RateStep, "default", 8, true, 5}, {tppin::RateStep, "200%", 3, true, 9},
        {tppin::RateStep, "50%", 5, true, 1},     {tppin::RateStep, "+19%", 6, true, 7},
        {tppin::RateStep, "-50%", 6, true, 2},    {tppin::RateStep, "1.5", 5, true, 7},
        {tppin::RateStep, "quick", 5, false, 5},  {tppin::RateStep, "-150%", 5, false, 5},
        {tppin::PitchStep, "x-high", 5, true, 9}, {tppin::PitchStep, "+20%", 5, true, 7},
        {tppin::PitchStep, "-4st", 5, true, 3},   {tppin::PitchStep, "+40Hz", 4, true, 6},
        {tppin::PitchStep, "240Hz", 5, true, 9},  {tppin::PitchStep, "120Hz", 2, true, 5},
        {tppin::PitchStep, "20%", 5, false, 5},   {tppin::VolumeStep, "soft", 5, true, 3},
        {tppin::VolumeStep, "+6dB", 5, true, 7},  {tppin::VolumeStep, "-30dB", 5, true, 1},
        {tppin::VolumeStep, "silent", 5, true, 1}, {tppin::VolumeStep, "50", 9, true, 5},
        {tppin::VolumeStep, "loudly", 5, false, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        // Starts at the current step, so that a refused value can be seen to leave the result
        // untouched: "quick" returns false and step is still 5.
        int step = c.current;
        EXPECT_EQ(c.step(c.value, c.current, step), c.ok);
        EXPECT_EQ(step, c.expected);
    }
    uint32_t ms = 0;
    EXPECT_TRUE(tppin::BreakTime("1.5s", ms));
    EXPECT_EQ(ms, 1500u);
    EXPECT_TRUE(tppin::BreakTime(" 250ms ", ms));
    EXPECT_EQ(ms, 250u);
    EXPECT_FALSE(tppin::BreakTime("-1s", ms));
    EXPECT_FALSE(tppin::BreakTime("3", ms));
    EXPECT_TRUE(tppin::BreakStrength("x-strong", ms));
    EXPECT_EQ(ms, 1200u);
    EXPECT_FALSE(tppin::BreakStrength("huge", ms));
}

TEST(InputSsml, ProsodyIsRestoredAtEachEndTag) {
    // "fast" and "loud" are both 7 and "slow" is 3. The inner end tag goes back to the 7 of the
    // element around it, not to the default 5. Volume gets no second tag there because the inner
    // element did not change it; the outer end brings both back to 5.
    EXPECT_EQ(ReadDocument("<prosody rate=\"fast\" volume=\"loud\">a <prosody rate=\"slow\">b</prosody> c</prosody> d"),
              // Each setting's tags stand right before the next word it applies to.
              "\x1bR7\x1bV7a \x1bR3b \x1bR7c \x1bR5\x1bV5d");
    // Before a digit, which would join a short tag's number, the long forms stand.
    EXPECT_EQ(ReadDocument("<prosody pitch=\"high\">1984</prosody> <prosody rate=\"slow\">\u00bd</prosody>"),
              "\x1b\\PIT=7\\1984 \x1b\\RATE=3\\\x1b\\PIT=5\\\xbd");
    // A value not understood keeps the setting and is a warning; an unchanged one writes no tag.
    LayerHost host("<speak><prosody rate=\"quick\" pitch=\"medium\">same</prosody></speak>");
    EXPECT_EQ(host.Convert(), "same");
    ASSERT_EQ(tppin_warning_count(host.Source()), 1);
    tppin_note note{};
    tppin_get_warning(host.Source(), 0, &note);
    EXPECT_STREQ(note.message, "<prosody> rate=\"quick\" is not understood");
    EXPECT_EQ(note.line, 1u);
    // Columns count from 1: the speak tag fills 1 to 7, so 8 is the start of the prosody tag, not
    // of the attribute at fault.
    EXPECT_EQ(note.column, 8u);
}

TEST(InputSsml, SkippedAndSubstitutedContent) {
    // The one blank read is the one between the metadata and lexicon elements: skipped elements
    // add none of their own, and the text inside metadata goes with it, nested element included.
    EXPECT_EQ(ReadDocument("a<meta name=\"x\" content=\"y\"/><metadata>no <b>never</b></metadata> <lexicon uri=\"l.pls\"/>b"),
              "a b");
    EXPECT_EQ(ReadDocument("The <sub alias=\"Dr.\">doctor</sub> came"), "The Dr. came");
    EXPECT_EQ(ReadDocument("<unknown>read</unknown> <lang xml:lang=\"fr\">oui</lang>"), "read oui");
    // A break of no length must not part the word, so not even a blank is written for it.
    EXPECT_EQ(ReadDocument("x<break time=\"0s\"/>y<break strength=\"none\"/>z"), "xyz");
}

TEST(InputSsml, PhonemesAreKeptForTheHost) {
    LayerHost host("<speak>You say <prosody rate=\"fast\"><phoneme alphabet=\"x-sampa\" ph=\"t@&quot;meIt@U\">"
                   "tomato</phoneme></prosody>.</speak>");
    EXPECT_EQ(host.Convert(), "You say \x1bR7tomato\x1bR5.");
    ASSERT_EQ(tppin_phoneme_count(host.Source()), 1);
    tppin_phoneme phoneme{};
    ASSERT_EQ(tppin_get_phoneme(host.Source(), 0, &phoneme), TPPIN_OK);
    EXPECT_STREQ(phoneme.ph, "t@\"meIt@U");
    EXPECT_STREQ(phoneme.alphabet, "x-sampa");
    // Eight bytes of "You say " and three of ESC R7 come first, 8 + 3 = 11. The range counts bytes
    // of the converted text, tags included, and InputOf below leads from it back to the document.
    EXPECT_EQ(phoneme.start, 11);  // after the rate tag
    EXPECT_EQ(phoneme.length, 6);
    EXPECT_EQ(host.InputOf(phoneme.start, phoneme.length), "tomato");
}

TEST(InputSsml, TextInADocumentIsAlwaysText) {
    // The module's tag syntax without ESC is only text; ESC cannot be in an XML document at all.
    LayerHost host("<speak>\\RATE=9\\ fast</speak>");
    std::vector<HostMessage> messages = host.Read();
    EXPECT_EQ(EventsOfKind(messages, TPP_EVENT_PROSODY).size(), 0u);
    int32_t error = 0;
    // The text of the run that breaks off is not delivered: only what came before its markup.
    EXPECT_EQ(ReadDocument("<s>sentence</s>before \x1bR9 after", &error), "sentence \x1b" "E");
    EXPECT_EQ(error, TPPIN_E_MARKUP);
    EXPECT_EQ(ReadDocument("before &#27;R9 after", &error), "");
    EXPECT_EQ(error, TPPIN_E_MARKUP);
    // The opt-in: a processing instruction written as the module's long tag.
    EXPECT_EQ(ReadDocument("a <?tpp RATE=8?>b", &error), "a b");
    tppin_options keep;
    tppin_options_init(&keep);
    keep.module_tags = TPPIN_TAGS_KEEP;
    // Only the first instruction becomes a tag. The second holds a backslash, the character that
    // closes a long tag, and is dropped with no error.
    EXPECT_EQ(ReadDocument("a <?tpp RATE=8?>b <?tpp X=\\1?>c", &error, &keep), "a \x1b\\RATE=8\\b c");
    EXPECT_EQ(error, TPPIN_OK);
}

TEST(InputSsml, MalformedDocumentReportsWhereAndKeepsWhatCameBefore) {
    LayerHost host("<speak>\n  <s>First sentence.</s>\n  <s>Second one.</p>\n  <s>Never read.</s>\n</speak>\n");
    std::vector<HostMessage> messages = host.Read();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "First sentence.");
    EXPECT_EQ(messages.back().status, TPP_E_END);
    tppin_note note{};
    EXPECT_EQ(tppin_error(host.Source(), &note), TPPIN_E_MARKUP);
    EXPECT_EQ(note.line, 3u);
    EXPECT_EQ(note.column, 19u);
    EXPECT_STREQ(note.message, "mismatched tag");
    EXPECT_EQ(host.HandedOut().find("Never"), std::string::npos);
}

TEST(InputSsml, NothingIsReadAfterTheRootElement) {
    LayerHost host("<speak>a</speak>\n  <!-- fine -->\n junk \x01 <s>b</s>");
    EXPECT_EQ(host.Convert(), "a");
    EXPECT_EQ(host.Error(), TPPIN_OK);
    ASSERT_EQ(tppin_warning_count(host.Source()), 1);
    tppin_note note{};
    tppin_get_warning(host.Source(), 0, &note);
    EXPECT_STREQ(note.message, "what follows the end of the document is not read");
    // Offsets count from 0: the root element takes bytes 0 to 15, a line feed and two blanks 16 to
    // 18. So the warning points at the comment, the first thing after the root that is not white
    // space; white space alone, as in the next document, earns no warning.
    EXPECT_EQ(note.offset, 19u);
    LayerHost blank("<speak/>\n\n");
    EXPECT_EQ(blank.Convert(), "");
    EXPECT_EQ(tppin_warning_count(blank.Source()), 0);
}

TEST(InputSsml, HostileDocumentsAreRefused) {
    // Entities that expand a billion times: refused long before.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE speak [\n<!ENTITY lol \"lol\">\n";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    // Each level is ten of the one before: lol1 is 10 copies, lol2 is 100 and lol9 is
    // 1,000,000,000, or three billion bytes from a document of less than a kilobyte.
    for (int i = 2; i <= 9; ++i) {
        std::string previous = "&lol" + std::to_string(i - 1) + ";";
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += previous;
        laughs += "\">\n";
    }
    laughs += "]>\n<speak>&lol9;</speak>\n";
    auto started = std::chrono::steady_clock::now();
    LayerHost bomb(laughs);
    std::string out = bomb.Convert();
    EXPECT_EQ(bomb.Error(), TPPIN_E_REFUSED);
    EXPECT_LT(out.size(), 2000000u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));  // a hang, not a speed test

    // External entities and DTDs are never loaded.
    LayerHost external("<?xml version=\"1.0\"?>\n<!DOCTYPE speak SYSTEM \"http://example.invalid/ssml.dtd\" [\n"
                       "<!ENTITY secret SYSTEM \"file:///etc/passwd\">\n]>\n<speak>a &secret; b</speak>");
    // The entity stands for nothing, and the blanks on either side of it are read as one. Leaving
    // it unloaded is no error.
    EXPECT_EQ(external.Convert(), "a b");
    EXPECT_EQ(external.Error(), TPPIN_OK);

    // Nesting without end, and one comment without end.
    std::string deep = "<speak>";
    for (int i = 0; i < 100000; ++i) deep += "<s>";
    LayerHost nested(deep + "x");
    nested.Convert();
    EXPECT_EQ(nested.Error(), TPPIN_E_REFUSED);
    LayerHost comment("<speak>a <!--" + std::string(3 << 20, 'c'));
    comment.Convert();
    EXPECT_EQ(comment.Error(), TPPIN_E_REFUSED);
}

TEST(InputSsml, EncodingsOfDocuments) {
    const std::string body = "<speak>caf\xc3\xa9 \xe2\x80\x90 &#x3b1;</speak>";
    EXPECT_EQ(LayerHost(body).Convert(), "caf\xe9 - a");
    LayerHost windows("<?xml version=\"1.0\" encoding=\"windows-1252\"?><speak>caf\xe9 \x93q\x94</speak>");
    EXPECT_EQ(windows.Convert(), "caf\xe9 \x93q\x94");
    int32_t encoding = 0, ssml = 0;
    tppin_detected(windows.Source(), &encoding, &ssml);
    EXPECT_EQ(encoding, TPPIN_ENCODING_WINDOWS_1252);
    std::string utf16("\xff\xfe", 2);
    for (char c : std::string("<speak>caf")) utf16 += std::string{c, '\0'};
    // Nine characters of two bytes each make 18. The length has to be given, since the string
    // constructor would otherwise stop at the first zero byte.
    utf16 += std::string("\xe9\0<\0/\0s\0p\0e\0a\0k\0>\0", 18);
    LayerHost wide(utf16);
    EXPECT_EQ(wide.Convert(), "caf\xe9");
    tppin_detected(wide.Source(), &encoding, &ssml);
    EXPECT_EQ(encoding, TPPIN_ENCODING_UTF16LE);
    EXPECT_EQ(ssml, 1);
    // Not SSML: plain text that only mentions it.
    LayerHost plain("I <speak> plainly");
    EXPECT_EQ(plain.Convert(), "I <speak> plainly");
}

}  // namespace
