// Long runs and long tokens: runs of blanks and blank lines, line feeds inside a long tag, and
// tokens that a pause or a NUL byte cuts at any offset, read as the rules define them whatever
// the pieces they arrive in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

const ModuleApi &M() { return Module(); }
const std::string ESC = "\x1b";

struct Serving {
    std::vector<size_t> pieces;  // empty: as much as the module asks for
    bool stall;                  // "no text now" before every piece after the first
};

const Serving kWhole{{}, false};
const Serving kServings[] = {{{1}, false}, {{1}, true}, {{16}, true}, {{7, 3}, true}, {{8192}, true}};

// Every message of text as the host sees it (with word events), and the texts joined.
struct Reading {
    std::vector<std::string> messages;
    std::string joined;
};

Reading Read(const std::string &text, const Serving &serving) {
    TestHost host;
    int32_t handle = host.Open();
    EXPECT_GT(handle, 0);
    const char *mask[] = {"Ms", "65535"};
    EXPECT_EQ(M().command(handle, 2, mask, 0, nullptr), TPP_OK);
    host.SetText(text, serving.pieces, serving.stall);
    Reading reading;
    for (const HostMessage &message : host.ReadAll(handle, 100000, 1000000)) {
        reading.messages.push_back(Describe(message));
        if (message.status == TPP_OK) reading.joined += message.text;
    }
    EXPECT_EQ(reading.messages.empty() ? "" : reading.messages.back().substr(0, 2), "-5");
    M().close(handle);
    EXPECT_EQ(host.LiveBlocks(), 0u);
    return reading;
}

// The reading of text must not depend on how it is served; returns the reading of it whole.
Reading ReadEveryWay(const std::string &text, const std::string &name) {
    Reading whole = Read(text, kWhole);
    for (const Serving &serving : kServings) {
        Reading other = Read(text, serving);
        EXPECT_EQ(other.messages, whole.messages)
            << name << ": pieces of " << serving.pieces[0] << (serving.stall ? " with pauses" : "");
    }
    return whole;
}

// The source positions of the word events, in order.
std::vector<int32_t> WordStarts(const std::string &text) {
    TestHost host;
    int32_t handle = host.Open();
    const char *mask[] = {"Ms", "65535"};
    M().command(handle, 2, mask, 0, nullptr);
    host.SetText(text);
    std::vector<int32_t> starts;
    for (const HostMessage &message : host.ReadAll(handle))
        for (const OutputEvent &event : message.events)
            if (event.kind == TPP_EVENT_WORD) starts.push_back(event.srcStart);
    M().close(handle);
    return starts;
}

std::string Alternating(size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) out += i % 2 ? '\xA0' : ' ';
    return out;
}

// Each blank and each single line end gives one space; two line ends with only blanks before
// each end the chunk and give nothing; a carriage return alone is dropped.
TEST(LongRuns, BlankRunsGiveOneSpaceEach) {
    const std::string s3000(3000, ' '), s2000(2000, ' ');
    struct Case {
        const char *name;
        std::string text, joined;
    } cases[] = {
        {"spaces between words", "alpha" + std::string(20000, ' ') + "beta", "alpha" + std::string(20000, ' ') + "beta"},
        {"no-break spaces", "alpha" + std::string(3000, '\xA0') + "beta", "alpha" + s3000 + "beta"},
        {"both before CR LF", "alpha" + Alternating(3000) + "\r\nbeta", "alpha" + s3000 + " beta"},
        {"after a line feed", "alpha\n" + s3000 + "beta", "alpha " + s3000 + "beta"},
        {"around a lone CR", "alpha" + s2000 + "\r" + s2000 + "beta", "alpha" + s2000 + s2000 + "beta"},
        {"blank lines", "alpha" + s2000 + "\r\n" + s2000 + "\r\n" + s2000 + "beta", "alpha" + s2000 + "beta"},
        {"blank lines of LF", "alpha" + s2000 + "\n\n" + s2000 + "\n" + s2000 + "beta", "alpha" + s2000 + "beta"},
        {"at the end of the text", "alpha" + s3000, "alpha" + s3000},
        {"line end at the end", "alpha" + s3000 + "\n", "alpha" + s3000 + " "},
        {"blank line at the end", "alpha" + s3000 + "\n" + s2000 + "\r\n", "alpha"},
        {"NUL bytes", "alpha" + std::string(3000, '\0') + " " + std::string(3000, '\0') + "beta", "alpha beta"},
        {"NUL bytes at the end", "alpha" + std::string(3000, '\0'), "alpha"},
        {"spaces in many lines", [] {
             std::string text;
             for (int i = 0; i < 20; ++i) text += std::string(500, ' ') + "w\r\n";
             return text;
         }(),
         [] {
             std::string joined;
             for (int i = 0; i < 20; ++i) joined += std::string(500, ' ') + "w ";
             return joined;
         }()},
    };
    for (const Case &c : cases) {
        Reading reading = ReadEveryWay(c.text, c.name);
        EXPECT_EQ(reading.joined, c.joined) << c.name;
    }
}

// Every word after a long run starts where the text has it.
TEST(LongRuns, WordsAfterRunsKeepTheirSourcePositions) {
    std::string text = "one" + std::string(5000, ' ') + "two\n" + Alternating(3001) + "three" + ESC + "\\" +
                       std::string(4000, '\n') + "XYZ\\ four " + ESC + "\\" + std::string(4000, '\n') +
                       "RATE=5\\five";
    std::vector<int32_t> expected;
    for (const char *word : {"one", "two", "three", "four", "five"})
        expected.push_back(static_cast<int32_t>(text.find(word)));
    EXPECT_EQ(WordStarts(text), expected);
}

// Line feeds in a long tag's name are dropped whether a tag name follows them or not.
TEST(LongRuns, LineFeedRunsInLongTags) {
    std::string lf(5000, '\n');
    struct Case {
        const char *name;
        std::string text, joined;
    } cases[] = {
        {"before an unknown name", "a " + ESC + "\\" + lf + "XYZ=5\\b", "a b"},
        {"before a known name", "a " + ESC + "\\" + lf + "RATE=5\\b", "a b"},
        {"before the closing backslash", "a " + ESC + "\\" + lf + "\\b", "a b"},
        {"up to the end", "a " + ESC + "\\" + lf, "a "},
        {"with blanks among them", "a " + ESC + "\\" + lf + " \r\n" + lf + "\xA0" + lf + "RATE=5\\b", "a b"},
        {"runs in many tags", [&] {
             std::string text;
             for (int i = 0; i < 10; ++i) text += "w" + ESC + "\\" + std::string(300 + i, '\n') + "X\\ ";
             return text;
         }(),
         [] {
             std::string joined;
             for (int i = 0; i < 10; ++i) joined += "w ";
             return joined;
         }()},
    };
    for (const Case &c : cases) {
        Reading reading = ReadEveryWay(c.text, c.name);
        EXPECT_EQ(reading.joined, c.joined) << c.name;
    }
    // The rate tag after the run makes its prosody event as it does without the run.
    auto prosody = [](const Reading &reading) {
        size_t events = 0;
        for (const std::string &message : reading.messages)
            for (size_t at = message.find(" 16="); at != std::string::npos; at = message.find(" 16=", at + 1)) ++events;
        return events;
    };
    size_t withRun = prosody(Read("a " + ESC + "\\" + lf + "RATE=5\\b", kWhole));
    EXPECT_GE(withRun, 1u);
    EXPECT_EQ(withRun, prosody(Read("a " + ESC + "\\RATE=5\\b", kWhole)));
}

// Long tokens of every kind, with a pause after their first k bytes, for every k.
TEST(LongRuns, TokensCutByAPauseAtEveryOffset) {
    const std::string body(300, 'x');
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"word", "a " + body + " b"},
        {"sentence word", "a " + body + ". B"},
        {"digits of a short tag", "a " + ESC + "R" + std::string(300, '7') + " b"},
        {"unclosed long tag", "a " + ESC + "\\X" + body + "\\ b"},
        {"pronunciation tag", "a " + ESC + "\\PRN=" + body + "\\ b"},
        {"spelled word", ESC + "/" + body + " b"},
        {"blank run", "a" + std::string(300, ' ') + "b"},
        {"blank run before CR LF", "a" + Alternating(300) + "\r\nb"},
        {"blank lines", "a" + std::string(100, ' ') + "\n" + std::string(100, ' ') + "\n" + std::string(100, ' ') + "b"},
        {"line feeds in a tag", "a " + ESC + "\\" + std::string(300, '\n') + "X\\ b"},
        {"NUL bytes", "a" + std::string(300, '\0') + "b"},
        {"blanks in terminator mode", ESC + "M3a" + std::string(300, ' ') + "\t\tb\r\n"},
    };
    for (const Case &c : cases) {
        Reading whole = Read(c.text, kWhole);
        for (size_t k = 1; k < c.text.size(); ++k) {
            Reading cut = Read(c.text, {{k, c.text.size()}, true});
            ASSERT_EQ(cut.messages, whole.messages) << c.name << ": a pause after " << k << " bytes";
        }
    }
}

// A NUL byte at every offset of long tokens: the automaton steps over it without losing its place.
TEST(LongRuns, NulBytesAtEveryOffset) {
    const std::string texts[] = {
        "a " + ESC + "\\PRN=" + std::string(60, 'p') + "\\ b",
        "a " + ESC + "\\X" + std::string(60, 'q') + "\\ b",
        "a " + ESC + "/+" + std::string(60, 'r') + ESC + "/+ b",
        "a " + std::string(60, 'w') + std::string(30, ' ') + "b",
    };
    for (const std::string &text : texts)
        for (size_t k = 1; k < text.size(); ++k) {
            std::string withNul = text.substr(0, k) + '\0' + text.substr(k);
            ReadEveryWay(withNul, "a NUL at " + std::to_string(k));
            if (::testing::Test::HasFailure()) return;
        }
}

}  // namespace
