// stdGetMessage: the buffer record, read modes, the length budget, boundaries and input pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/module.h"
#include "tests/host/test_host.h"

namespace {

// Drives the exports against a simulated host, with a fresh instance for each test. The fixture
// opens the handle, the test gives the host a text and perhaps sends commands, and the messages
// are then fetched one at a time or up to the end. Tests about content go through Texts or
// host.Get, while those about the buffer record call getMessage themselves and must free the
// events and buffers they receive. Closing the instance comes last, followed by a check that the
// host has all its memory back and saw no faults.
const ModuleApi &M() { return Module(); }
const std::string ESC = "\x1b";

class Retrieval : public ::testing::Test {
protected:
    void SetUp() override {
        handle = host.Open();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_GT(handle, 0);
    }
    void TearDown() override {
        // The close has to come before the block count, which covers what the instance itself
        // holds. A test that reopens must store the new handle here, or the wrong one is closed.
        M().close(handle);
        EXPECT_EQ(host.LiveBlocks(), 0u);
        EXPECT_TRUE(host.Faults().empty());
    }
    int32_t Command(std::vector<const char *> argv, int32_t outLength = 0, char *out = nullptr) {
        return M().command(handle, static_cast<int32_t>(argv.size()), argv.data(), outLength, out);
    }
    std::string ReadMode() {
        // Eleven bytes hold "terminator", the longest mode name used here, with its closing zero.
        char out[11] = {};
        Command({"get", "readmode"}, sizeof out, out);
        return out;
    }
    // The texts of every message of text, the final status checked.
    std::vector<std::string> Texts(const std::string &text) {
        // Only the text is replaced; the handle keeps its modes, so one test can set a mode and
        // read several texts in turn. A pause or a refused call fails the check below, because the
        // end is the only other status accepted.
        host.SetText(text);
        std::vector<std::string> texts;
        for (const HostMessage &message : host.ReadAll(handle)) {
            if (message.status == TPP_OK)
                texts.push_back(message.text);
            else
                EXPECT_EQ(message.status, TPP_E_END);
        }
        return texts;
    }
    TestHost host;
    int32_t handle = 0;
};

using Strings = std::vector<std::string>;

TEST_F(Retrieval, RecordWithOneSlotIsRefused) {
    host.SetText("First sentence. Second sentence.");
    ASSERT_EQ(host.Get(handle).text, "First sentence.");
    MessageBuffers record{};
    // A message needs two slots, text and counts, so a record that declares one is refused before
    // its slot is filled.
    record.count = 1;
    OutputEvent *events = nullptr;
    EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_INVALID);
    EXPECT_EQ(M().getMessage(handle, nullptr, &events), TPP_E_INVALID);
    EXPECT_EQ(record.slots[0].data, nullptr);
    EXPECT_EQ(host.Get(handle).text, "Second sentence.");  // the text in progress is untouched
}

TEST_F(Retrieval, ModuleAllocatesBothBuffersAndReleasesThemWhenEmpty) {
    host.SetText("Hello.");
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    ASSERT_EQ(M().getMessage(handle, &record, &events), TPP_OK);
    EXPECT_EQ(record.allocated, 2);
    // "Hello." has six bytes, and the second buffer has the same size because it holds one count
    // for each byte of text.
    EXPECT_EQ(record.slots[0].size, 6);
    EXPECT_EQ(record.slots[1].size, 6);
    EXPECT_EQ(std::string(static_cast<char *>(record.slots[0].data), 6), "Hello.");
    host.FreeEvents(events);
    for (auto &slot : record.slots) host.HostFree(slot.data);

    // With the reader stalled, -2 releases what this call allocated.
    M().close(handle);
    handle = host.Open();
    host.SetText("More text");
    host.SetPieceLimit(0);
    MessageBuffers stalled{};
    stalled.count = 2;
    // An arbitrary nonzero start: reading 5 back shows that the failed call left the count as it
    // found it, which a start of 0 could not tell from a cleared count.
    stalled.allocated = 5;
    EXPECT_EQ(M().getMessage(handle, &stalled, &events), TPP_E_NO_INPUT);
    EXPECT_EQ(stalled.allocated, 5);
    EXPECT_EQ(stalled.slots[0].data, nullptr);
    EXPECT_EQ(stalled.slots[1].data, nullptr);
    EXPECT_EQ(host.LiveBlocksWithFlags(TPP_ALLOC_MESSAGE_BUFFER), 0u);
}

TEST_F(Retrieval, ReturnedRecordNeedsItsCapacitiesBack) {
    host.SetText("One. Two.");
    MessageBuffers record{};
    record.count = 2;
    OutputEvent *events = nullptr;
    ASSERT_EQ(M().getMessage(handle, &record, &events), TPP_OK);
    host.FreeEvents(events);
    EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_BUFFER);  // sizes hold 4 now
    // The size field works both ways: capacity going in, text length coming out. After "One." it
    // says 4, so the host must restore it before reusing the record. 1279 is still refused and
    // 1280 accepted, and "Two." then arrives, so the refused calls used up no text.
    record.slots[0].size = record.slots[1].size = 1279;
    EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_BUFFER);
    record.slots[0].size = record.slots[1].size = 1280;
    ASSERT_EQ(M().getMessage(handle, &record, &events), TPP_OK);
    EXPECT_EQ(std::string(static_cast<char *>(record.slots[0].data), 4), "Two.");
    host.FreeEvents(events);
    for (auto &slot : record.slots) host.HostFree(slot.data);
}

TEST_F(Retrieval, OfferedBuffersAreNeverReleased) {
    host.SetText("");
    MessageBuffers record{};
    record.count = 2;
    record.slots[0] = {1280, host.HostAllocate(1280)};
    record.slots[1] = {2000, host.HostAllocate(2000)};
    OutputEvent *events = nullptr;
    EXPECT_EQ(M().getMessage(handle, &record, &events), TPP_E_END);
    // The count covers only buffers the module obtained itself; both came from the host, which
    // still owns them after the end status.
    EXPECT_EQ(record.allocated, 0);
    EXPECT_TRUE(host.OwnsBlock(record.slots[0].data));
    EXPECT_TRUE(host.OwnsBlock(record.slots[1].data));
    for (auto &slot : record.slots) host.HostFree(slot.data);
}

TEST_F(Retrieval, ReadModes) {
    EXPECT_EQ(Command({"set", "readmode", "word"}), TPP_OK);
    // A blank goes with the word after it, so joining the messages gives the text back.
    EXPECT_EQ(Texts("  Hello world"), (Strings{"  Hello", " world"}));
    EXPECT_EQ(Command({"set", "readmode", "spell"}), TPP_OK);
    EXPECT_EQ(Texts("Hi"), (Strings{"H", "i"}));
    EXPECT_EQ(Command({"set", "readmode", "terminator"}), TPP_OK);
    // The command steers the segmenter only: the scanner still ends chunks at sentence ends.
    EXPECT_EQ(Texts("One line. Still\nNext line"), (Strings{"One line.", "Still Next line"}));
    EXPECT_EQ(Command({"set", "readmode", "sentence"}), TPP_OK);
    // Sentence mode was set first, so the tag alone changes the result: the full stop no longer
    // ends a message, the line end does.
    EXPECT_EQ(Texts(ESC + "M3One line. Still\nNext"), (Strings{"One line. Still", "Next"}));
}

TEST_F(Retrieval, TagSelectsReadModeForGet) {
    host.SetText(ESC + "M1Hello there. More words.");
    HostMessage first = host.Get(handle);
    ASSERT_EQ(first.status, TPP_OK);
    // Asked after a message was fetched, since the tag takes effect as the text is read.
    EXPECT_EQ(ReadMode(), "word");
}

TEST_F(Retrieval, LengthBudget) {
    std::string words;
    while (words.size() < 300) words += "abcd ";
    words.resize(300);
    EXPECT_EQ(Texts(words), (Strings{words}));

    std::string comma;
    while (comma.size() < 500) comma += "abcd ";
    comma.resize(500);
    // The comma and blank sit at 430 and 431, so a first message of 432 bytes ends right behind
    // them.
    comma[430] = ',';
    comma[431] = ' ';
    Strings cut = Texts(comma);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].size(), 432u);

    // A word longer than 256 bytes is dropped, so the 480 digits come as two words joined by a
    // continue tag, which leaves no marker.
    Strings digits = Texts(std::string(240, '7') + ESC + "C" + std::string(240, '7'));
    // 480 digits in messages of 39 make 12 full ones, 468 digits, and a thirteenth with the
    // remaining 12.
    ASSERT_EQ(digits.size(), 13u);
    for (size_t i = 0; i + 1 < digits.size(); ++i) EXPECT_EQ(digits[i], std::string(39, '7'));
    EXPECT_EQ(digits.back(), std::string(480 - 12 * 39, '7'));
}

TEST_F(Retrieval, BoundaryMarkers) {
    // The first tag leaves the message whole and adds no byte to its text; the second ends the
    // message, and the blank before it stays with the first part.
    EXPECT_EQ(Texts("slow " + ESC + "R3fast words"), (Strings{"slow fast words"}));
    EXPECT_EQ(Texts("one voice " + ESC + "S3other voice"), (Strings{"one voice ", "other voice"}));
    // A mode other than sentence is set so that the last check can see the reset tag put sentence
    // back.
    EXPECT_EQ(Command({"set", "readmode", "terminator"}), TPP_OK);
    host.SetText("Some text" + ESC + "\\RST\\");
    std::vector<HostMessage> messages = host.ReadAll(handle);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Some text");
    EXPECT_EQ(messages[1].status, TPP_OK);
    EXPECT_EQ(messages[1].text, "");
    ASSERT_FALSE(messages[1].events.empty());
    // The reset arrives as an event on a message without text; only the low byte of its value is
    // compared.
    EXPECT_EQ(messages[1].events[0].value & 0xFF, TPP_MESSAGE_RESET);
    EXPECT_EQ(ReadMode(), "sentence");
}

TEST_F(Retrieval, PausedReaderResumesUnchanged) {
    host.SetText("Hello brave new world. Bye.", {3}, true);
    std::vector<HostMessage> messages = host.ReadAll(handle);
    Strings texts;
    // Pauses show up as messages with another status, so they are filtered out here; Texts would
    // fail on them.
    for (const HostMessage &message : messages)
        if (message.status == TPP_OK) texts.push_back(message.text);
    EXPECT_EQ(texts, (Strings{"Hello brave new world.", "Bye."}));
    EXPECT_EQ(messages.back().status, TPP_E_END);
}

TEST_F(Retrieval, EmptyTextEndsAtOnce) {
    host.SetText("");
    EXPECT_EQ(host.Get(handle).status, TPP_E_END);
    // A piece of nothing but Ctrl-Z bytes is no input yet; the end comes with the next answer.
    host.SetText("\x1a\x1a");
    EXPECT_EQ(host.Get(handle).status, TPP_E_NO_INPUT);
    EXPECT_EQ(host.Get(handle).status, TPP_E_END);
}

TEST_F(Retrieval, TagAfterLastWordPadsTheChunk) {
    host.SetText("Word" + ESC + "N7");
    HostMessage message = host.Get(handle);
    ASSERT_EQ(message.status, TPP_OK);
    // The bookmark stands behind the last word, so the text must be longer than the four letters;
    // how much longer is left open.
    ASSERT_GE(message.text.size(), 5u);
    EXPECT_EQ(message.text.substr(0, 4), "Word");
    bool bookmark = false;
    for (const OutputEvent &event : message.events) bookmark |= event.kind == TPP_EVENT_BOOKMARK;
    EXPECT_TRUE(bookmark);
}

TEST_F(Retrieval, ResetResumesInRecordedModes) {
    host.SetText(ESC + "M3First line\nSecond line\nThird");
    ASSERT_EQ(host.Get(handle).text, "First line");
    // The reset drops the rest of the old text but keeps the mode its tag chose: the new text has
    // no tag, yet "Again. Same line" is not split at the full stop.
    ASSERT_EQ(Command({"reset"}), TPP_OK);
    // The host moves its reader back to the start of what follows the first message.
    host.SetText("Again. Same line\nNext");
    EXPECT_EQ(host.Get(handle).text, "Again. Same line");
    EXPECT_EQ(host.Get(handle).text, "Next");
}

}  // namespace
